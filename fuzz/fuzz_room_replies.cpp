// libFuzzer target: the room replies the gateway sends (room rows, page
// counts, participant lists) decoded from arbitrary bytes parsed as a packet.
// Nothing is read past the input, a count is one byte, and a participant
// list keeps to its bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "messaging/room_replies.h"
#include "net/chat_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "received_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPacket packet;
  if (!ParseReceivedPacket(data, size, &packet)) return 0;

  packet.SetType(PKT_ROOM);
  if (const Decoded<RoomRow> row = DecodeRoomRow(packet)) {
    if (row->name.IsEmpty() || row->name.GetLength() > room_replies::kMaxName) std::abort();
  }
  packet.SetType(PKT_ROOM_PAGES);
  if (const Decoded<int> pages = DecodeRoomPages(packet)) {
    if (*pages < 0 || *pages > 255) std::abort();
  }
  packet.SetType(PKT_ROOM_USERS);
  const CString field = *DecodeNameList(packet);
  const std::vector<CString> names = room_replies::SplitParticipants(field);
  if (names.size() > room_replies::kMaxNames) std::abort();
  for (const CString& name : names) {
    if (name.IsEmpty() || name.GetLength() > room_replies::kMaxName || name.Find(u';') >= 0) std::abort();
  }
  return 0;
}
