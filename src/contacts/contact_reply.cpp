/*
 * Turns a gateway reply into a stored contact and tells an add screen whether to close.
 * AnswerAddContact sorts the reply by type and hands a contact packet to StoreAddedContact, which
 * reads it through ContactFromReply before it touches the session. A refused packet thus leaves
 * both the store and the added-contact note as they were.
 */
#include "contacts/contact_reply.h"

#include "afx/cwnd.h"
#include "contacts/contact_checks.h"
#include "net/contact_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/form_screen.h"
#include "ui/message_box.h"

bool ContactFromReply(const CPacket& reply, CContact* out) {
  const Decoded<ContactRecord> record = DecodeContact(reply);
  if (!record) {
    LogRefusal(reply.GetType(), record.Refusal());
    return false;
  }
  // `out` may be null, which makes the call a mere check.
  if (out) *out = record->ToContact();
  return true;
}

bool StoreAddedContact(const CPacket& reply) {
  CSession* session = GetSession();
  CContact contact;
  if (!session || !ContactFromReply(reply, &contact)) return false;
  session->Contacts().Insert(contact);
  session->NoteAddedContact(AddedContact{contact.ShownName(), contact.m_id, contact.m_groupId});
  return true;
}

void ShowContactError(CWnd* screen, const CString& text) {
  ShowMessageBox(screen, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

AddReplyOutcome AnswerAddContact(CWnd* screen, short type, const std::vector<CPacket>& rows) {
  switch (type) {
    case PKT_ERROR:
      // Without rows there is no text to show, so the screen stays with no box.
      if (!rows.empty()) ShowContactError(screen, ErrorText(rows.front()));
      return AddReplyOutcome::kStay;
    case PKT_OK:
      // Closes the screen without storing a contact or leaving an added-contact note.
      return AddReplyOutcome::kAdded;
    case PKT_CONTACT:
      if (rows.empty()) return AddReplyOutcome::kStay;
      if (!StoreAddedContact(rows.front())) {
        ShowContactError(screen, contact_checks::kBadReply);
        return AddReplyOutcome::kStay;
      }
      return AddReplyOutcome::kAdded;
    default:
      return AddReplyOutcome::kStay;
  }
}

bool IsAddContactReply(short type) { return type == PKT_ERROR || type == PKT_OK || type == PKT_CONTACT; }
