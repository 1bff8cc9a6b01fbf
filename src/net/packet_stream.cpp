#include "net/packet_stream.h"

#include <algorithm>

#include "net/byte_copy.h"

CPacketStream::CPacketStream(std::size_t limit) : m_limit(limit) {}

void CPacketStream::Append(const BYTE* data, std::size_t length) {
  if (!data || length == 0) return;
  Compact();
  // In pieces, for the reason CopyBytes gives: a read appended whole is
  // copied many times slower when it lands just past its source modulo 4 KiB.
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min(length - done, kCopyPieceBytes);
    m_buffer.insert(m_buffer.end(), data + done, data + done + piece);
    done += piece;
  }
}

void CPacketStream::Reset() {
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  m_start = 0;
  m_needed = 0;
}

void CPacketStream::Compact() {
  if (m_start == 0) return;
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
  m_start = 0;
}

CPacketStream::Result CPacketStream::Next(CPacket& out) {
  const std::size_t available = Buffered();
  if (available == 0) {
    m_needed = 0;
    return Result::kNeedMore;
  }
  // A partial packet whose next missing piece is known is not parsed again
  // until that piece is there: a large packet arriving in small reads costs
  // one parse, not one per read.
  if (m_needed > available) {
    if (available > m_limit) {
      Reset();
      return Result::kTooLarge;
    }
    return Result::kNeedMore;
  }
  out = CPacket();
  std::size_t used = 0;
  const BYTE* first = m_buffer.data() + m_start;
  // Cap the view at limit + 1 bytes: a packet that needs more than that is
  // too large whatever follows, and the parser never copies beyond its view.
  const std::size_t view = std::min(available, m_limit + 1);
  switch (out.ParseEx(first, first + view, &used)) {
    case ParseResult::kComplete:
      if (used > m_limit) {
        Reset();
        return Result::kTooLarge;
      }
      m_start += used;
      m_needed = 0;
      if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
      }
      return Result::kPacket;
    case ParseResult::kIncomplete:
      if (used > m_limit) {
        Reset();
        return Result::kTooLarge;
      }
      m_needed = used;
      Compact();
      return Result::kNeedMore;
    case ParseResult::kMalformed:
    default:
      Reset();
      return Result::kMalformed;
  }
}
