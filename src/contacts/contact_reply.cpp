#include "contacts/contact_reply.h"

#include "afx/cwnd.h"
#include "contacts/contact_checks.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/form_screen.h"
#include "ui/message_box.h"

namespace {

CString Text(const CPacket& p, short n) { return p.GetField(n).GetString(); }
int Int(const CPacket& p, short n) { return p.GetField(n).GetInt(); }
int Byte(const CPacket& p, short n) { return p.GetField(n).GetByte(); }

bool EmptyOrUserName(const CString& text) { return text.IsEmpty() || contact_checks::IsUserName(text); }

}  // namespace

bool ContactFromReply(const CPacket& reply, CContact* out) {
  using namespace contact_checks;
  const int id = Int(reply, 1);
  const int groupId = Int(reply, 2);
  if (id <= 0 || groupId < 0) return false;
  const CString displayName = Text(reply, 3);
  const CString mobile = Text(reply, 8);
  if (!IsDisplayName(displayName) || (!mobile.IsEmpty() && !IsMobileNumber(mobile))) return false;
  for (short field : {12, 14, 16, 18, 22}) {
    if (!EmptyOrUserName(Text(reply, field))) return false;
  }
  CContact contact;
  contact.Construct(id, groupId, displayName, mobile, Text(reply, 12), Byte(reply, 13), Text(reply, 14),
                    Text(reply, 18), Text(reply, 16), Text(reply, 22), Byte(reply, 15), Byte(reply, 19),
                    Byte(reply, 17), Byte(reply, 23), CString());
  if (out) *out = contact;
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
      if (!rows.empty()) ShowContactError(screen, rows.front().GetField(2).GetString());
      return AddReplyOutcome::kStay;
    case PKT_OK:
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

AddReplyOutcome TakeAddContactReply(CWnd* screen, CFormScreen& form, WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  const short type = static_cast<short>(wParam);
  if (!transport || (type != PKT_ERROR && type != PKT_OK && type != PKT_CONTACT)) return AddReplyOutcome::kStay;
  std::vector<CPacket> rows;
  if (!form.Request().TakeReplies(*transport, screen->m_hWnd, wParam, lParam, rows)) return AddReplyOutcome::kStay;
  form.Request().Clear();
  form.CloseProgress();
  return AnswerAddContact(screen, type, rows);
}
