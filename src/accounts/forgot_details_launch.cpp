#include "accounts/account_screens.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the forgotten-details screen exists, say so; IDOK changes nothing.
INT_PTR RunForgotDetailsScreen(CWnd* parent) {
  ShowMessageBox(parent, u"Forgot Details", u"Sending forgotten details is not available in this version yet.",
                 MESSAGE_BOX_INFO, IDR_MENU_CLOSE);
  return IDOK;
}
