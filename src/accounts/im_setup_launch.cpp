#include "accounts/account_screens.h"
#include "afx/cstring.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/message_box.h"

// Until the IM gateway account setup exists, say that no account is stored
// for the gateway. Back ends with IDCANCEL, which the login sequence reads
// as the user giving up this gateway, exactly as the real screen's Back.
INT_PTR RunImSetupScreen(CWnd* parent, UINT imStringId) {
  const CString name = res::LoadStringResource(imStringId);
  CString text;
  text.Format(u"No %s account is stored on the gateway. Setting it up is not available in this version yet.",
              static_cast<LPCTSTR>(name));
  ShowMessageBox(parent, name, text, MESSAGE_BOX_INFO, IDR_MENU_BACK);
  return IDCANCEL;
}
