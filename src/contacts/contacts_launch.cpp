#include "contacts/contacts_launch.h"

#include "afx/cdialog.h"
#include "contacts/contact_dialogs.h"
#include "pages/page_screens.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// The screens the contact list opens itself. A chat's menu is the chat menu
// (messaging/chat_menu_launch.cpp); the contact menu is
// contact_menu_launch.cpp.

INT_PTR RunContactRequest(CWnd* parent, const CString& requester, const CString& profileAddress) {
  return OpenContactRequest(parent, requester, profileAddress);
}

INT_PTR RunPageViewer(CWnd* parent, const CString& address) { return OpenPageViewer(parent, address); }
