/*
 * Turns received packets into plain records, keeping no state between calls. Each Decode function
 * compares the packet type first, then passes its numeric fields, if it has any, through
 * CheckFields, and only then builds the record. The first check that fails ends the decode and its
 * refusal is returned in place of a record. The two plain text functions have no refusal to give,
 * so a wrong type reads as an empty string.
 */
#include "net/session_decoders.h"

#include "net/field_readers.h"
#include "net/packet.h"
#include "net/packet_types.h"

using namespace fields;

CString ErrorText(const CPacket& packet) { return packet.GetType() == PKT_ERROR ? Text(packet, 2) : CString(); }

CString ReplyText(const CPacket& packet) {
  const short type = packet.GetType();
  // Groups as (OK or HELP_TEXT) ? Text : empty, since ?: binds loosest.
  return type == PKT_OK || type == PKT_HELP_TEXT ? Text(packet, 1) : CString();
}

Decoded<AlertRecord> DecodeAlert(const CPacket& packet) {
  if (packet.GetType() != PKT_ALERT) return DecodeRefusal::kWrongType;
  // The pair is field 1 and the 2 bytes that Short reads below; keep width and reader in step.
  if (const auto refused = CheckFields(packet, {IfPresent(1, 2)})) return *refused;
  return AlertRecord{Short(packet, 1), Text(packet, 2)};
}

Decoded<ImStatusRecord> DecodeImStatus(const CPacket& packet) {
  if (packet.GetType() != PKT_IM_STATUS) return DecodeRefusal::kWrongType;
  if (const auto refused = CheckFields(packet, {IfPresent(1, 1), IfPresent(2, 1)})) return *refused;
  return ImStatusRecord{Byte(packet, 1), Byte(packet, 2), Text(packet, 3)};
}

Decoded<ServerMenuEntry> DecodeMenuEntry(const CPacket& packet) {
  if (packet.GetType() != PKT_MENU_ENTRY) return DecodeRefusal::kWrongType;
  if (const auto refused = CheckFields(packet, {IfPresent(1, 4), IfPresent(2, 4)})) return *refused;
  // Filled by position: swapping the two int members in the struct would still compile but
  // exchange their values.
  return ServerMenuEntry{Int(packet, 1), Int(packet, 2), Text(packet, 3), Text(packet, 4)};
}

Decoded<EmoticonListRecord> DecodeEmoticonList(const CPacket& packet) {
  if (packet.GetType() != PKT_EMOTICON_LIST) return DecodeRefusal::kWrongType;
  return EmoticonListRecord{Text(packet, 1), Text(packet, 2)};
}

Decoded<IncomingVoipCall> DecodeVoipOffer(const CPacket& packet) {
  if (packet.GetType() != PKT_VOIP_INCOMING) return DecodeRefusal::kWrongType;
  if (const auto refused = CheckFields(packet, {IfPresent(3, 4), IfPresent(5, 2)})) return *refused;
  IncomingVoipCall offer{Text(packet, 1), Text(packet, 2), Int(packet, 3), Text(packet, 4), Short(packet, 5)};
  // Tested on the built record, so a refusal here discards the whole offer; the number passed is
  // the packet field at fault.
  if (offer.caller.IsEmpty()) return Refused(DecodeRefusal::kMissing, 1);
  if (HasControl(offer.caller)) return Refused(DecodeRefusal::kControlCharacter, 1);
  if (HasControl(offer.sipServerAddress)) return Refused(DecodeRefusal::kControlCharacter, 4);
  return offer;
}

Decoded<ImAccountsRecord> DecodeImAccounts(const CPacket& packet) {
  if (packet.GetType() != PKT_IM_ACCOUNTS) return DecodeRefusal::kWrongType;
  if (const auto refused = CheckFields(packet, {IfPresent(6, 4)})) return *refused;
  ImAccountsRecord record;
  record.number = Int(packet, 6);
  record.text = Text(packet, 12);
  record.msnUser = Text(packet, 15);
  record.yahooUser = Text(packet, 18);
  record.aimUser = Text(packet, 21);
  record.gtalkUser = Text(packet, 24);
  return record;
}
