/*
 * Drives the Win32-style message queue through windows and threads, and checks what reaches a
 * window, in which order and inside which loop. A test typically makes a window whose Recorder
 * logs what arrives and may answer it through its `on` handler, then posts, sends or sets timers
 * and pumps. Events and atomics fix the order of steps between threads where the result depends on
 * it. The timer tests run on a virtual clock, so a deadline is reached by moving time on, not by
 * waiting for it.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/clock.h"
#include "core/sync.h"
#include "window_test_support.h"

namespace {

using test::MakeWindow;
using test::Recorder;

constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_STEP = WM_USER + 2;

// Resets the platform on both sides of a test, so windows, timers and queued messages do not carry
// over into the next one.
class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }
};

// Pumps until the predicate holds, waiting for messages (no real time-outs:
// every wait here is woken by the message the test expects).
template <class Pred>
void PumpUntil(Pred pred) {
  while (!pred()) {
    ASSERT_TRUE(core::PumpMessage());
  }
}

TEST_F(MessageLoopTest, PostedMessagesKeepEachSendersOrderAcrossThreads) {
  Recorder rec;
  HWND hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
  constexpr int kPerThread = 200;
  {
    // The inner scope ends the senders before the queue is read: the final count needs all 600
    // posts (3 threads of 200) to be in it.
    std::vector<core::Thread> senders;
    for (int s = 0; s < 3; ++s) {
      senders.emplace_back([hwnd, s] {
        for (int i = 0; i < kPerThread; ++i) PostMessage(hwnd, WM_PING, s, i);
      });
    }
  }
  // Cause and effect across threads: what is posted before a hand-over
  // arrives before what the other thread posts after it.
  HANDLE handover = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  core::Thread second([&] {
    WaitForSingleObject(handover, INFINITE);
    PostMessage(hwnd, WM_STEP, 2, 0);
  });
  // Step 1 is queued before the event is set, and the other thread posts step 2 only after its
  // wait returns, so {1, 2} is the one valid order.
  PostMessage(hwnd, WM_STEP, 1, 0);
  SetEvent(handover);
  second.Join();

  std::vector<int> next(3, 0);
  std::vector<WPARAM> steps;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  for (auto& r : rec.log) {
    if (r.msg == WM_PING) {
      // wParam names the sender and lParam is its running number, so each sender must arrive as 0,
      // 1, 2 and so on. How the senders interleave is left open.
      EXPECT_EQ(r.lParam, next[r.wParam]++) << "sender " << r.wParam;
    } else if (r.msg == WM_STEP) {
      steps.push_back(r.wParam);
    }
  }
  // The order check alone would pass if a sender's last messages were lost; this one requires all
  // 200 from each.
  EXPECT_EQ(next, std::vector<int>(3, kPerThread));
  EXPECT_EQ(steps, (std::vector<WPARAM>{1, 2}));
  CloseHandle(handover);
}

TEST_F(MessageLoopTest, PostingToADestroyedWindowDoesNothing) {
  Recorder rec;
  HWND hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
  EXPECT_TRUE(PostMessage(hwnd, WM_PING, 1, 0));  // queued before the window dies
  DestroyWindow(hwnd);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessage(hwnd, WM_PING, 2, 0));
  EXPECT_EQ(SendMessage(hwnd, WM_PING, 3, 0), 0);
  // A worker posting to the stale handle is as harmless.
  core::Thread([hwnd] { EXPECT_FALSE(PostMessage(hwnd, WM_PING, 4, 0)); }).Join();
  // Handles are not handed out again.
  Recorder other;
  // The new window has its own recorder, so a message left over from the dead window would show up
  // in one of the two counts below.
  HWND next = MakeWindow(&other, 0, {0, 0, 10, 10});
  EXPECT_NE(next, hwnd);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(rec.Count(WM_PING), 0);
  EXPECT_EQ(other.Count(WM_PING), 0);
}

TEST_F(MessageLoopTest, SendMessageAcrossThreadsIsHandledInsideTheReceiversNestedLoop) {
  Recorder rec;
  HWND hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
  std::atomic<bool> in_nested{false};
  // A plain bool is enough here, as it is written and read on the receiving thread alone;
  // in_nested is atomic because the sender polls it.
  bool nested_done = false;
  rec.on = [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    if (msg == WM_STEP) {
      // A modal-style nested loop inside a handler.
      in_nested = true;
      while (!nested_done) {
        if (!core::PumpMessage()) break;
      }
      return true;
    }
    if (msg == WM_PING) {
      // The handler runs on the receiver's thread while the sender is still blocked, and its
      // result travels back as the answer: 21 * 2 = 42.
      EXPECT_TRUE(InSendMessage());
      *result = static_cast<LRESULT>(wParam * 2);
      nested_done = true;
      return true;
    }
    return false;
  };
  std::atomic<LRESULT> answer{0};
  core::Thread sender([&] {
    while (!in_nested) Sleep(0);
    answer = SendMessage(hwnd, WM_PING, 21, 0);
  });
  PostMessage(hwnd, WM_STEP, 0, 0);
  ASSERT_TRUE(core::PumpMessage());  // runs WM_STEP and its nested loop
  sender.Join();
  EXPECT_EQ(answer, 42);
}

TEST_F(MessageLoopTest, ThreadsSendingToEachOtherDoNotDeadlock) {
  Recorder ui_rec;
  HWND ui = MakeWindow(&ui_rec, 0, {0, 0, 10, 10});
  std::atomic<HWND> worker_hwnd{nullptr};
  HANDLE quit = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Runs on this thread while the worker is blocked in its own SendMessage. The worker answers 10
  // from inside that wait, and 1 is added, giving the 11 it expects.
  ui_rec.on = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
    if (msg != WM_PING) return false;
    // While the worker waits for us, we send back to it.
    *result = 1 + SendMessage(worker_hwnd, WM_STEP, 0, 0);
    return true;
  };
  core::Thread worker([&] {
    Recorder rec;
    rec.on = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
      if (msg != WM_STEP) return false;
      *result = 10;
      return true;
    };
    // The window is made on the worker, which therefore owns it, and the handle is stored before
    // WM_PING goes out because the handler above sends to it.
    worker_hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
    EXPECT_EQ(SendMessage(ui, WM_PING, 0, 0), 11);
    DestroyWindow(worker_hwnd);
    SetEvent(quit);
  });
  // Polls instead of blocking on the event: the worker's sent message is served inside
  // PeekMessage, so a plain infinite wait here would leave both threads stuck.
  while (WaitForSingleObject(quit, 0) == WAIT_TIMEOUT) {
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(0);
      continue;
    }
    DispatchMessage(&msg);
  }
  worker.Join();
  CloseHandle(quit);
}

TEST_F(MessageLoopTest, SendToAThreadThatEndsReturnsZero) {
  std::atomic<HWND> target{nullptr};
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  core::Thread owner([&] {
    Recorder rec;
    target = MakeWindow(&rec, 0, {0, 0, 10, 10});
    WaitForSingleObject(go, INFINITE);
    // Ends without ever pumping its queue.
  });
  while (!target) Sleep(0);
  // The send may begin before or after the owner ends. Both orders must give 0, so the test needs
  // no further synchronisation.
  core::Thread sender([&] { EXPECT_EQ(SendMessage(target, WM_PING, 0, 0), 0); });
  SetEvent(go);
  owner.Join();
  sender.Join();
  EXPECT_FALSE(IsWindow(target));
  CloseHandle(go);
}

TEST_F(MessageLoopTest, QuitUnwindsThreeNestedLoops) {
  Recorder rec;
  HWND hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
  std::vector<std::string> trace;
  int depth = 0;
  // Each loop passes the quit outward, as modal loops do.
  std::function<int()> run_loop = [&]() -> int {
    // depth counts the loops now running. The outermost is 1, and steps 0, 1 and 2 each open
    // another from inside their handler, up to 4.
    ++depth;
    int code = 0;
    while (core::PumpMessage(&code)) {
    }
    trace.push_back("loop " + std::to_string(depth) + " ended");
    --depth;
    // One quit ends one loop, so an inner loop posts the code again for the loop around it.
    // Without that, loop 3 would go on waiting after loop 4 ended. The outermost loop returns the
    // code, here 7.
    if (depth > 0) {
      PostQuitMessage(code);
      return -1;
    }
    return code;
  };
  rec.on = [&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg != WM_STEP) return false;
    if (wParam < 2) {
      // Posted before run_loop starts, so that the nested loop finds it and goes one level deeper.
      PostMessage(h, WM_STEP, wParam + 1, 0);
    } else {
      PostMessage(h, WM_QUIT, 7, 0);  // the way the screens quit
    }
    EXPECT_EQ(run_loop(), -1);
    return true;
  };
  PostMessage(hwnd, WM_STEP, 0, 0);
  EXPECT_EQ(run_loop(), 7);
  EXPECT_EQ(trace, (std::vector<std::string>{"loop 4 ended", "loop 3 ended", "loop 2 ended", "loop 1 ended"}));
}

TEST_F(MessageLoopTest, WindowTimersFireInsideNestedLoopsAndAreReplacedById) {
  core::ScopedVirtualClock clock;
  Recorder rec;
  HWND hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
  SetTimer(hwnd, 5, 2000, nullptr);
  SetTimer(hwnd, 8, 9000, nullptr);
  SetTimer(hwnd, 8, 3000, nullptr);  // replaces the 9 s timer
  std::vector<std::pair<UINT_PTR, std::uint64_t>> fired;
  bool done = false;
  rec.on = [&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg == WM_TIMER) {
      fired.push_back({wParam, GetTickCount64()});
      // Timer 5 is stopped after its first firing; otherwise it would fire again at 4000 and take
      // the third place from timer 8.
      if (wParam == 5) KillTimer(h, 5);
      if (fired.size() == 3) done = true;
      return true;
    }
    if (msg == WM_STEP) {
      while (!done && core::PumpMessage()) {
      }
      return true;
    }
    return false;
  };
  std::uint64_t start = GetTickCount64();
  core::Thread driver([&] {
    for (int i = 0; i < 3; ++i) {
      // Waits until the loop sleeps on a deadline before moving time. The spin below then holds
      // until that waiter has left or has a later deadline, so one sleep is not counted as two.
      ASSERT_TRUE(clock->AwaitTimedWaiters(1));
      clock->AdvanceToNextDeadline();
      while (clock->TimedWaiters() > 0 && clock->NextDeadline() <= clock->NowMs()) Sleep(0);
    }
  });
  PostMessage(hwnd, WM_STEP, 0, 0);
  // A single pump runs WM_STEP, whose nested loop returns after the third timer message.
  ASSERT_TRUE(core::PumpMessage());
  driver.Join();
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0], (std::pair<UINT_PTR, std::uint64_t>{5, start + 2000}));
  EXPECT_EQ(fired[1], (std::pair<UINT_PTR, std::uint64_t>{8, start + 3000}));
  EXPECT_EQ(fired[2], (std::pair<UINT_PTR, std::uint64_t>{8, start + 6000}));
}

TEST_F(MessageLoopTest, LateTimerFiresOnceAndDiesWithItsWindow) {
  core::ScopedVirtualClock clock;
  Recorder rec;
  HWND hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
  SetTimer(hwnd, 1, 500, nullptr);
  clock.Advance(10'000);  // twenty periods late
  core::PumpPending();
  // Missed periods are not made up: 10,000 ms late at a period of 500 still gives one message. The
  // timer then goes on, firing again 500 ms later.
  EXPECT_EQ(rec.Count(WM_TIMER), 1);
  clock.Advance(500);
  core::PumpPending();
  EXPECT_EQ(rec.Count(WM_TIMER), 2);
  DestroyWindow(hwnd);
  clock.Advance(500);
  EXPECT_TRUE(core::PumpPending());
  EXPECT_FALSE(KillTimer(hwnd, 1));
}

// A timer callback has no parameter for user data, so the test's vector is reached through this
// pointer, which is set for the duration of the test.
std::vector<UINT_PTR>* g_thread_timer_calls = nullptr;

void AgeIncoming(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
  EXPECT_EQ(hwnd, nullptr);
  EXPECT_EQ(msg, WM_TIMER);
  g_thread_timer_calls->push_back(id);
}

TEST_F(MessageLoopTest, ThreadTimerCallsItsCallbackFromWhicheverLoopRuns) {
  core::ScopedVirtualClock clock;
  std::vector<UINT_PTR> calls;
  g_thread_timer_calls = &calls;
  UINT_PTR id = SetTimer(nullptr, 0, 30'000, AgeIncoming);
  ASSERT_NE(id, 0u);
  UINT_PTR other = SetTimer(nullptr, 0, 30'000, AgeIncoming);
  EXPECT_NE(other, id);
  // With this timer gone, the calls checked below can come from the first one alone.
  KillTimer(nullptr, other);
  clock.Advance(29'999);
  core::PumpPending();
  EXPECT_TRUE(calls.empty());
  clock.Advance(1);
  core::PumpPending();
  EXPECT_EQ(calls, std::vector<UINT_PTR>{id});
  // Delivered by a blocking loop too: GetMessage waits for the deadline.
  core::Thread driver([&] {
    ASSERT_TRUE(clock->AwaitTimedWaiters(1));
    // The repeat is due a full period after the firing just seen, as no time has passed since.
    EXPECT_EQ(clock->NextDeadline(), clock->NowMs() + 30'000);
    clock->AdvanceToNextDeadline();
  });
  ASSERT_TRUE(core::PumpMessage());
  driver.Join();
  EXPECT_EQ(calls.size(), 2u);
  // Killed before the pointer is cleared, so no later firing can write through it.
  EXPECT_TRUE(KillTimer(nullptr, id));
  g_thread_timer_calls = nullptr;
}

TEST_F(MessageLoopTest, TranslateMessageTypesTheCharacterRightAfterItsKey) {
  Recorder rec;
  HWND hwnd = MakeWindow(&rec, WS_VISIBLE, {0, 0, 10, 10});
  ValidateRect(hwnd, nullptr);
  SetFocus(hwnd);
  // Drops what creation and focus logged, so that log[1] below is the character.
  rec.log.clear();
  PostMessage(hwnd, WM_KEYDOWN, '7', 1);
  PostMessage(hwnd, WM_PING, 0, 0);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // WM_PING was queued before TranslateMessage ran, yet WM_CHAR must overtake it.
  EXPECT_EQ(rec.Messages({WM_KEYDOWN, WM_CHAR, WM_PING}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_PING}));
  EXPECT_EQ(rec.log[1].wParam, static_cast<WPARAM>(u'7'));
}

}  // namespace
