#pragma once

// Cuts a received byte stream into whole packets. Bytes may arrive in any
// chunking: a packet split anywhere is kept and completed by later bytes,
// several packets in one chunk come out one after the other, and "need more
// data" is the normal answer between them.
//
// The cutter reads a packet piece by piece as its bytes arrive (header,
// field head, field data) and never reads a piece twice. A field's data goes
// straight from the received bytes into the field: once its head is read,
// later reads are copied into the field's own block rather than kept and
// copied again, so a large packet costs one copy of its bytes.
//
// Bounds: a packet larger than the limit (by default kMaxPacketSize, the
// transport's send buffer) is refused as soon as its declared lengths show
// it (the payload length in its header, or a field's length), before
// anything is allocated for it, and the bytes kept between chunks never
// exceed the limit.
//
// Use: Append() each chunk, then call Next() until it says kNeedMore. After
// kMalformed or kTooLarge everything buffered has been dropped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/win_types.h"
#include "net/packet.h"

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
  // `out` is replaced only when the answer is kPacket.
  Result Next(CPacket& out);

  // What the last kMalformed or kTooLarge dropped: every byte buffered at
  // that moment (those of the packet under way and those not read yet),
  // and why, in words for the debug log.
  struct Drop {
    std::size_t bytes = 0;
    std::string why;
  };
  const Drop& LastDrop() const { return m_lastDrop; }

  // Drops everything buffered (a new connection starts clean).
  void Reset();
  // Bytes buffered and not yet handed out as packets: those of the packet
  // under way already read, and those not read yet.
  std::size_t Buffered() const { return m_read + (m_end - m_begin); }
  std::size_t Limit() const { return m_limit; }

 private:
  enum class Stage {
    kHeader,     // the next bytes start a packet
    kFieldHead,  // the next bytes are a field's number and length (or the packet is whole)
    kFieldData,  // the next bytes are the current field's data
  };

  // How far Advance got: the packet needs more bytes, is whole, or fails.
  enum class Step { kMore, kWhole, kMalformed, kTooLarge };

  // Reads the packet under way on from `length` bytes at `at`, as far as
  // they go; `taken` is how many it read. Bytes it does not read (a head cut
  // short, anything after a whole packet, the bytes a failure is found at)
  // are left for the caller to keep.
  Step Advance(const BYTE* at, std::size_t length, std::size_t* taken);
  Result Fail(Result why);
  // Copies as much of the current field's data as `length` offers; returns
  // the bytes taken.
  std::size_t FillField(const BYTE* data, std::size_t length);
  void Keep(const BYTE* data, std::size_t length);

  std::size_t m_limit;
  Drop m_lastDrop;
  std::string m_failure;  // why Advance failed, for LastDrop

  // Received bytes not read yet: [m_begin, m_end) of a block of m_capacity.
  std::unique_ptr<BYTE[]> m_bytes;
  std::size_t m_capacity = 0;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;

  // The packet under way.
  Stage m_stage = Stage::kHeader;
  CPacket m_packet;
  std::size_t m_read = 0;        // its bytes read so far
  std::int64_t m_remainder = 0;  // payload its header declares, less the fields read
  // The field whose data is arriving; kept only when its number is new in
  // the packet (a repeated number keeps the first field).
  CPacketField m_field;
  BYTE* m_fieldData = nullptr;  // m_field's block, null when the data is skipped
  DWORD m_fieldLength = 0;
  DWORD m_fieldFilled = 0;
};
