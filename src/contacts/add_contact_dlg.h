#pragma once

// CAddContactDlg: "Add Contact", the chooser of the kind of contact to add.
// The own network and a mobile number open their own forms; a gateway row
// (MSN, Yahoo!, Google Talk, AIM) asks for the gateway user name in the
// text entry dialog and sends PKT_ADD_CONTACT itself. End codes: IDCANCEL
// once a contact was added (here or by a child form), IDOK on Back.

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"

class CProgressDlg;

class CAddContactDlg : public CFormDialog {
 public:
  enum Item {
    ITEM_LABEL = 0,
    ITEM_ZINTU = 1,
    ITEM_MOBILE = 2,
    ITEM_MSN = 3,
    ITEM_YAHOO = 4,
    ITEM_GTALK = 5,
    ITEM_AIM = 6,
    ITEM_COUNT = 7,
  };
  static constexpr UINT kTitleBarId = 650;
  static constexpr UINT kZintuId = 651;
  static constexpr UINT kMobileId = 652;
  static constexpr UINT kMsnId = 653;
  static constexpr UINT kYahooId = 654;
  static constexpr UINT kGtalkId = 655;
  static constexpr UINT kAimId = 656;
  static constexpr UINT kUpArrowId = 657;
  static constexpr UINT kDownArrowId = 658;

  explicit CAddContactDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

  // ---- For tests ----

 private:
  void ActOnRow(int row, ActedBy) override { RunRow(row); }
  // Back ends the screen with IDOK; IDCANCEL means a contact was added.
  void OnBack() override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void RunRow(int row);
  void AskGatewayUser(int row);
  void SendGatewayContact(int row, const CString& userName);
};
