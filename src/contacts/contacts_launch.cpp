#include "contacts/contacts_launch.h"

#include "afx/cdialog.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the menus, the contact request screen and the page viewer exist,
// each seam offers the one thing a user cannot do without: the contact
// menu offers to log out. (A chat's menu is the chat menu itself:
// messaging/chat_menu_launch.cpp.) The others say
// what arrived and do nothing more.

INT_PTR RunContactMenu(CWnd* parent, int /*mode*/, const CString& /*startCommand*/, ContactMenuResult* result) {
  if (!AskConfirmation(parent, IDR_MENU_NO_OK, u"Menu", u"Log out and exit?")) return IDCANCEL;
  if (result) *result = ContactMenuResult{u"Exit", CString()};
  return IDOK;
}

INT_PTR RunContactRequest(CWnd* parent, const CString& requester, const CString& /*profileAddress*/) {
  CString text;
  text.Format(u"%s has added you to his/her contact list.", static_cast<LPCTSTR>(requester));
  return ShowInfoBox(parent, IDR_MENU_CLOSE, u"Contact Request", text);
}

INT_PTR RunPageViewer(CWnd* /*parent*/, const CString& /*address*/) { return IDCANCEL; }
