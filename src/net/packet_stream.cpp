#include "net/packet_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/byte_copy.h"

namespace {

std::uint64_t GetBE(const BYTE* in, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | in[i];
  return v;
}

std::string TooLarge(std::uint64_t bytes, std::size_t limit) {
  return "a packet of at least " + std::to_string(bytes) + " bytes announced, at most " + std::to_string(limit) +
         " taken";
}

}  // namespace

CPacketStream::CPacketStream(std::size_t limit) : m_limit(limit) {}

void CPacketStream::Append(const BYTE* data, std::size_t length) {
  if (!data || length == 0) return;
  // With nothing kept before it, the read is taken up where it lies: heads
  // are read from it and field data copied straight into its field. What
  // cannot be read yet (a head cut short, the next packet while this one
  // waits for Next, bytes that make the packet fail) is kept for Next.
  if (m_begin == m_end) {
    if (m_stage == Stage::kFieldData && length < m_fieldLength - m_fieldFilled) {
      FillField(data, length);  // the middle of a large field
      return;
    }
    std::size_t taken = 0;
    Advance(data, length, &taken);
    data += taken;
    length -= taken;
  }
  if (length) Keep(data, length);
}

void CPacketStream::Keep(const BYTE* data, std::size_t length) {
  const std::size_t waiting = m_end - m_begin;
  if (m_capacity - m_end < length) {
    if (m_capacity - waiting >= length && waiting <= m_capacity / 2) {
      // Room enough once the waiting bytes move to the front.
      std::memmove(m_bytes.get(), m_bytes.get() + m_begin, waiting);
    } else {
      const std::size_t capacity = std::max({waiting + length, 2 * m_capacity, std::size_t{4096}});
      std::unique_ptr<BYTE[]> bytes(new BYTE[capacity]);
      if (waiting) CopyBytes(bytes.get(), m_bytes.get() + m_begin, waiting);
      m_bytes = std::move(bytes);
      m_capacity = capacity;
    }
    m_begin = 0;
    m_end = waiting;
  }
  CopyBytes(m_bytes.get() + m_end, data, length);
  m_end += length;
}

std::size_t CPacketStream::FillField(const BYTE* data, std::size_t length) {
  const std::size_t taken = std::min<std::size_t>(length, m_fieldLength - m_fieldFilled);
  if (m_fieldData && taken) CopyBytes(m_fieldData + m_fieldFilled, data, taken);
  m_fieldFilled += static_cast<DWORD>(taken);
  m_read += taken;
  return taken;
}

void CPacketStream::Reset() {
  m_bytes.reset();
  m_capacity = 0;
  m_begin = 0;
  m_end = 0;
  m_stage = Stage::kHeader;
  m_packet = CPacket();
  m_read = 0;
  m_remainder = 0;
  m_field.Reset();
  m_fieldData = nullptr;
  m_fieldLength = 0;
  m_fieldFilled = 0;
}

CPacketStream::Result CPacketStream::Fail(Result why) {
  m_lastDrop.bytes = Buffered();
  m_lastDrop.why = m_failure;
  Reset();
  return why;
}

CPacketStream::Result CPacketStream::Next(CPacket& out) {
  // Nothing kept and nothing to finish: the common answer between reads.
  if (m_begin == m_end &&
      (m_stage == Stage::kHeader || (m_stage == Stage::kFieldData && m_fieldFilled < m_fieldLength))) {
    return Result::kNeedMore;
  }
  std::size_t taken = 0;
  const Step step = Advance(m_bytes.get() + m_begin, m_end - m_begin, &taken);
  m_begin += taken;
  if (m_begin == m_end) m_begin = m_end = 0;
  switch (step) {
    case Step::kMore:
      return Result::kNeedMore;
    case Step::kWhole:
      out = std::move(m_packet);
      m_packet = CPacket();
      m_read = 0;
      m_remainder = 0;
      m_stage = Stage::kHeader;
      return Result::kPacket;
    case Step::kMalformed:
      return Fail(Result::kMalformed);
    case Step::kTooLarge:
    default:
      return Fail(Result::kTooLarge);
  }
}

