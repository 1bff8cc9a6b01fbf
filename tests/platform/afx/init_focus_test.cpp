// A dialog whose OnInitDialog sets the focus itself does so while it is
// still hidden: it must not be activated or brought forward then (alone,
// as the login screen at start, or over a screen, as a chooser over the
// list), and it gets the activation with that focus once it is shown.

#include <gtest/gtest.h>

#include <functional>

#include "afx/afxwin.h"
#include "core/platform_reset.h"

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
  // The list was disabled by then and no other window on show could take
  // the keys: nothing had them until the chooser was shown.
  ExpectDeferredThenFocused(chooser, nullptr, nullptr);
}

}  // namespace
