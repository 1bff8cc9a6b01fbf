// A dialog whose OnInitDialog sets the focus itself does so while it is
// still hidden: it must not be activated or brought forward then (alone,
// as the login screen at start, or over a screen, as a chooser over the
// list), and it gets the activation with that focus once it is shown.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "afx/afxwin.h"
#include "core/platform_reset.h"
#include "core/window.h"

namespace {

class FocusingDialog : public CDialog {
 public:
  explicit FocusingDialog(CWnd* parent) : CDialog(100, parent) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    first.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 50, 20), this, 1000);
    second.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 20, 50, 40), this, 1001);
    GotoDlgCtrl(&second);
    self = m_hWnd;
    second_hwnd = second.m_hWnd;
    active_in_init = ::GetActiveWindow();
    focus_in_init = ::GetFocus();
    SetTimer(1, 0, nullptr);  // fires in the running loop, once shown
    return FALSE;             // the focus is set
  }
  CWnd first, second;
  HWND self = nullptr, second_hwnd = nullptr;
  HWND active_in_init = nullptr, focus_in_init = nullptr;
  HWND active_when_shown = nullptr, focus_when_shown = nullptr;
  std::function<void()> inside;

 protected:
  afx_msg void OnTimer(UINT_PTR) {
    KillTimer(1);
    active_when_shown = ::GetActiveWindow();
    focus_when_shown = ::GetFocus();
    if (inside) inside();
    EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FocusingDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

class InitFocusTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }

  static void ExpectDeferredThenFocused(const FocusingDialog& dlg, HWND active_in_init, HWND focus_in_init) {
    EXPECT_EQ(dlg.active_in_init, active_in_init);
    EXPECT_EQ(dlg.focus_in_init, focus_in_init);
    EXPECT_EQ(dlg.active_when_shown, dlg.self);
    EXPECT_EQ(dlg.focus_when_shown, dlg.second_hwnd);
  }
};

TEST_F(InitFocusTest, AloneItIsActivatedOnlyOnceShown) {
  FocusingDialog login(nullptr);
  EXPECT_EQ(login.DoModal(), IDOK);
  ExpectDeferredThenFocused(login, nullptr, nullptr);
}

TEST_F(InitFocusTest, OverAScreenTheScreenKeepsTheKeysUntilItIsShown) {
  FocusingDialog list(nullptr);
  FocusingDialog chooser(&list);
  list.inside = [&] {
    ASSERT_EQ(::GetFocus(), list.second.m_hWnd);
    EXPECT_EQ(chooser.DoModal(), IDOK);
    // Back on the list, with its focus.
    EXPECT_EQ(::GetActiveWindow(), list.m_hWnd);
    EXPECT_EQ(::GetFocus(), list.second.m_hWnd);
  };
  EXPECT_EQ(list.DoModal(), IDOK);
  // The list was disabled by then: it kept the activation and its focus,
  // but took no keys, until the chooser was shown.
  ExpectDeferredThenFocused(chooser, list.self, list.second_hwnd);
}

// A window on show that is neither the screen nor owned by it (a box left
// over from before the screen opened) must not be handed the keys, nor
// come forward over the screen, while a chooser over the screen sets its
// focus still hidden.
TEST_F(InitFocusTest, AnUnrelatedWindowOnShowIsNotBroughtOverTheScreen) {
  CWnd bystander;
  ASSERT_TRUE(bystander.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 320), nullptr, 0));
  FocusingDialog list(nullptr);
  FocusingDialog chooser(&list);
  std::vector<HWND> above_list_in_chooser_init;
  list.inside = [&] {
    ASSERT_EQ(core::GetTopLevelWindowsAbove(list.m_hWnd), std::vector<HWND>{});
    EXPECT_EQ(chooser.DoModal(), IDOK);
    EXPECT_EQ(::GetActiveWindow(), list.m_hWnd);
    EXPECT_EQ(::GetFocus(), list.second.m_hWnd);
  };
  chooser.inside = [&] {
    for (HWND h : core::GetTopLevelWindowsAbove(list.m_hWnd)) {
      if (h != chooser.m_hWnd) above_list_in_chooser_init.push_back(h);
    }
  };
  EXPECT_EQ(list.DoModal(), IDOK);
  ExpectDeferredThenFocused(chooser, list.self, list.second_hwnd);
  EXPECT_EQ(above_list_in_chooser_init, std::vector<HWND>{});
  EXPECT_NE(chooser.active_in_init, bystander.m_hWnd);
  bystander.DestroyWindow();
}

}  // namespace
