#include "messaging/chat_menu_launch.h"

#include "core/message.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the add-contact screen exists, the user hears that it is not there.
INT_PTR RunAddContactFor(CWnd* parent, const CString& /*userName*/) {
  ShowInfoBox(parent, IDR_MENU_BACK, u"Add to Contact List", u"Adding contacts is not available yet.");
  return IDCANCEL;
}
