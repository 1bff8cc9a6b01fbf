#pragma once

// CLoginWelcomeDlg: the first run's welcome, shown once the connection test
// passed. It offers Login or Registration; either one leads on to the login
// screen, and when that returns the welcome ends with IDCANCEL, which ends
// the application. Back (IDOK) returns to the wizard for another test.

#include <array>
#include <memory>

#include "afx/cdialog.h"
#include "ui/form_item.h"

class CInputBox;
class CTextLabel;
class CTitleBar;

class CLoginWelcomeDlg : public CDialog {
 public:
  enum Item { ITEM_RESULT = 0, ITEM_LOGIN = 1, ITEM_OR = 2, ITEM_REGISTRATION = 3, ITEM_COUNT = 4 };
  // This screen's arrows: up is 101, down 100.
  static constexpr UINT kUpArrowId = 101;
  static constexpr UINT kDownArrowId = 100;

  explicit CLoginWelcomeDlg(CWnd* parent = nullptr);
  ~CLoginWelcomeDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void OpenSelected();

  // ---- For tests ----
  int GetFocusIndex() const { return m_focusIndex; }
  CString GetResultText() const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  void FocusPrevious();
  void FocusNext();

  int m_focusIndex = ITEM_LOGIN;
  std::array<FormItem, ITEM_COUNT> m_items{};
  std::unique_ptr<CTitleBar> m_titleBar;
  std::unique_ptr<CInputBox> m_upArrow;
  std::unique_ptr<CInputBox> m_downArrow;
  std::unique_ptr<CTextLabel> m_resultLabel;
  std::unique_ptr<CInputBox> m_loginButton;
  std::unique_ptr<CTextLabel> m_orLabel;
  std::unique_ptr<CInputBox> m_registrationButton;
};
