/*
 * Runs CDialog through modal and modeless use: nested loops, quitting, timers, threads, keys,
 * ownership and focus. ScriptedDialog forwards its virtual calls and messages to functions that a
 * test installs, and records init, cancel and destroy in the running test's trace. In the usual
 * pattern on_init posts WM_STEP, which waits in the queue until the modal loop runs, and on_step
 * then does the real work from inside that loop. A dialog opened in on_step therefore runs a
 * nested loop within its owner's handler, and the trace shows the order in which those loops
 * unwind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "core/input.h"
#include "core/platform_reset.h"

namespace {

constexpr UINT WM_STEP = WM_USER + 10;
constexpr UINT WM_PROGRESS_CANCELLED = WM_USER + 11;

// Points at the fixture's vector while a test runs. It is null at other times, and Trace then
// drops the line.
std::vector<std::string>* g_trace = nullptr;
void Trace(std::string s) {
  if (g_trace) g_trace->push_back(std::move(s));
}

// A dialog whose behaviour each test scripts.
class ScriptedDialog : public CDialog {
 public:
  ScriptedDialog(std::string name, CWnd* parent = nullptr) : CDialog(100, parent), name_(std::move(name)) {}

  // Hooks for the test to fill in. An empty one is skipped, except that an empty on_cancel means
  // the normal CDialog handling.
  std::function<void(ScriptedDialog&)> on_init;
  std::function<void(ScriptedDialog&, WPARAM)> on_step;
  // Replaces CDialog::OnCancel when set, so the dialog stays open unless the hook ends it.
  std::function<void(ScriptedDialog&)> on_cancel;
  std::function<void(ScriptedDialog&, UINT_PTR)> on_timer;
  int timer_count = 0;
  int activations = 0;

  // The hook runs after the base class has done its part, so it can use the window and its handle.
  // Returning TRUE leaves the choice of the initial focus to the dialog code, which the focus test
  // relies on.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    Trace(name_ + " init");
    if (on_init) on_init(*this);
    return TRUE;
  }
  void OnCancel() override {
    Trace(name_ + " cancel");
    if (on_cancel) {
      on_cancel(*this);
    } else {
      CDialog::OnCancel();
    }
  }
  const std::string& name() const { return name_; }

 protected:
  // The step number in wParam lets one hook play a scenario of several stages. A sender on another
  // thread gets the 0 back only once the hook has returned.
  afx_msg LRESULT OnStep(WPARAM wParam, LPARAM) {
    if (on_step) on_step(*this, wParam);
    return 0;
  }
  // Counts each tick even without a hook, and does not stop the timer: it goes on until it is
  // killed or the window goes.
  afx_msg void OnTimer(UINT_PTR id) {
    ++timer_count;
    if (on_timer) on_timer(*this, id);
  }
  afx_msg void OnDestroy() {
    Trace(name_ + " destroy");
    CDialog::OnDestroy();
  }
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CDialog::OnActivate(state, other, minimized);
    // WM_ACTIVATE also reports the loss of activation, which must not be counted.
    if (state != WA_INACTIVE) ++activations;
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::string name_;
};

BEGIN_MESSAGE_MAP(ScriptedDialog, CDialog)
ON_MESSAGE(WM_STEP, &ScriptedDialog::OnStep)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    g_trace = &trace;
  }
  void TearDown() override {
    // Detach the trace before the reset, so that windows destroyed by it no longer write to the
    // test's vector.
    g_trace = nullptr;
    core::ResetPlatformForTests();
  }
  std::vector<std::string> trace;
};

TEST_F(DialogTest, DoModalReturnsTheEndCodeAndGivesTheOwnerBack) {
  ScriptedDialog main("main");
  main.on_init = [&](ScriptedDialog& d) { d.PostMessage(WM_STEP, 0); };
  main.on_step = [&](ScriptedDialog& d, WPARAM) {
    ScriptedDialog child("child", &d);
    child.on_init = [&](ScriptedDialog& c) {
      EXPECT_FALSE(d.IsWindowEnabled());  // the owner is disabled under a modal dialog
      c.PostMessage(WM_STEP, 0);
    };
    child.on_step = [&](ScriptedDialog& c, WPARAM) {
      EXPECT_EQ(::GetActiveWindow(), c.m_hWnd);
      // Ending only hides the window and stores the code; the window itself goes when the loop has
      // returned, and DoModal then hands back 42.
      c.EndDialog(42);
      EXPECT_FALSE(c.IsWindowVisible());
    };
    // The owner was already activated when it was first shown, so the test compares with a count
    // taken just before the child opens.
    int activations_before = d.activations;
    EXPECT_EQ(child.DoModal(), 42);
    EXPECT_FALSE(child.IsWindow());
    EXPECT_TRUE(d.IsWindowEnabled());
    EXPECT_EQ(::GetActiveWindow(), d.m_hWnd);
    EXPECT_GT(d.activations, activations_before);  // WM_ACTIVATE(WA_ACTIVE) reached the owner
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(main.DoModal(), IDOK);
  // The child's window is gone before its DoModal returns, hence before the owner is even told to
  // end.
  EXPECT_EQ(trace, (std::vector<std::string>{"main init", "child init", "child destroy", "main destroy"}));
}

TEST_F(DialogTest, EndDialogOfAnOuterDialogFromInsideAnInnerOne) {
  ScriptedDialog outer("outer");
  ScriptedDialog* inner_ptr = nullptr;
  outer.on_init = [&](ScriptedDialog& d) { d.PostMessage(WM_STEP, 0); };
  outer.on_step = [&](ScriptedDialog& d, WPARAM) {
    ScriptedDialog inner("inner", &d);
    inner_ptr = &inner;
    inner.on_init = [&](ScriptedDialog& c) { c.PostMessage(WM_STEP, 0); };
    // Step 0 ends the outer dialog and step 1 the inner one. The second message is posted to prove
    // that the inner loop still dispatches after its owner has been ended.
    inner.on_step = [&](ScriptedDialog& c, WPARAM step) {
      if (step == 0) {
        // Like closing every stacked dialog: the outer one is told first.
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(d.IsWindowVisible());  // hidden at once
        EXPECT_TRUE(d.IsWindow());          // its loop has not returned yet
        Trace("inner still running");
        c.PostMessage(WM_STEP, 1);
      } else {
        c.EndDialog(IDOK);
      }
    };
    EXPECT_EQ(inner.DoModal(), IDOK);
    Trace("inner returned");
  };
  // The code given to the outer dialog is kept while the inner loop runs, and comes out once
  // on_step has returned to the outer loop.
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(trace, (std::vector<std::string>{"outer init", "inner init", "outer cancel", "inner still running",
                                             "inner destroy", "inner returned", "outer destroy"}));
}

TEST_F(DialogTest, QuitUnwindsThreeNestedModalLoopsAndTheApplication) {
  class App : public CWinApp {
   public:
    BOOL InitInstance() override {
      ScriptedDialog a("a");
      // The dialog is a local of InitInstance, so this pointer is cleared again before the
      // function returns.
      m_pMainWnd = &a;
      a.on_init = [](ScriptedDialog& d) { d.PostMessage(WM_STEP, 0); };
      a.on_step = [](ScriptedDialog& d, WPARAM) {
        ScriptedDialog b("b", &d);
        b.on_init = [](ScriptedDialog& x) { x.PostMessage(WM_STEP, 0); };
        b.on_step = [](ScriptedDialog& x, WPARAM) {
          ScriptedDialog c("c", &x);
          // Posted from the innermost dialog, so its loop is the first to meet the quit.
          c.on_init = [](ScriptedDialog& y) { y.PostMessage(WM_QUIT, 0, 0); };
          // A loop ended by a quit returns -1 and leaves the quit for the loop around it: first c,
          // then b, then a.
          EXPECT_EQ(c.DoModal(), -1);
          Trace("c returned");
        };
        EXPECT_EQ(b.DoModal(), -1);
        Trace("b returned");
      };
      EXPECT_EQ(a.DoModal(), -1);
      Trace("a returned");
      m_pMainWnd = nullptr;
      // The quit is still pending for the outer loop.
      MSG msg;
      // PM_NOREMOVE only looks, so the message is still there for the application's own loop after
      // InitInstance returns TRUE.
      EXPECT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
      EXPECT_EQ(msg.message, WM_QUIT);
      return TRUE;
    }
  } app;
  // The exit code is the wParam of WM_QUIT, here 0.
  EXPECT_EQ(AfxWinMain(), 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"a init", "b init", "c init", "c destroy", "c returned", "b destroy",
                                             "b returned", "a destroy", "a returned"}));
  EXPECT_TRUE(core::AllWindows().empty());
}

TEST_F(DialogTest, TimersFireInsideAModalLoop) {
  core::ScopedVirtualClock clock;
  ScriptedDialog main("main");
  // Set on the dialogs' thread and read by the driver thread, hence atomic.
  std::atomic<bool> running{false};
  std::atomic<int> main_ticks{0};
  main.on_init = [&](ScriptedDialog& d) {
    d.SetTimer(8, 9000);
    d.PostMessage(WM_STEP, 0);
  };
  main.on_timer = [&](ScriptedDialog&, UINT_PTR id) {
    EXPECT_EQ(id, 8u);
    ++main_ticks;
  };
  main.on_step = [&](ScriptedDialog& d, WPARAM) {
    ScriptedDialog box("box", &d);
    box.on_init = [&](ScriptedDialog& b) {
      b.SetTimer(1, 500);
      // Set only after both timers exist; otherwise the driver could move the clock before the
      // box's timer had been started.
      running = true;
    };
    // The box ends on its first tick after the owner's timer has fired.
    box.on_timer = [&](ScriptedDialog& b, UINT_PTR) {
      if (main_ticks > 0) b.EndDialog(IDOK);
    };
    EXPECT_EQ(box.DoModal(), IDOK);
    // The first tick comes at 9000, before the owner's timer has been handled, so the box stays.
    // The second comes at 9500, when main_ticks is 1, and ends it.
    EXPECT_EQ(box.timer_count, 2);
    d.EndDialog(IDOK);
  };
  // The virtual clock is moved from another thread while the loops wait.
  core::Thread driver([&] {
    while (!running) Sleep(0);
    ASSERT_TRUE(clock->AwaitTimedWaiters(1));
    // The box's 500 ms period has passed 18 times by then, yet it gets a single tick, because
    // timer messages do not pile up.
    clock.Advance(9000);  // both timers are due: the box's and its owner's
    while (main_ticks == 0) Sleep(0);
    ASSERT_TRUE(clock->AwaitTimedWaiters(1));
    clock.Advance(500);
  });
  EXPECT_EQ(main.DoModal(), IDOK);
  // The driver uses locals of this test by reference, so it must finish before they go.
  driver.Join();
  // The owner's next tick would be due at 18000, and the clock stops at 9500.
  EXPECT_EQ(main_ticks, 1);
}

TEST_F(DialogTest, CrossThreadSendReachesADialogRunningModallyOnAWorker) {
  ScriptedDialog screen("screen");
  std::atomic<HWND> progress{nullptr};
  std::atomic<INT_PTR> worker_result{0};
  // A manual-reset event, initially unset. Once set it stays set, so the later wait succeeds even
  // if the worker finished first.
  HANDLE worker_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  screen.on_init = [&](ScriptedDialog& d) { d.PostMessage(WM_STEP, 0); };
  // Declared outside the hook, because the thread has to outlive the step that starts it.
  core::Thread worker;
  // Step 0 starts the worker, step 1 is sent by the worker, and step 2 closes the worker's window
  // from this thread.
  screen.on_step = [&](ScriptedDialog& d, WPARAM step) {
    if (step == 0) {
      // A worker thread runs a progress window modally, owned by this screen.
      worker = core::Thread([&] {
        ScriptedDialog box("progress", &d);
        box.on_init = [&](ScriptedDialog& b) {
          // Stored before the send below, since step 1 reads it while the worker is blocked.
          progress = b.m_hWnd;
          // The progress window tells its owner on the UI thread, synchronously.
          EXPECT_EQ(::SendMessage(d.m_hWnd, WM_STEP, 1, 0), 0);
        };
        worker_result = box.DoModal();
        SetEvent(worker_done);
      });
      // Back to the modal loop: this thread has to process messages for the worker's SendMessage
      // to be answered.
      return;
    }
    if (step == 1) {
      EXPECT_NE(::GetWindowThreadProcessId(progress, nullptr), GetCurrentThreadId());
      // Posted and not done here, because the worker is still inside on_init waiting for this
      // handler. Its modal loop starts only after the reply.
      d.PostMessage(WM_STEP, 2);
      return;
    }
    // The UI thread closes the progress window: blocks until the worker's
    // modal loop has handled IDOK.
    ::SendMessage(progress, WM_COMMAND, IDOK, 0);
    // Holds whether the worker has merely hidden the window or has already destroyed it, as
    // IsWindowVisible is false in both cases.
    EXPECT_FALSE(::IsWindowVisible(progress));
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(screen.DoModal(), IDOK);
  EXPECT_EQ(WaitForSingleObject(worker_done, INFINITE), WAIT_OBJECT_0);
  worker.Join();
  EXPECT_EQ(worker_result, IDOK);
  CloseHandle(worker_done);
}

// Key handling with a class at namespace scope.
class KeyDialog : public ScriptedDialog {
 public:
  using ScriptedDialog::ScriptedDialog;
  std::vector<UINT> keys;

 protected:
  afx_msg void OnKeyDown(UINT ch, UINT, UINT) { keys.push_back(ch); }
  DECLARE_MESSAGE_MAP()
};

// Chains to ScriptedDialog's map, so WM_STEP still reaches OnStep.
BEGIN_MESSAGE_MAP(KeyDialog, ScriptedDialog)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST_F(DialogTest, EnterReachesTheDialogAndBackCancelsIt) {
  KeyDialog dlg("keys");
  dlg.on_init = [](ScriptedDialog& d) { d.PostMessage(WM_STEP, 0); };
  dlg.on_step = [](ScriptedDialog&, WPARAM) {
    // Injected from a step, when the dialog is already shown and running its loop to receive keys.
    core::InjectKeyPress(VK_RETURN);
    core::InjectKeyPress(VK_TBACK);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The back key became a cancel and never arrived as a key press, so only VK_RETURN is recorded.
  EXPECT_EQ(dlg.keys, std::vector<UINT>{VK_RETURN});
  EXPECT_EQ(trace, (std::vector<std::string>{"keys init", "keys cancel", "keys destroy"}));
}

TEST_F(DialogTest, ModelessDialogHidesOnEndAndDiesWithItsOwner) {
  ScriptedDialog screen("screen");
  ScriptedDialog progress("progress");  // the object outlives its window
  screen.on_init = [](ScriptedDialog& d) { d.PostMessage(WM_STEP, 0); };
  screen.on_step = [&](ScriptedDialog& d, WPARAM) {
    // Returns at once without a loop of its own; the messages of this window are handled by the
    // screen's modal loop.
    ASSERT_TRUE(progress.Create(176, &d));
    EXPECT_TRUE(progress.IsWindowVisible());
    EXPECT_EQ(::GetWindow(progress.m_hWnd, GW_OWNER), d.m_hWnd);
    EXPECT_TRUE(d.IsWindowEnabled());  // modeless: the owner stays enabled
    ::SendMessage(progress.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    // With no modal loop to leave, the cancel only hides the window, and its handle stays valid.
    EXPECT_FALSE(progress.IsWindowVisible());
    EXPECT_TRUE(progress.IsWindow());
    d.EndDialog(IDOK);  // the owner goes, the popup with it
  };
  EXPECT_EQ(screen.DoModal(), IDOK);
  // The owned popup is destroyed before the screen handles its own WM_DESTROY.
  EXPECT_EQ(trace, (std::vector<std::string>{"screen init", "progress init", "progress cancel", "progress destroy",
                                             "screen destroy"}));
  EXPECT_FALSE(progress.IsWindow());
  EXPECT_EQ(progress.m_hWnd, nullptr);
}

TEST_F(DialogTest, ParentlessDialogIsOwnedByTheMainWindow) {
  CWinApp app;
  ScriptedDialog main("main");
  app.m_pMainWnd = &main;
  main.on_init = [](ScriptedDialog& d) { d.PostMessage(WM_STEP, 0); };
  main.on_step = [](ScriptedDialog& d, WPARAM) {
    // No parent is given, so the owner has to come from the application's m_pMainWnd.
    ScriptedDialog settings("settings");
    settings.on_init = [&](ScriptedDialog& s) {
      EXPECT_EQ(::GetWindow(s.m_hWnd, GW_OWNER), d.m_hWnd);
      s.PostMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(settings.DoModal(), IDOK);
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(main.DoModal(), IDCANCEL);
  // Locals go in reverse order, main before app, so the pointer is cleared while main still
  // exists.
  app.m_pMainWnd = nullptr;
}

}  // namespace

namespace {

TEST_F(DialogTest, FocusReturnsToTheOwnersControlWhenAModalDialogEnds) {
  ScriptedDialog main("main");
  CWnd edit;
  main.on_init = [&](ScriptedDialog& d) {
    ASSERT_TRUE(edit.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 20), &d, 1000));
    d.PostMessage(WM_STEP, 0);
  };
  main.on_step = [&](ScriptedDialog& d, WPARAM) {
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);  // the first tab stop
    ScriptedDialog box("box", &d);
    // The posted IDOK waits for the loop, so the box is really shown and takes the activation
    // before it ends.
    box.on_init = [](ScriptedDialog& b) { b.PostMessage(WM_COMMAND, IDOK); };
    EXPECT_EQ(box.DoModal(), IDOK);
    // The activation alone would not be enough: the focus must return to the control that had it,
    // not just to the owner window.
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(main.DoModal(), IDOK);
}

}  // namespace
