#pragma once

// The contact a gateway reply (PKT_CONTACT) describes, read and checked
// before it reaches the contact store: the add-contact screens, the contact
// request and the contact details share it.

#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "store/contact.h"

class CPacket;
class CWnd;

// Fills `out` from the reply (DecodeContact; no group name). False, with
// `out` untouched, when the decoder refused it (the reason goes to the debug
// log): ids that cannot name a contact, or a name that could not be kept
// safely. What the gateway confirmed is otherwise taken as sent.
bool ContactFromReply(const CPacket& reply, CContact* out);

// An added contact: into the main dialog's store, and recorded as the last
// added one (name, id and group id of the reply; the contact list screen
// adds its node when it is shown again). False when the reply was refused.
bool StoreAddedContact(const CPacket& reply);

// ---- What an add request's reply does to the screen that sent it ----

enum class AddReplyOutcome {
  kStay,   // an error (shown) or nothing of use: the screen stays
  kAdded,  // the contact was added: the screen closes
};

// The packet types that answer a PKT_ADD_CONTACT.
bool IsAddContactReply(short type);

// The reply to a PKT_ADD_CONTACT of `screen`, taken from the queue as
// `rows` (its own replies only): PKT_ERROR shows the gateway's text under
// "Error"; PKT_OK means added; PKT_CONTACT is stored (StoreAddedContact)
// and means added, unless it fails its checks, which is shown as an error.
AddReplyOutcome AnswerAddContact(CWnd* screen, short type, const std::vector<CPacket>& rows);

// The error box of the contact screens: "Error" with the Back soft key.
void ShowContactError(CWnd* screen, const CString& text);
