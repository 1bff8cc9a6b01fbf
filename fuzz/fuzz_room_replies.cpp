// libFuzzer target: the room replies the gateway sends (room rows, page
// counts, participant lists) read from arbitrary bytes parsed as a packet.
// Nothing is read past the input, a count is one byte, and a participant
// list keeps to its bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "messaging/room_replies.h"
#include "net/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  const BYTE* first = bytes.empty() ? nullptr : bytes.data();
  CPacket packet;
  std::size_t used = 0;
  if (packet.ParseEx(first, first ? first + size : nullptr, &used) != ParseResult::kComplete) return 0;

  if (auto row = room_replies::ReadRoomRow(packet)) {
    if (row->name.IsEmpty() || row->name.GetLength() > room_replies::kMaxName) std::abort();
  }
  if (auto pages = room_replies::ReadPageCount(packet)) {
    if (*pages < 0 || *pages > 255) std::abort();
  }
  const CString field = packet.GetField(2).GetString();
  const std::vector<CString> names = room_replies::SplitParticipants(field);
  if (names.size() > room_replies::kMaxNames) std::abort();
  for (const CString& name : names) {
    if (name.IsEmpty() || name.GetLength() > room_replies::kMaxName || name.Find(u';') >= 0) std::abort();
  }
  return 0;
}
