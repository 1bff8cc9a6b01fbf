#include "accounts/account_screens.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the activation screen exists, tell the user the account still waits
// for its code and go on; the login sequence does not look at the end code.
INT_PTR RunActivationScreen(CWnd* parent) {
  return ShowMessageBox(parent, u"Authenticate Account",
                        u"Your account is not activated yet. Activation is not available in this version yet.",
                        MESSAGE_BOX_INFO, IDR_MENU_CONTINUE);
}
