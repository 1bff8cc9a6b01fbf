#pragma once

// COtherIMDlg: "IMs", the popup list of the four IM gateways (MSN, Yahoo!,
// Google Talk, AIM). Choosing one opens that gateway's actions
// (CSignIMDlg). End codes: IDOK once a sign-in succeeded there, IDCANCEL on
// Back.

#include "accounts/im_popup_dlg.h"

class COtherIMDlg : public CImPopupDlg {
 public:
  explicit COtherIMDlg(CWnd* parent = nullptr);

 protected:
  // Opens the selected gateway's actions.
  void RunSelected() override;
  CString Title() const override;
};
