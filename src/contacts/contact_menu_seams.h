#pragma once

// The screens the contact menu opens that live in other folders, one
// function each. Each runs its screen modally over `parent` and returns the
// screen's own end code; the comment of each says which code means that
// something was done (the menu then ends) and which that the user went back
// (the menu stays open). Inviting a friend is `OpenInviteFriend` of
// contact_dialogs.h (IDOK: the invitation was sent).

#include "afx/cstring.h"
#include "contacts/contact_dialogs.h"
#include "core/message.h"  // IDOK, IDCANCEL
#include "core/win_types.h"

class CContact;
class CWnd;

// The chat-room list. IDOK: an action of the list finished; anything else:
// the user left the list with Back.
INT_PTR OpenChatRoomList(CWnd* parent);

// The add-contact chooser. IDCANCEL: a contact was added (the session's
// added-contact note says which); IDOK: the user went back.
INT_PTR OpenAddContactChooser(CWnd* parent);

// The details of a contact (its names, identities, mobile number and ids).
// IDCANCEL: the details were updated in the contact store; IDOK: back.
INT_PTR OpenContactDetails(CWnd* parent, const CContact& contact);

// The IM gateway chooser (sign in, sign out, set up the four gateways).
// IDOK: an action finished.
INT_PTR OpenImGatewayChooser(CWnd* parent);

// A VoIP call to `destination` (may be empty). IDOK: the call was placed.
INT_PTR OpenVoipCall(CWnd* parent, const CString& destination);

// The call-back form, its number preset to `destination` (may be empty).
// IDOK: the call-back was requested.
INT_PTR OpenCallBackForm(CWnd* parent, const CString& destination);

// The SMS form, its number preset to `number` (may be empty). IDOK: the
// message was sent.
INT_PTR OpenSmsForm(CWnd* parent, const CString& number);
