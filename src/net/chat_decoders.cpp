/*
 * Turns each chat packet into a plain record, or into a refusal that gives the reason. Every
 * decoder compares the packet type first, because the same field number means something else in
 * another type. The functions share no state, so they can be called in any order.
 */
#include "net/chat_decoders.h"

#include "net/field_readers.h"
#include "net/packet.h"
#include "net/packet_types.h"

using namespace fields;

Decoded<ChatMessageRecord> DecodeMessage(const CPacket& packet) {
  if (packet.GetType() != PKT_MESSAGE) return DecodeRefusal::kWrongType;
  // Each pair is a field number and its width in bytes; an absent field passes, one of another
  // width ends the decoding.
  if (const auto refused =
          CheckFields(packet, {IfPresent(1, 1), IfPresent(3, 1), IfPresent(5, 4), IfPresent(6, 2), IfPresent(9, 1)})) {
    return *refused;
  }
  ChatMessageRecord record;
  record.channel = Byte(packet, 1);
  record.sender = Text(packet, 2);
  record.chatKind = Byte(packet, 3);
  record.peer = Text(packet, 4);
  // An absent number would read as 0, which could be taken for a sent id, so presence is tested
  // first.
  record.groupId = Present(packet, 5) ? Int(packet, 5) : -1;
  record.messageKind = Short(packet, 6);
  record.text = Text(packet, 8);
  record.infoFlag = Byte(packet, 9);
  record.emoticonKeys = Text(packet, 11);
  return record;
}

Decoded<GroupChatOpenedRecord> DecodeGroupChatOpened(const CPacket& packet) {
  if (packet.GetType() != PKT_GROUP_CHAT_OPENED) return DecodeRefusal::kWrongType;
  GroupChatOpenedRecord record;
  record.groupChatId = Text(packet, 1);
  record.peer = Text(packet, 2);
  if (record.groupChatId.IsEmpty()) return Refused(DecodeRefusal::kMissing, 1);
  if (HasControl(record.groupChatId)) return Refused(DecodeRefusal::kControlCharacter, 1);
  if (HasControl(record.peer)) return Refused(DecodeRefusal::kControlCharacter, 2);
  return record;
}

Decoded<RoomRow> DecodeRoomRow(const CPacket& packet) {
  if (packet.GetType() != PKT_ROOM) return DecodeRefusal::kWrongType;
  const CString name = Text(packet, 1);
  if (name.IsEmpty()) return Refused(DecodeRefusal::kMissing, 1);
  if (name.GetLength() > decoders::kMaxRoomName) return Refused(DecodeRefusal::kTooLong, 1, decoders::kMaxRoomName);
  // Checked before reading, since a missing count would otherwise pass as 0.
  if (const auto refused = CheckFields(packet, {Required(3, 4), Required(4, 4)})) return *refused;
  const int capacity = Int(packet, 3);
  const int users = Int(packet, 4);
  if (capacity < 0) return Refused(DecodeRefusal::kOutOfRange, 3, 0);
  if (users < 0) return Refused(DecodeRefusal::kOutOfRange, 4, 0);
  RoomRow row;
  row.name = name;
  // Users come first although their field is the later one: field 3 = 20 and field 4 = 5 give
  // "(5/20)".
  row.occupancy.Format(u"(%d/%d)", users, capacity);
  return row;
}

Decoded<int> DecodeRoomPages(const CPacket& packet) {
  if (packet.GetType() != PKT_ROOM_PAGES) return DecodeRefusal::kWrongType;
  if (const auto refused = CheckFields(packet, {Required(1, 1)})) return *refused;
  return static_cast<int>(Byte(packet, 1));
}

Decoded<CString> DecodeNameList(const CPacket& packet) {
  const short type = packet.GetType();
  if (type != PKT_ROOM_USERS && type != PKT_GROUP_CHAT_USERS && type != PKT_BLOCK_LIST) {
    return DecodeRefusal::kWrongType;
  }
  // Without field 2 the result is an empty list, not a refusal.
  return Text(packet, 2);
}

Decoded<EmoticonReply> DecodeEmoticon(const CPacket& packet) {
  if (packet.GetType() != PKT_EMOTICON) return DecodeRefusal::kWrongType;
  EmoticonReply record;
  record.mainCode = Text(packet, 1);
  record.aliasCodes = Text(packet, 2);
  record.name = Text(packet, 3);
  // The bytes are copied, so the record does not depend on the packet's lifetime; without picture
  // data the vector stays empty and decoding still succeeds.
  if (const CPacketField* gif = packet.FindField(4); gif && gif->GetData()) {
    record.gif.assign(gif->GetData(), gif->GetData() + gif->GetLength());
  }
  return record;
}
