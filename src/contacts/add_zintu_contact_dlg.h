#pragma once

// CAddZintuConDlg: "Add zintu contact". The user types the user name of a
// member of the own network, may share the own mobile number, picks a
// group, and the screen sends PKT_ADD_CONTACT. The add-contact chooser and
// the chat menus open it (the latter with the chat peer's name preset).
// End codes: IDCANCEL once the contact was added, IDOK on Back.

#include "afx/cstring.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CProgressDlg;

class CAddZintuConDlg : public CStackedDialog {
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
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsShareChecked() const;
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CString GetUserText() const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCheckBoxClicked(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void RunFocused();
  void ToggleShare();
  void Submit();

  CFormScreen m_form{*this};
  CString m_presetUserName;
};
