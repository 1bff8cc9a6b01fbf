#pragma once

// AddConMPDlg: "Add Mobile Number Contact". The user types a mobile number
// and a display name, picks a group, and the screen sends PKT_ADD_CONTACT;
// the PKT_CONTACT reply goes into the contact store and is recorded as the
// last added contact. End codes: IDCANCEL once the contact was added, IDOK
// on Back.

#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CProgressDlg;

class AddConMPDlg : public CStackedDialog {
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
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsPlainBar() const { return m_form.IsPlainBar(); }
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
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void Submit();
  void ChooseGroupAndSend(const CString& mobile, const CString& name);

  CFormScreen m_form{*this};
};
