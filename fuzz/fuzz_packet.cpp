// libFuzzer target: CPacket::Parse on arbitrary bytes. Every outcome must be
// consistent: a complete packet
// re-serializes to a wire form that parses back to itself, and nothing is
// read past the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copy into an exact-size block so ASan sees any read past the end.
  std::vector<BYTE> bytes(data, data + size);
  const BYTE* first = bytes.empty() ? nullptr : bytes.data();
  CPacket packet;
  std::size_t used = 0;
  const ParseResult r = packet.ParseEx(first, first ? first + size : nullptr, &used);
  switch (r) {
    case ParseResult::kComplete: {
      if (used > size || used < kPacketHeaderSize) std::abort();
      // Read every field through every getter.
      for (const auto& [number, field] : packet.GetFields()) {
        (void)field.GetByte();
        (void)field.GetShort();
        (void)field.GetInt();
        (void)field.GetLong();
        (void)field.GetString();
        (void)field.GetStringAlloc();
      }
      std::vector<BYTE> out(packet.GetTotalSize());
      if (!packet.Serialize(out.data(), out.size())) std::abort();
      // The wire form it gives parses back to the same wire form.
      CPacket again;
      std::size_t usedAgain = 0;
      if (again.ParseEx(out.data(), out.data() + out.size(), &usedAgain) != ParseResult::kComplete) std::abort();
      if (usedAgain != out.size()) std::abort();
      std::vector<BYTE> out2(again.GetTotalSize());
      if (!again.Serialize(out2.data(), out2.size()) || out2 != out) std::abort();
      break;
    }
    case ParseResult::kIncomplete:
      if (used <= size) std::abort();
      break;
    case ParseResult::kMalformed:
      if (used > size) std::abort();
      break;
  }
  return 0;
}
