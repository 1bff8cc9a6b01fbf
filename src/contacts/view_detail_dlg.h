#pragma once

// CViewDetailDlg: "Contact Details". Shows a contact's display name and
// identities; the display name, the mobile number and the four gateway
// identities can be edited and sent with PKT_UPDATE_CONTACT (the own-network
// user name is shown, not edited). The PKT_CONTACT reply updates the
// contact store. End codes: IDCANCEL once updated, IDOK on Back.

#include "afx/cstring.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CProgressDlg;

class CViewDetailDlg : public CStackedDialog {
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
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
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
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void SendUpdate();

  CFormScreen m_form{*this};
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
