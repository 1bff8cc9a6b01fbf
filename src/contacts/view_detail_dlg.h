#pragma once

// CViewDetailDlg: "Contact Details". Shows a contact's display name and
// identities; the display name, the mobile number and the four gateway
// identities can be edited and sent with PKT_UPDATE_CONTACT (the own-network
// user name is shown, not edited). The PKT_CONTACT reply updates the
// contact store. End codes: IDCANCEL once updated, IDOK on Back.

#include <vector>

#include "afx/cstring.h"
#include "net/packet_types.h"
#include "ui/form_dialog.h"

class CProgressDlg;

class CViewDetailDlg : public CFormDialog {
 public:
  // Rows; each row's control id is its index.
  enum Item {
    ITEM_NAME_LABEL = 0,
    ITEM_NAME = 1,
    ITEM_USER_LABEL = 2,
    ITEM_USER = 3,
    ITEM_MOBILE_LABEL = 4,
    ITEM_MOBILE = 5,
    ITEM_MSN_LABEL = 6,
    ITEM_MSN = 7,
    ITEM_YAHOO_LABEL = 8,
    ITEM_YAHOO = 9,
    ITEM_GTALK_LABEL = 10,
    ITEM_GTALK = 11,
    ITEM_AIM_LABEL = 12,
    ITEM_AIM = 13,
    ITEM_UPDATE = 14,
    ITEM_COUNT = 15,
  };
  static constexpr UINT kTitleBarId = 227;
  static constexpr UINT kUpArrowId = 225;
  static constexpr UINT kDownArrowId = 226;

  explicit CViewDetailDlg(CWnd* parent = nullptr);

  void SetContactIds(int contactId, int groupId);
  void SetDetails(const CString& displayName, const CString& userName, const CString& mobileNumber,
                  const CString& msnId, const CString& yahooId, const CString& gtalkId, const CString& aimId);

  BOOL OnInitDialog() override;

  // ---- For tests ----
  CString GetItemText(int index) const;

 protected:
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);

  DECLARE_MESSAGE_MAP()

 private:
  void ActOnRow(int row, ActedBy by) override;
  // Back ends the screen with IDOK; IDCANCEL means the contact was updated.
  void OnBack() override;
  bool IsReplyType(short type) const override;
  // Only the contact itself answers an update: an OK alone leaves the
  // progress window up until the contact comes or the window gives up.
  bool EndsWait(short type) const override { return type != PKT_OK; }
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void SendUpdate();

  int m_contactId = -1;
  int m_groupId = -1;
  CString m_displayName;
  CString m_userName;
  CString m_mobileNumber;
  CString m_msnId;
  CString m_yahooId;
  CString m_gtalkId;
  CString m_aimId;
};