CPacketStream::Step CPacketStream::Advance(const BYTE* at, std::size_t length, std::size_t* taken) {
  // Each piece of the packet is checked against the limit where it would
  // end before it is waited for or read, so a packet over the limit is
  // refused as soon as its declared lengths show it. A head is read only
  // whole; bytes not read stay where they are.
  std::size_t done = 0;
  for (;;) {
    *taken = done;
    const BYTE* piece = at + done;
    const std::size_t left = length - done;
    switch (m_stage) {
      case Stage::kHeader: {
        if (left == 0) return Step::kMore;
        if (piece[0] != kPacketMarker) {
          char text[64];
          std::snprintf(text, sizeof text, "not a packet (byte 0x%02X where a packet starts)", piece[0]);
          m_failure = text;
          return Step::kMalformed;
        }
        // The header's pieces: type (ends at 3), id (5), payload length (9).
        for (const std::size_t end : {std::size_t{3}, std::size_t{5}, kPacketHeaderSize}) {
          if (end > m_limit) {
            m_failure = TooLarge(end, m_limit);
            return Step::kTooLarge;
          }
          if (end > left) return Step::kMore;
        }
        m_packet.SetType(static_cast<short>(static_cast<std::uint16_t>(GetBE(piece + 1, 2))));
        m_packet.SetId(static_cast<short>(static_cast<std::uint16_t>(GetBE(piece + 3, 2))));
        // The payload length is read as a signed remainder: a length with its
        // top bit set is a packet without fields.
        m_remainder = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetBE(piece + 5, 4)));
        // A payload that cannot fit is refused here, not once fields fill
        // the limit (a header alone would keep the connection waiting).
        if (m_remainder > 0 && kPacketHeaderSize + static_cast<std::uint64_t>(m_remainder) > m_limit) {
          m_failure = TooLarge(kPacketHeaderSize + static_cast<std::uint64_t>(m_remainder), m_limit);
          return Step::kTooLarge;
        }
        done += kPacketHeaderSize;
        m_read = kPacketHeaderSize;
        m_stage = Stage::kFieldHead;
        break;
      }
      case Stage::kFieldHead: {
        if (m_remainder <= 0) return Step::kWhole;
        // Number (2 bytes), then data length (4 bytes).
        for (const std::size_t width : {std::size_t{2}, kPacketFieldHeadSize}) {
          if (m_read + width > m_limit) {
            m_failure = TooLarge(m_read + width, m_limit);
            return Step::kTooLarge;
          }
          if (width > left) return Step::kMore;
        }
        const short number = static_cast<short>(static_cast<std::uint16_t>(GetBE(piece, 2)));
        const DWORD dataLength = static_cast<DWORD>(GetBE(piece + 2, 4));
        // `m_read` is at most the limit, so the sum cannot wrap.
        if (m_read + kPacketFieldHeadSize + dataLength > m_limit) {
          m_failure = TooLarge(m_read + kPacketFieldHeadSize + dataLength, m_limit);
          return Step::kTooLarge;
        }
        // Within the limit: the block is bounded by it before its bytes are in.
        m_fieldData = nullptr;
        if (!m_packet.FindField(number)) {
          m_fieldData = m_field.InitBytesToFill(number, dataLength);
          if (!m_fieldData) {
            m_failure = "no memory for a field of " + std::to_string(dataLength) + " bytes";
            return Step::kMalformed;
          }
        }
        done += kPacketFieldHeadSize;
        m_read += kPacketFieldHeadSize;
        m_fieldLength = dataLength;
        m_fieldFilled = 0;
        m_stage = Stage::kFieldData;
        break;
      }
      case Stage::kFieldData: {
        done += FillField(piece, left);
        *taken = done;
        if (m_fieldFilled < m_fieldLength) return Step::kMore;
        if (m_fieldData) m_packet.AddField(std::move(m_field));
        m_fieldData = nullptr;
        m_remainder -= static_cast<std::int64_t>(kPacketFieldHeadSize) + m_fieldLength;
        m_stage = Stage::kFieldHead;
        break;
      }
    }
  }
}
