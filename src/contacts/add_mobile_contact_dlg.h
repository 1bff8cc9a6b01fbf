#pragma once

// AddConMPDlg: "Add Mobile Number Contact". The user types a mobile number
// and a display name, picks a group, and the screen sends PKT_ADD_CONTACT;
// the PKT_CONTACT reply goes into the contact store and is recorded as the
// last added contact. End codes: IDCANCEL once the contact was added, IDOK
// on Back.

#include <vector>

#include "ui/form_dialog.h"

class CProgressDlg;

class AddConMPDlg : public CFormDialog {
 public:
  enum Item {
    ITEM_MOBILE_LABEL = 0,
    ITEM_MOBILE = 1,
    ITEM_NAME_LABEL = 2,
    ITEM_NAME = 3,
    ITEM_CONTINUE = 4,
    ITEM_COUNT = 5,
  };
  static constexpr UINT kTitleBarId = 770;
  static constexpr UINT kContinueId = 771;
  static constexpr UINT kNameEditId = 772;
  static constexpr UINT kMobileEditId = 773;
  static constexpr UINT kUpArrowId = 774;
  static constexpr UINT kDownArrowId = 775;

  explicit AddConMPDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

  // ---- For tests ----
  bool IsPlainBar() const { return m_form.IsPlainBar(); }
  CString GetItemText(int index) const;

 private:
  void ActOnRow(int row, ActedBy by) override;
  // Back ends the screen with IDOK; IDCANCEL means a contact was added.
  void OnBack() override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void Submit();
  void ChooseGroupAndSend(const CString& mobile, const CString& name);
};
