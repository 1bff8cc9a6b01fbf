/*
 * Checks how CWnd objects receive messages, using small window classes whose handlers append lines
 * to one shared log that the tests compare, in order, with what they expect. A Screen creates its
 * Tree child from its own creation handler, so one CreateEx call brings up both windows.
 * Notifications sent to the screen are offered to the tree first and reach the screen's handlers
 * only if the tree lets them through. The fixture empties the log before each test, and tests that
 * care about later messages clear it again once creation is done.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "core/platform_reset.h"

namespace {

constexpr UINT WM_TEXT_ENTERED = WM_USER + 20;
constexpr UINT ID_SOFTKEY_EXIT = 32771;
constexpr int kTreeId = 1005;

std::vector<std::string> g_log;

// A control that looks at its own notifications before its parent does.
class Tree : public CWnd {
 public:
  bool swallow_dblclk = false;

 protected:
  // A plain reflect handler has no return value to pass the notification on with, so it ends here
  // and Screen::OnTreeDblClk stays silent.
  afx_msg void OnDblClk(NMHDR*, LRESULT* result) {
    g_log.push_back("tree dblclk");
    *result = 0;
  }
  // The EX map entry makes the BOOL count: TRUE would keep the notification from
  // Screen::OnTreeReturn.
  afx_msg BOOL OnReturn(NMHDR*, LRESULT*) {
    g_log.push_back("tree return");
    return FALSE;  // the parent sees it too
  }
  // Runs while Screen::OnCreate is still inside tree.Create, so its line is logged before the
  // screen's CreateEx returns.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    g_log.push_back("tree create");
    return CWnd::OnCreate(cs);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Tree, CWnd)
ON_NOTIFY_REFLECT(NM_DBLCLK, &Tree::OnDblClk)
ON_NOTIFY_REFLECT_EX(NM_RETURN, &Tree::OnReturn)
ON_WM_CREATE()
END_MESSAGE_MAP()

class Screen : public CWnd {
 public:
  Tree tree;
  bool eat_enter = false;

  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) g_log.push_back("screen pretranslate");
    // TRUE tells the pump that the message is used up, so it is not dispatched and OnKeyDown never
    // sees it.
    if (eat_enter && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return TRUE;
    return CWnd::PreTranslateMessage(msg);
  }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    // The base class goes first, and its refusal (-1) is passed on before a child is made.
    if (CWnd::OnCreate(cs) == -1) return -1;
    // The screen's handle is already attached during WM_CREATE, so it can serve as the parent
    // here. A failed child turns into -1, which makes the whole screen fail.
    return tree.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 100), this, kTreeId) ? 0
                                                                                                                   : -1;
  }
  afx_msg LRESULT OnTextEntered(WPARAM wParam, LPARAM lParam) {
    g_log.push_back("text " + std::to_string(wParam));
    // An unusual value, so the test can tell that the handler's own result came back through
    // SendMessage.
    return 7;
  }
  afx_msg void OnExit() { g_log.push_back("exit"); }
  afx_msg void OnTreeDblClk(NMHDR*, LRESULT*) { g_log.push_back("screen dblclk"); }
  afx_msg void OnTreeReturn(NMHDR* header, LRESULT* result) {
    g_log.push_back("screen return from " + std::to_string(header->idFrom));
    *result = 1;
  }
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    g_log.push_back("screen key " + std::to_string(ch));
    CWnd::OnKeyDown(ch, repeat, flags);
  }
  afx_msg void OnTimer(UINT_PTR id) {
    g_log.push_back("timer " + std::to_string(id));
    CWnd::OnTimer(id);  // default processing: nothing
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Screen, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_TEXT_ENTERED, &Screen::OnTextEntered)
ON_COMMAND(ID_SOFTKEY_EXIT, &Screen::OnExit)
ON_NOTIFY(NM_DBLCLK, kTreeId, &Screen::OnTreeDblClk)
ON_NOTIFY(NM_RETURN, kTreeId, &Screen::OnTreeReturn)
ON_WM_KEYDOWN()
ON_WM_TIMER()
END_MESSAGE_MAP()

class FailingWindow : public CWnd {
 protected:
  // Returning -1 from WM_CREATE makes the system give up the window, so CreateEx reports failure.
  afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FailingWindow, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

class CWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    g_log.clear();
  }
  void TearDown() override { core::ResetPlatformForTests(); }
};

TEST_F(CWndTest, MessageMapRoutesMessagesCommandsAndNotifications) {
  Screen screen;
  ASSERT_TRUE(screen.CreateEx(0, nullptr, u"screen", WS_POPUP | WS_VISIBLE, CRect(0, 24, 240, 294), nullptr, 0));
  // Only the tree logs its creation; Screen::OnCreate adds nothing.
  EXPECT_EQ(g_log, std::vector<std::string>{"tree create"});
  EXPECT_EQ(CWnd::FromHandlePermanent(screen.m_hWnd), &screen);
  EXPECT_EQ(screen.GetDlgItem(kTreeId), &screen.tree);
  g_log.clear();

  EXPECT_EQ(screen.SendMessage(WM_TEXT_ENTERED, 3, 0), 7);
  // The low word of wParam is the command id and the high word the notification code. The bare id
  // leaves the code at 0, which is what ON_COMMAND matches.
  screen.SendMessage(WM_COMMAND, ID_SOFTKEY_EXIT, 0);
  screen.SendMessage(WM_COMMAND, MAKEWPARAM(ID_SOFTKEY_EXIT, EN_CHANGE), 0);  // another code: no match

  // The header names the tree as the sender, both by handle and by id 1005; the screen's map
  // entries match on that id.
  NMHDR dbl{screen.tree.m_hWnd, kTreeId, NM_DBLCLK};
  screen.SendMessage(WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&dbl));
  NMHDR ret{screen.tree.m_hWnd, kTreeId, NM_RETURN};
  EXPECT_EQ(screen.SendMessage(WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&ret)), 1);
  // There is one exit because the EN_CHANGE command found no entry, and no screen dblclk because
  // the tree kept that notification.
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"text 3", "exit", "tree dblclk", "tree return", "screen return from 1005"}));
}

TEST_F(CWndTest, PreTranslateWalksUpFromTheTargetForQueuedMessagesOnly) {
  Screen screen;
  ASSERT_TRUE(screen.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 320), nullptr, 0));
  g_log.clear();
  screen.tree.PostMessage(WM_KEYDOWN, VK_DOWN, 1);  // aimed at the child: the parent sees it first
  // Nothing has been pumped yet, so the flag is on for both keys; the down key still passes
  // because only VK_RETURN is eaten.
  screen.eat_enter = true;
  screen.PostMessage(WM_KEYDOWN, VK_RETURN, 1);
  core::PumpPending();
  screen.SendMessage(WM_KEYDOWN, VK_RETURN, 1);  // sent: no pre-translation
  // The two pretranslate lines come from the queued keys. Key 13 is the sent VK_RETURN, which
  // reached OnKeyDown although eat_enter is on.
  EXPECT_EQ(g_log, (std::vector<std::string>{"screen pretranslate", "screen pretranslate", "screen key 13"}));
}

TEST_F(CWndTest, CreateFailsWhenOnCreateRefusesAndObjectsOutliveWindows) {
  FailingWindow failing;
  EXPECT_FALSE(failing.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(failing.m_hWnd, nullptr);
  EXPECT_TRUE(core::AllWindows().empty());

  auto screen = std::make_unique<Screen>();
  ASSERT_TRUE(screen->CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // Keep the raw handle, since destroying the window clears m_hWnd in the object.
  HWND tree = screen->tree.m_hWnd;
  screen->DestroyWindow();
  EXPECT_EQ(screen->m_hWnd, nullptr);
  EXPECT_EQ(screen->tree.m_hWnd, nullptr);
  EXPECT_FALSE(::IsWindow(tree));
  EXPECT_FALSE(screen->DestroyWindow());  // again: a no-op

  // Deleting the object first destroys its window.
  auto other = std::make_unique<Screen>();
  ASSERT_TRUE(other->CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  HWND hwnd = other->m_hWnd;
  other.reset();
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(CWndTest, TemporaryWrappersAndTextHelpers) {
  // Made through the plain API, so no CWnd object is attached and FromHandle has to supply a
  // temporary one.
  HWND plain = ::CreateWindowEx(0, nullptr, u"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd* wrapper = CWnd::FromHandle(plain);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain), wrapper);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  CString text;
  wrapper->GetWindowText(text);
  EXPECT_EQ(text, u"plain");
  wrapper->SetWindowText(u"changed");
  wrapper->GetWindowText(text);
  EXPECT_EQ(text, u"changed");
  // The wrapper pointer must not be used after this; only the window handle remains valid.
  CWnd::DeleteTempMap();
  EXPECT_TRUE(::IsWindow(plain));  // a wrapper never owns its window
  ::DestroyWindow(plain);
}

}  // namespace
