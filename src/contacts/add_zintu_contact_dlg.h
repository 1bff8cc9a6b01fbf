#pragma once

// CAddZintuConDlg: "Add zintu contact". The user types the user name of a
// member of the own network, may share the own mobile number, picks a
// group, and the screen sends PKT_ADD_CONTACT. The add-contact chooser and
// the chat menus open it (the latter with the chat peer's name preset).
// End codes: IDCANCEL once the contact was added, IDOK on Back.

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"

class CProgressDlg;

class CAddZintuConDlg : public CFormDialog {
 public:
  enum Item {
    ITEM_USER_LABEL = 0,
    ITEM_USER = 1,
    ITEM_SHARE = 2,
    ITEM_CONTINUE = 3,
    ITEM_COUNT = 4,
  };
  static constexpr UINT kTitleBarId = 640;
  static constexpr UINT kContinueId = 641;
  static constexpr UINT kUserEditId = 642;
  static constexpr UINT kShareId = 643;
  static constexpr UINT kUpArrowId = 644;
  static constexpr UINT kDownArrowId = 645;

  explicit CAddZintuConDlg(CWnd* parent = nullptr);

  // The user name shown in the edit when the form opens.
  void SetUserName(const CString& userName) { m_presetUserName = userName; }

  BOOL OnInitDialog() override;

  // ---- For tests ----
  bool IsShareChecked() const;
  CString GetUserText() const;

 protected:
  afx_msg LRESULT OnCheckBoxClicked(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void ActOnRow(int row, ActedBy by) override;
  // Back ends the screen with IDOK; IDCANCEL means a contact was added.
  void OnBack() override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void ToggleShare();
  void Submit();

  CString m_presetUserName;
};
