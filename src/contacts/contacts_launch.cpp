#include "contacts/contacts_launch.h"

#include "afx/cdialog.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the chat menu, the contact request screen and the page viewer
// exist, each seam offers the one thing a user cannot do without: a chat's
// menu offers to close the chat. The others say what arrived and do
// nothing more. The contact menu is contact_menu_launch.cpp.

INT_PTR RunChatMenu(CWnd* parent, int /*tabKind*/, const CString& chatName, ContactMenuResult* result) {
  CString text;
  text.Format(u"Close the chat with %s?", static_cast<LPCTSTR>(chatName));
  if (!AskConfirmation(parent, IDR_MENU_NO_OK, u"Menu", text)) return IDCANCEL;
  if (result) *result = ContactMenuResult{u"Close Chat", CString(), -1};
  return IDOK;
}

INT_PTR RunContactRequest(CWnd* parent, const CString& requester, const CString& /*profileAddress*/) {
  CString text;
  text.Format(u"%s has added you to his/her contact list.", static_cast<LPCTSTR>(requester));
  return ShowInfoBox(parent, IDR_MENU_CLOSE, u"Contact Request", text);
}

INT_PTR RunPageViewer(CWnd* /*parent*/, const CString& /*address*/) { return IDCANCEL; }
