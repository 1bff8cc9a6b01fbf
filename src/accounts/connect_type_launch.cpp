#include "accounts/account_screens.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the connection-type wizard exists, say so; IDOK changes nothing.
INT_PTR RunConnectTypeScreen(CWnd* parent) {
  ShowMessageBox(parent, u"Connection Type",
                 u"Choosing the connection type is not available in this version yet.", MESSAGE_BOX_INFO,
                 IDR_MENU_CLOSE);
  return IDOK;
}
