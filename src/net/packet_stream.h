#pragma once

// Cuts a received byte stream into whole packets. Bytes may arrive in any
// chunking: a packet split anywhere is kept and completed by later bytes,
// several packets in one chunk come out one after the other, and "need more
// data" is the normal answer between them.
//
// Bounds: a packet larger than the limit (by default the transport's send
// buffer, 153600 bytes) is refused as soon as its declared lengths show it,
// before anything is allocated for it, and the bytes kept between chunks
// never exceed the limit.
//
// Use: Append() each chunk, then call Next() until it says kNeedMore. After
// kMalformed or kTooLarge everything buffered has been dropped.

#include <cstddef>
#include <vector>

#include "core/win_types.h"
#include "net/packet.h"

inline constexpr std::size_t kMaxPacketSize = 153600;

class CPacketStream {
 public:
  enum class Result {
    kPacket,     // `out` holds the next whole packet
    kNeedMore,   // no whole packet buffered; the partial one is kept
    kMalformed,  // not a packet (wrong marker): buffered bytes dropped
    kTooLarge,   // a packet over the limit: buffered bytes dropped
  };

  explicit CPacketStream(std::size_t limit = kMaxPacketSize);

  // Adds received bytes. Never fails; bounds are enforced by Next().
  void Append(const BYTE* data, std::size_t length);
  Result Next(CPacket& out);

  // Drops everything buffered (a new connection starts clean).
  void Reset();
  // Bytes buffered and not yet handed out as packets.
  std::size_t Buffered() const { return m_buffer.size() - m_start; }
  std::size_t Limit() const { return m_limit; }

 private:
  void Compact();

  std::size_t m_limit;
  std::vector<BYTE> m_buffer;
  std::size_t m_start = 0;   // first unconsumed byte in m_buffer
  std::size_t m_needed = 0;  // bytes the partial packet needs at least
};
