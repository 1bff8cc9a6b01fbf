#pragma once

// CInviteFriend: "Invite Friend". The user gives a friend's mobile number
// and their own name (the session's user name to start with); the screen
// sends PKT_INVITE_FRIEND and shows the gateway's answer under "Success".
// End codes: IDOK after a successful invitation, IDCANCEL on Back.

#include "ui/form_screen.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CProgressDlg;

class CInviteFriend : public CStackedDialog {
 public:
  enum Item {
    ITEM_TEXT = 0,
    ITEM_MOBILE_LABEL = 1,
    ITEM_MOBILE = 2,
    ITEM_NAME_LABEL = 3,
    ITEM_NAME = 4,
    ITEM_SEND = 5,
    ITEM_COUNT = 6,
  };
  static constexpr UINT kTitleBarId = 640;
  static constexpr UINT kMobileEditId = 641;
  static constexpr UINT kNameEditId = 642;
  static constexpr UINT kSendId = 643;
  static constexpr UINT kUpArrowId = 644;
  static constexpr UINT kDownArrowId = 645;
  // Gives the form back when the gateway has not answered by then.
  static constexpr UINT_PTR kRequestTimer = 752;
  static constexpr UINT kRequestTimeoutMs = 80000;

  explicit CInviteFriend(CWnd* parent = nullptr);
  ~CInviteFriend() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CString GetItemText(int index) const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void SendInvitation();

  CFormScreen m_form{*this};
  ReplyTimer m_timer{*this, kRequestTimer, kRequestTimeoutMs};
};
