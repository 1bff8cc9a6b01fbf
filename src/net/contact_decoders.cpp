/*
 * Decodes contact list packets into records and hands group, contact and presence records on in
 * the form the contact store takes. A decoder tests the type, then the width of the numbers it
 * reads, then ranges and texts, and the first failure is returned as the refusal. The conversion
 * methods check nothing again, so they rely on records that came through a decoder.
 */
#include "net/contact_decoders.h"

#include "net/field_readers.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "store/contact_store.h"

using namespace fields;

namespace {

// A presence packet's byte for a network: field 1 + the network code.
short PresenceField(int network) { return static_cast<short>(1 + network); }

}  // namespace

// A header is a contact with id 0. Decoded contacts have ids from 1 up, so the two cannot be
// confused.
CContact GroupRecord::ToHeader() const {
  CContact header;
  header.Construct(0, groupId, CString(), CString(), CString(), 0, CString(), CString(), CString(), CString(), 0, 0, 0,
                   0, name);
  return header;
}

CContact ContactRecord::ToContact() const {
  CContact contact;
  // The arguments go by position and many share a type, so a swap would still compile. Yahoo!
  // comes before AIM here, for identities and presences alike, while the packet numbers AIM first.
  contact.Construct(id, groupId, displayName, mobileNumber, userName, presence, msnId, yahooId, aimId, gtalkId,
                    msnPresence, yahooPresence, aimPresence, gtalkPresence, CString());
  return contact;
}

void ContactRecord::UpdateIdentitiesIn(CContactStore& store) const {
  // The order differs from Construct: user name before mobile number, and Google Talk before AIM.
  // The group id and presences are not passed on.
  store.UpdateIdentities(id, displayName, userName, mobileNumber, msnId, yahooId, gtalkId, aimId);
}

bool PresenceRecord::ApplyTo(CContactStore& store) const {
  return store.UpdatePresence(contactId, own, msn, yahoo, aim, gtalk) != 0;
}

Decoded<GroupRecord> DecodeGroup(const CPacket& packet) {
  if (packet.GetType() != PKT_GROUP) return DecodeRefusal::kWrongType;
  // The id must be present, because an absent one would read as 0, which is a valid group id.
  if (const auto refused = CheckFields(packet, {Required(1, 4)})) return *refused;
  GroupRecord record;
  record.groupId = Int(packet, 1);
  record.name = Text(packet, 2);
  if (record.groupId < 0) return Refused(DecodeRefusal::kOutOfRange, 1, 0);
  if (record.name.IsEmpty()) return Refused(DecodeRefusal::kMissing, 2);
  if (const auto refused = CheckNames({{2, record.name}}, decoders::kMaxReceivedName)) return *refused;
  return record;
}

Decoded<ContactRecord> DecodeContact(const CPacket& packet) {
  if (packet.GetType() != PKT_CONTACT) return DecodeRefusal::kWrongType;
  // Only the two ids are required. A contact without an MSN identity, for example, may come
  // without field 15, and its presence is then 0.
  if (const auto refused = CheckFields(packet, {Required(1, 4), Required(2, 4), IfPresent(13, 1), IfPresent(15, 1),
                                                IfPresent(17, 1), IfPresent(19, 1), IfPresent(23, 1)})) {
    return *refused;
  }
  ContactRecord record;
  record.id = Int(packet, 1);
  record.groupId = Int(packet, 2);
  // The last argument is the lowest value accepted: 1 for a contact, since 0 marks a group header,
  // but 0 for a group.
  if (record.id <= 0) return Refused(DecodeRefusal::kOutOfRange, 1, 1);
  if (record.groupId < 0) return Refused(DecodeRefusal::kOutOfRange, 2, 0);
  record.displayName = Text(packet, 3);
  record.mobileNumber = Text(packet, 8);
  record.userName = Text(packet, 12);
  record.presence = Byte(packet, 13);
  record.msnId = Text(packet, 14);
  record.msnPresence = Byte(packet, 15);
  record.aimId = Text(packet, 16);
  record.aimPresence = Byte(packet, 17);
  record.yahooId = Text(packet, 18);
  record.yahooPresence = Byte(packet, 19);
  record.gtalkId = Text(packet, 22);
  record.gtalkPresence = Byte(packet, 23);
  // Each text is paired with its field number so that a refusal can tell which field failed. Empty
  // identities are normal here, so none is tested for being missing.
  if (const auto refused = CheckNames({{3, record.displayName},
                                       {8, record.mobileNumber},
                                       {12, record.userName},
                                       {14, record.msnId},
                                       {16, record.aimId},
                                       {18, record.yahooId},
                                       {22, record.gtalkId}},
                                      decoders::kMaxReceivedName)) {
    return *refused;
  }
  return record;
}

Decoded<PresenceRecord> DecodePresence(const CPacket& packet) {
  if (packet.GetType() != PKT_PRESENCE) return DecodeRefusal::kWrongType;
  // Field 1 holds the contact id, so the network bytes start at field 2. Google Talk's code 6
  // gives field 7.
  if (const auto refused =
          CheckFields(packet, {Required(1, 4), IfPresent(PresenceField(NET_OWN), 1),
                               IfPresent(PresenceField(NET_MSN), 1), IfPresent(PresenceField(NET_AIM), 1),
                               IfPresent(PresenceField(NET_YAHOO), 1), IfPresent(PresenceField(NET_GTALK), 1)})) {
    return *refused;
  }
  PresenceRecord record;
  record.contactId = Int(packet, 1);
  if (record.contactId <= 0) return Refused(DecodeRefusal::kOutOfRange, 1, 1);
  // An absent byte and a sent 0 both end up as 0, which means unchanged, so a packet may carry
  // just the networks that changed.
  record.own = Byte(packet, PresenceField(NET_OWN));
  record.msn = Byte(packet, PresenceField(NET_MSN));
  record.aim = Byte(packet, PresenceField(NET_AIM));
  record.yahoo = Byte(packet, PresenceField(NET_YAHOO));
  record.gtalk = Byte(packet, PresenceField(NET_GTALK));
  return record;
}

Decoded<ContactRequestRecord> DecodeContactRequest(const CPacket& packet) {
  if (packet.GetType() != PKT_CONTACT_REQUEST) return DecodeRefusal::kWrongType;
  ContactRequestRecord record;
  record.requester = Text(packet, 1);
  record.profileUrl = Text(packet, 2);
  if (record.requester.IsEmpty()) return Refused(DecodeRefusal::kMissing, 1);
  if (const auto refused = CheckNames({{1, record.requester}}, decoders::kMaxReceivedName)) return *refused;
  // The address has its own, larger limit, and unlike the requester it may be empty.
  if (const auto refused = CheckNames({{2, record.profileUrl}}, decoders::kMaxReceivedAddress)) return *refused;
  return record;
}

Decoded<FileReceivedRecord> DecodeFileReceived(const CPacket& packet) {
  if (packet.GetType() != PKT_FILE_RECEIVED) return DecodeRefusal::kWrongType;
  FileReceivedRecord record;
  record.prompt = Text(packet, 4);
  record.address = Text(packet, 5);
  // An absent address is not refused: the record then carries an empty one.
  if (const auto refused = CheckNames({{5, record.address}}, decoders::kMaxReceivedAddress)) return *refused;
  return record;
}
