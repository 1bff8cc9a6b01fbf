#pragma once

// CSignIMDlg: the actions on one IM gateway, a popup list over the contact
// list: Sign In, Sign Out, Add/Edit IM (the account setup) and Remove IM
// (forget the account on the gateway, after a question). End codes: IDCANCEL
// after a successful sign-in (the gateway chooser closes too), IDOK on Back;
// a sign-out, a removal or an account setup leave it open.

#include <vector>

#include "accounts/im_popup_dlg.h"
#include "afx/cstring.h"

struct ImGateway;

class CSignIMDlg : public CImPopupDlg {
 public:
  enum Action { ACTION_SIGN_IN = 0, ACTION_SIGN_OUT = 1, ACTION_EDIT = 2, ACTION_REMOVE = 3, ACTION_COUNT = 4 };
  // Closes the progress window when the gateway has not answered by then.
  static constexpr UINT_PTR kReplyTimer = 776;
  static constexpr UINT kReplyTimeoutMs = 600000;

  explicit CSignIMDlg(CWnd* parent = nullptr);
  ~CSignIMDlg() override;

  // The gateway, as its name's string id (IDS_GATEWAY_MSN ... IDS_GATEWAY_AIM).
  void SetIm(UINT imStringId) { m_imStringId = static_cast<int>(imStringId); }

  // ---- For tests ----
  bool IsRemovePending() const { return m_removePending; }

 protected:
  void RunSelected() override;
  CString Title() const override;
  void OnBack() override;
  afx_msg void OnPaint() override;

  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void ProgressCancelled() override;
  void ReplyTimedOut() override;

 private:
  const ImGateway* Gateway() const;
  bool IsConfigured() const;
  void SignIn();
  void SignOut();
  void EditAccount();
  void ConfirmRemove();
  void RemoveAccount();
  void OpenSetupDialog();
  void RestoreRemovedAccount();
  void AbandonRequest();
  void ReadImAccounts(const CPacket& reply);

  int m_imStringId = 0;
  // The account as it was before a removal, put back when it fails.
  CString m_savedUserName;
  CString m_savedPassword;
  BYTE m_savedEnabled = 0;
  bool m_removePending = false;
  bool m_signOutPending = false;
};
