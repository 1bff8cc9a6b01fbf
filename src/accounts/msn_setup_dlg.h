#pragma once

// CMSNSetupDlg: the account setup of one IM gateway (MSN, Yahoo!, Google
// Talk or AIM). The user types the gateway account's user name and
// password; Save puts them into the main dialog's IM-account block and
// sends the whole block to the gateway with PKT_SET_IM_ACCOUNTS.
//
// The login sequence opens it for a selected gateway whose account the
// gateway does not have yet; the gateway action popup opens it from
// Add/Edit IM. End codes: IDOK once the gateway has stored the account (its
// configured flag in the main dialog is then set), IDCANCEL on Back. It is
// on the open-dialog stack, so a lost session also closes it with IDCANCEL;
// an opener tells the two apart by looking at the session.

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"
#include "ui/form_item.h"

class CInputBox;
class CProgressDlg;

class CMSNSetupDlg : public CFormDialog {
 public:
  enum Item {
    ITEM_USERNAME_LABEL = 0,
    ITEM_HINT = 1,  // MSN only: what an MSN user name looks like
    ITEM_USERNAME = 2,
    ITEM_PASSWORD_LABEL = 3,
    ITEM_PASSWORD = 4,
    ITEM_SAVE = 5,
    ITEM_COUNT = 6,
  };
  static constexpr UINT kTitleBarId = 710;
  static constexpr UINT kSaveId = 711;
  static constexpr UINT kUserEditId = 712;
  static constexpr UINT kPasswordEditId = 713;
  static constexpr UINT kUpArrowId = 714;
  static constexpr UINT kDownArrowId = 715;
  // Closes the progress window when the gateway has not answered by then.
  static constexpr UINT_PTR kReplyTimer = 777;
  static constexpr UINT kReplyTimeoutMs = 40000;

  explicit CMSNSetupDlg(CWnd* parent = nullptr);
  ~CMSNSetupDlg() override;

  // The gateway, as its name's string id (IDS_GATEWAY_MSN ... IDS_GATEWAY_AIM).
  // Set before DoModal.
  void SetIm(UINT imStringId) { m_imStringId = static_cast<int>(imStringId); }

  BOOL OnInitDialog() override;

  void Save();

  // ---- For tests ----
  int GetImStringId() const { return m_imStringId; }
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  bool IsTimerRunning() const { return Timer().IsRunning(); }
  CString GetTitle() const { return m_title; }
  CString GetUserText() const;
  CString GetPasswordText() const;

 private:
  void ActOnRow(int row, ActedBy by) override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void BuildForm();
  void ReadEdits();
  void StoreAccount();
  void SendAccounts();
  CString EditText(int index) const;

  // The texts as last read from the edits (the stored values at start).
  CString m_userName;
  CString m_password;
  CString m_title;
  int m_imStringId = 0;
};
