#pragma once

// CAuthenAccDlg: the account activation screen. An account the gateway
// reports as not yet activated gets a code by SMS; here the user enters it,
// has it sent again (CReSendDlg) or puts activation off.
//
// It runs while logged in, on the open-dialog stack, so a lost session
// closes it with IDCANCEL. Its own endings are IDOK: the code was accepted,
// or the user chose "Remind me later" (the main dialog's
// m_activationPostponed is then 1). The screen has no Back soft key; the
// hardware Back key counts as "Remind me later", so leaving the screen
// never forgets that activation is still due.

#include "afx/cstring.h"
#include "ui/form_item.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CInputBox;
class CProgressDlg;
class CTextLabel;

class CAuthenAccDlg : public CStackedDialog {
 public:
  enum Item { ITEM_TEXT = 0, ITEM_ENTER_CODE = 1, ITEM_RESEND = 2, ITEM_REMIND_LATER = 3, ITEM_COUNT = 4 };
  static constexpr UINT kTitleBarId = 780;
  static constexpr UINT kEnterCodeId = 781;
  static constexpr UINT kResendId = 782;
  static constexpr UINT kRemindLaterId = 783;
  static constexpr UINT kUpArrowId = 784;
  static constexpr UINT kDownArrowId = 785;

  explicit CAuthenAccDlg(CWnd* parent = nullptr);
  ~CAuthenAccDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void EnterCode();
  void OpenResendDialog();
  void RemindLater();

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }
  CTextLabel* GetTextLabel() const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBackKey();
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  void RunFocusedAction();
  void CloseProgress();

  CFormScreen m_form{*this};
};
