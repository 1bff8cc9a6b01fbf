#pragma once

// CInviteFriend: "Invite Friend". The user gives a friend's mobile number
// and their own name (the session's user name to start with); the screen
// sends PKT_INVITE_FRIEND and shows the gateway's answer under "Success".
// End codes: IDOK after a successful invitation, IDCANCEL on Back.

#include <vector>

#include "ui/form_dialog.h"

class CProgressDlg;

class CInviteFriend : public CFormDialog {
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

  // ---- For tests ----
  bool IsTimerRunning() const { return Timer().IsRunning(); }
  CString GetItemText(int index) const;

 protected:
  // Back up to the mobile number scrolls the text above it into view too.
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);

  DECLARE_MESSAGE_MAP()

 private:
  void ActOnRow(int row, ActedBy by) override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void SendInvitation();
};
