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

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"
#include "ui/form_item.h"

class CInputBox;
class CProgressDlg;
class CTextLabel;

class CAuthenAccDlg : public CFormDialog {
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

  void EnterCode();
  void OpenResendDialog();
  void RemindLater();

  // ---- For tests ----
  CTextLabel* GetTextLabel() const;

 protected:
  // The hardware Back key and a lost session both arrive as IDCANCEL.
  afx_msg void OnBackKey();
  // The form keeps its layout: only the white background.
  void OnPaint() override { m_form.FillBackground(); }

  DECLARE_MESSAGE_MAP()

 private:
  void ActOnRow(int row, ActedBy by) override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void BuildForm();
  void CloseProgress();
};
