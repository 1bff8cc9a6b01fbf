#include "contacts/contacts_launch.h"

#include "afx/cdialog.h"
#include "contacts/contact_dialogs.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the chat menu and the page viewer exist, each seam offers the one
// thing a user cannot do without: a chat's menu offers to close the chat;
// the page viewer seam does nothing. The contact menu is
// contact_menu_launch.cpp.

INT_PTR RunChatMenu(CWnd* parent, int /*tabKind*/, const CString& chatName, ContactMenuResult* result) {
  CString text;
  text.Format(u"Close the chat with %s?", static_cast<LPCTSTR>(chatName));
  if (!AskConfirmation(parent, IDR_MENU_NO_OK, u"Menu", text)) return IDCANCEL;
  if (result) *result = ContactMenuResult{u"Close Chat", CString(), -1};
  return IDOK;
}

INT_PTR RunContactRequest(CWnd* parent, const CString& requester, const CString& profileAddress) {
  return OpenContactRequest(parent, requester, profileAddress);
}

INT_PTR RunPageViewer(CWnd* /*parent*/, const CString& /*address*/) { return IDCANCEL; }
