#include "messaging/room_replies.h"

#include "net/packet.h"

namespace room_replies {

namespace {

// A received number field is exactly its width; anything else is not one.
std::optional<int> ReadInt(const CPacket& packet, short number) {
  const CPacketField field = packet.GetField(number);
  if (field.GetLength() != 4) return std::nullopt;
  return field.GetInt();
}

}  // namespace

std::optional<RoomRow> ReadRoomRow(const CPacket& row) {
  const CString name = row.GetField(1).GetString();
  if (name.IsEmpty() || name.GetLength() > kMaxName) return std::nullopt;
  const auto capacity = ReadInt(row, 3);
  const auto users = ReadInt(row, 4);
  if (!capacity || !users || *capacity < 0 || *users < 0) return std::nullopt;
  RoomRow out;
  out.name = name;
  out.occupancy.Format(u"(%d/%d)", *users, *capacity);
  return out;
}

std::optional<int> ReadPageCount(const CPacket& reply) {
  const CPacketField field = reply.GetField(1);
  if (field.GetLength() != 1) return std::nullopt;
  return static_cast<int>(field.GetByte());
}

std::vector<CString> SplitParticipants(const CString& field) {
  std::vector<CString> names;
  const int length = field.GetLength();
  int start = 0;
  while (start < length && names.size() < kMaxNames) {
    const int end = field.Find(u';', start);
    if (end < 0 || end == start) break;  // no closing ';', or an empty name
    if (end - start <= kMaxName) names.push_back(field.Mid(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace room_replies
