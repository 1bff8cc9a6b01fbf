// libFuzzer target: a gateway's contact reply read by the contact screens
// (ContactFromReply) from arbitrary bytes. Whatever the input, a contact it
// accepts has a positive id, a group id of 0 or more and only names that can
// be kept safely (no control character, within the buffer).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "contacts/contact_checks.h"
#include "contacts/contact_reply.h"
#include "net/packet.h"
#include "received_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPacket packet;
  if (!ParseReceivedPacket(data, size, &packet)) return 0;
  CContact contact;
  if (!ContactFromReply(packet, &contact)) return 0;
  if (contact.m_id <= 0 || contact.m_groupId < 0) std::abort();
  for (const CString* text : {&contact.m_displayName, &contact.m_mobileNumber, &contact.m_userName, &contact.m_msnId,
                              &contact.m_yahooId, &contact.m_aimId, &contact.m_gtalkId}) {
    if (!text->IsEmpty() && !contact_checks::IsReceivedName(*text)) std::abort();
  }
  if (!contact.m_groupName.IsEmpty()) std::abort();
  return 0;
}
