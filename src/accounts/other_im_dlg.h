#pragma once

// COtherIMDlg: "IMs", the popup list of the four IM gateways (MSN, Yahoo!,
// Google Talk, AIM). Choosing one opens that gateway's actions
// (CSignIMDlg). End codes: IDOK once a sign-in succeeded there, IDCANCEL on
// Back.

#include "accounts/im_popup_list.h"
#include "ui/stacked_dialog.h"

class COtherIMDlg : public CStackedDialog {
 public:
  explicit COtherIMDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // ---- For tests ----
  int GetSelection() const { return m_list.GetSelection(); }
  const ImPopupList& GetList() const { return m_list; }

 protected:
  afx_msg void OnSelect();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void OpenSignInMenu();

  ImPopupList m_list;
};
