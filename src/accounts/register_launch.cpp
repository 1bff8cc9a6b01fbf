#include "accounts/account_screens.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the registration screen exists, say so. Close ends with IDOK, which
// the login screen reads as "nothing changed".
INT_PTR RunRegisterScreen(CWnd* parent) {
  ShowMessageBox(parent, u"Register", u"Registration is not available in this version yet.",
                 MESSAGE_BOX_INFO, IDR_MENU_CLOSE);
  return IDOK;
}
