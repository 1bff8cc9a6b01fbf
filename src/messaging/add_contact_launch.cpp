#include "contacts/contact_dialogs.h"
#include "messaging/chat_menu_launch.h"

// The own-network add-contact screen, preset to the user's name.
INT_PTR RunAddContactFor(CWnd* parent, const CString& userName) { return OpenAddZintuContact(parent, userName); }
