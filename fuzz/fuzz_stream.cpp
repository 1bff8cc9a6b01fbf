// libFuzzer target: the receive-side stream cutter. The input is split into
// chunks (sizes taken from the input itself) and fed in; whatever the
// chunking, the bytes kept never pass the limit and the same packets come
// out as when the whole input is fed at once. Fed at once, the cutter gives
// what the packet parser reads from the input one packet after the other,
// and fails where the parser finds a packet malformed or over the limit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/packet.h"
#include "net/packet_stream.h"

namespace {

struct Outcome {
  std::vector<std::vector<BYTE>> packets;
  bool failed = false;
};

Outcome Feed(const std::uint8_t* data, std::size_t size, const std::uint8_t* cuts, std::size_t cutCount,
             std::size_t limit) {
  CPacketStream stream(limit);
  Outcome out;
  std::size_t pos = 0;
  std::size_t c = 0;
  while (pos < size && !out.failed) {
    std::size_t n = cutCount ? static_cast<std::size_t>(cuts[c++ % cutCount]) + 1 : size;
    if (n > size - pos) n = size - pos;
    stream.Append(data + pos, n);
    pos += n;
    for (;;) {
      CPacket p;
      const auto r = stream.Next(p);
      if (stream.Buffered() > limit + n) std::abort();
      if (r == CPacketStream::Result::kPacket) {
        std::vector<BYTE> wire(p.GetTotalSize());
        p.Serialize(wire.data(), wire.size());
        out.packets.push_back(std::move(wire));
        continue;
      }
      if (r != CPacketStream::Result::kNeedMore) out.failed = true;
      break;
    }
  }
  return out;
}

// The payload length a whole header declares (a length with its top bit
// set counts as none).
std::int64_t DeclaredPayload(const std::uint8_t* header) {
  const std::uint32_t length =
      (std::uint32_t{header[5]} << 24) | (std::uint32_t{header[6]} << 16) | (std::uint32_t{header[7]} << 8) | header[8];
  return static_cast<std::int32_t>(length);
}

// The packets ParseEx reads from the input one after the other, under the
// same limit: a packet whose bytes (or whose next missing piece, or the
// payload its header declares) end past the limit fails, and so does a
// malformed one.
Outcome ParseInTurn(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  Outcome out;
  std::size_t pos = 0;
  while (pos < size) {
    CPacket p;
    std::size_t used = 0;
    const std::size_t view = std::min(size - pos, limit + 1);
    const ParseResult r = p.ParseEx(data + pos, data + pos + view, &used);
    if (r == ParseResult::kMalformed || used > limit) {
      out.failed = true;
      break;
    }
    if (r == ParseResult::kIncomplete) {
      if (view >= kPacketHeaderSize &&
          static_cast<std::int64_t>(kPacketHeaderSize) + DeclaredPayload(data + pos) > static_cast<std::int64_t>(limit))
        out.failed = true;
      break;
    }
    std::vector<BYTE> wire(p.GetTotalSize());
    p.Serialize(wire.data(), wire.size());
    out.packets.push_back(std::move(wire));
    pos += used;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: how many chunk sizes follow; then the sizes; then the stream.
  const std::size_t cutCount = data[0] % 16;
  if (size < 1 + cutCount) return 0;
  const std::uint8_t* cuts = data + 1;
  const std::uint8_t* stream = data + 1 + cutCount;
  const std::size_t streamSize = size - 1 - cutCount;
  const std::size_t limit = 4096;  // small, so the fuzzer reaches the bound

  const Outcome chunked = Feed(stream, streamSize, cuts, cutCount, limit);
  const Outcome whole = Feed(stream, streamSize, nullptr, 0, limit);
  // Packets that come out before any failure are the same whatever the
  // chunking (a failure drops what was buffered, which depends on chunking).
  if (!chunked.failed && !whole.failed && chunked.packets != whole.packets) std::abort();
  const Outcome parsed = ParseInTurn(stream, streamSize, limit);
  if (whole.failed != parsed.failed || whole.packets != parsed.packets) std::abort();
  return 0;
}
