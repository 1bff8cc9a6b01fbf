#pragma once

// Where the contact dialogs are opened from: the contact menus, the chat
// menus and the contact list's queue of contact requests call these, one
// function per screen.

#include "afx/cstring.h"
#include "core/win_types.h"

class CWnd;

// "Add Contact", the chooser by kind. IDCANCEL: a contact was added (the
// last added contact is recorded in the main dialog); IDOK: Back.
INT_PTR OpenAddContact(CWnd* parent);
// "Add zintu contact", optionally with a user name filled in. IDCANCEL: added.
INT_PTR OpenAddZintuContact(CWnd* parent, const CString& presetUserName);
// "Add Mobile Number Contact". IDCANCEL: added.
INT_PTR OpenAddMobileContact(CWnd* parent);
// "Contact Request" for one requester. IDOK: answered; IDCANCEL: left for
// later, or refused unseen because the requester's name is not a user name.
INT_PTR OpenContactRequest(CWnd* parent, const CString& requester, const CString& profileUrl);
// "Contact Details" of a contact of the store. IDCANCEL: updated; IDOK:
// Back, or no such contact.
INT_PTR OpenContactDetails(CWnd* parent, int contactId);
// "Invite Friend". IDOK: the invitation was sent.
INT_PTR OpenInviteFriend(CWnd* parent);
