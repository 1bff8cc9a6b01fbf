#pragma once

// CSignIMDlg: the actions on one IM gateway, a popup list over the contact
// list: Sign In, Sign Out, Add/Edit IM (the account setup) and Remove IM
// (forget the account on the gateway, after a question). End codes: IDCANCEL
// after a successful sign-in (the gateway chooser closes too), IDOK on Back;
// a sign-out, a removal or an account setup leave it open.

#include <memory>

#include "accounts/im_popup_list.h"
#include "afx/cstring.h"
#include "net/pending_request.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CProgressDlg;
struct ImGateway;

class CSignIMDlg : public CStackedDialog {
 public:
  enum Action { ACTION_SIGN_IN = 0, ACTION_SIGN_OUT = 1, ACTION_EDIT = 2, ACTION_REMOVE = 3, ACTION_COUNT = 4 };
  // Closes the progress window when the gateway has not answered by then.
  static constexpr UINT_PTR kReplyTimer = 776;
  static constexpr UINT kReplyTimeoutMs = 600000;

  explicit CSignIMDlg(CWnd* parent = nullptr);
  ~CSignIMDlg() override;

  // The gateway, as its name's string id (IDS_GATEWAY_MSN ... IDS_GATEWAY_AIM).
  void SetIm(UINT imStringId) { m_imStringId = static_cast<int>(imStringId); }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // ---- For tests ----
  int GetSelection() const { return m_list.GetSelection(); }
  bool IsBusy() const { return m_busy; }
  bool IsRemovePending() const { return m_removePending; }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  CProgressDlg* GetProgress() const { return m_progress.get(); }
  const ImPopupList& GetList() const { return m_list; }

 protected:
  afx_msg void OnSelect();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  const ImGateway* Gateway() const;
  bool IsConfigured() const;
  void RunSelected();
  void SignIn();
  void SignOut();
  void EditAccount();
  void ConfirmRemove();
  void RemoveAccount();
  void OpenSetupDialog();
  template <class SendFn>
  void SendRequest(const CString& title, const CString& text, SendFn send);
  void OpenProgress(const CString& title, const CString& text);
  void CloseProgress();
  void RestoreRemovedAccount();
  void AbandonRequest();
  void ReadImAccounts(const CPacket& reply);

  ImPopupList m_list;
  int m_imStringId = 0;
  ReplyTimer m_timer{*this, kReplyTimer, kReplyTimeoutMs};
  // The account as it was before a removal, put back when it fails.
  CString m_savedUserName;
  CString m_savedPassword;
  BYTE m_savedEnabled = 0;
  bool m_removePending = false;
  bool m_signOutPending = false;
  bool m_busy = false;
  std::unique_ptr<CProgressDlg> m_progress;
  CPendingRequest m_request;
};
