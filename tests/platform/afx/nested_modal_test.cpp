// Every nesting of a box, a call window and a screen a timer opens, as the
// client nests them: a list screen modal over a login screen, a call window
// over the list, the call's end box over the call window and a request
// screen the list's timer opens over the list, in either order, ended in
// every order (the box's end ends the call window once its loop returns).
// After each step the window on top is active, enabled and has the focus,
// and the login screen is never activated.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "core/platform_reset.h"

namespace {

constexpr UINT WM_RUN_STEP = WM_USER + 20;

// Runs steps one by one from whichever loop is current. A step that opens
// a modal dialog calls Continue() first, so the next step runs inside it.
class Steps : public CWnd {
 public:
  Steps() { CWnd::CreateEx(0, nullptr, u"steps", WS_POPUP, 0, 0, 0, 0, nullptr, 0); }
  ~Steps() override {
    if (m_hWnd) DestroyWindow();
  }
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  void Continue() {
    if (continued_) return;
    continued_ = true;
    if (!steps_.empty()) PostMessage(WM_RUN_STEP);
  }
  bool Done() const { return steps_.empty(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_RUN_STEP) return CWnd::WindowProc(message, wParam, lParam);
    if (steps_.empty()) return 0;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    continued_ = false;
    step();
    Continue();
    return 0;
  }

 private:
  std::deque<std::function<void()>> steps_;
  bool continued_ = false;
};

// A screen with a focusable control, so where the focus goes shows.
class Screen : public CDialog {
 public:
  Screen(std::string name, CWnd* parent) : CDialog(100, parent), name(std::move(name)) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    control.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 50, 20), this, 1000);
    if (on_init) on_init();
    return TRUE;
  }
  std::string name;
  CWnd control;
  std::function<void()> on_init;
  int activations = 0;

 protected:
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CDialog::OnActivate(state, other, minimized);
    if (state != WA_INACTIVE && ::GetActiveWindow() == m_hWnd) ++activations;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Screen, CDialog)
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

enum class Arrival { kBoxThenRequest, kRequestThenBox };
enum class End { kBoxFirst, kRequestFirst };

struct Case {
  const char* name;
  Arrival arrival;
  End end;
};

class NestedModalTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }

  // The topmost shown window that can be activated.
  static HWND Front() {
    const std::vector<HWND> shown = core::GetTopLevelWindows();  // bottom first
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if (::GetWindowLongPtr(*it, GWL_EXSTYLE) & WS_EX_NOACTIVATE) continue;
      return *it;
    }
    return nullptr;
  }
  static void ExpectFront(const Screen& expected, const std::string& when) {
    SCOPED_TRACE(when + ": " + expected.name + " in front");
    EXPECT_TRUE(expected.IsWindowVisible());
    EXPECT_EQ(Front(), expected.m_hWnd);
    EXPECT_EQ(::GetActiveWindow(), expected.m_hWnd);
    EXPECT_TRUE(expected.IsWindowEnabled());
    EXPECT_EQ(::GetFocus(), expected.control.m_hWnd);
  }
};

TEST_P(NestedModalTest, TheWindowOnTopHasTheKeysAfterEveryStep) {
  const Case c = GetParam();
  Steps steps;
  Screen login("login", nullptr);
  Screen list("list", &login);
  Screen call("call", &list);
  Screen box("box", &call);
  Screen request("request", &list);
  int loginActivationsInSession = -1;

  // The box runs from the call window, which ends once the box's loop returns.
  const auto openBox = [&] {
    steps.Continue();
    box.DoModal();
    if (call.m_hWnd) call.EndDialog(IDOK);
  };
  const auto openRequest = [&] {
    steps.Continue();
    request.DoModal();
  };
  steps.Add([&] {
    steps.Continue();
    login.DoModal();
  });
  steps.Add([&] {
    steps.Continue();
    list.DoModal();
  });
  steps.Add([&] {
    loginActivationsInSession = login.activations;
    ExpectFront(list, "the session");
    steps.Continue();
    call.DoModal();
  });
  steps.Add([&] { ExpectFront(call, "the call"); });
  if (c.arrival == Arrival::kBoxThenRequest) {
    steps.Add(openBox);
    steps.Add([&] { ExpectFront(box, "the box"); });
    steps.Add(openRequest);
    steps.Add([&] { ExpectFront(request, "the request over the box"); });
  } else {
    steps.Add(openRequest);
    steps.Add([&] { ExpectFront(request, "the request over the call"); });
    steps.Add(openBox);
    steps.Add([&] { ExpectFront(box, "the box over the request"); });
  }
  const bool boxOnTop = c.arrival == Arrival::kRequestThenBox;
  if (c.end == End::kBoxFirst) {
    steps.Add([&] { box.EndDialog(IDOK); });
    steps.Add([&, boxOnTop] {
      EXPECT_FALSE(box.IsWindowVisible());
      // The call window ends as soon as the box's loop returns.
      if (boxOnTop) {
        EXPECT_FALSE(call.IsWindowVisible());
      }
      ExpectFront(request, "the box ended");
    });
    steps.Add([&] { request.EndDialog(IDOK); });
  } else {
    steps.Add([&] { request.EndDialog(IDOK); });
    steps.Add([&, boxOnTop] {
      EXPECT_FALSE(request.IsWindowVisible());
      ExpectFront(box, "the request ended");
    });
    steps.Add([&] { box.EndDialog(IDOK); });
  }
  steps.Add([&] {
    EXPECT_FALSE(call.IsWindowVisible());
    ExpectFront(list, "everything over the list ended");
    EXPECT_EQ(login.activations, loginActivationsInSession) << "the login screen came to the front";
    list.EndDialog(IDOK);
  });
  steps.Add([&] {
    ExpectFront(login, "the session ended");
    login.EndDialog(IDOK);
  });
  steps.Continue();
  MSG msg;
  while (!steps.Done() && ::GetMessage(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  EXPECT_TRUE(steps.Done());
}

const Case kCases[] = {
    {"BoxThenRequestBoxEndsFirst", Arrival::kBoxThenRequest, End::kBoxFirst},
    {"BoxThenRequestRequestEndsFirst", Arrival::kBoxThenRequest, End::kRequestFirst},
    {"RequestThenBoxBoxEndsFirst", Arrival::kRequestThenBox, End::kBoxFirst},
    {"RequestThenBoxRequestEndsFirst", Arrival::kRequestThenBox, End::kRequestFirst},
};

INSTANTIATE_TEST_SUITE_P(Orders, NestedModalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
