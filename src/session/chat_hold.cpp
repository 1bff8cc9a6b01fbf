/*
 * Moves packets into a bounded queue and hands them on or drops them, keeping the byte total in
 * step with the rows and leaving losses to two tallies.
 */
#include "session/chat_hold.h"

#include <iterator>
#include <utility>

ChatHold::ChatHold()
    : m_overflow("chat message dropped: too many waiting for the contact list"),
      m_unshown("chat message dropped: the session ended before the contact list showed it") {}

CString ChatHold::SenderOf(const CPacket& row) { return row.GetField(2).GetString(); }

void ChatHold::Keep(std::vector<CPacket> rows) {
  for (CPacket& row : rows) {
    const std::size_t bytes = row.GetTotalSize();
    // m_bytes never exceeds kMaxBytes, so the subtraction cannot wrap. With 4,194,000 bytes held,
    // a row of 304 still fits and one of 305 is dropped; a smaller row after it may still be kept.
    if (m_rows.size() >= kMaxRows || bytes > kMaxBytes - m_bytes) {
      m_overflow.Count(SenderOf(row));
      continue;
    }
    m_bytes += bytes;
    m_rows.push_back(std::move(row));
  }
}

std::vector<CPacket> ChatHold::Release() {
  std::vector<CPacket> out(std::make_move_iterator(m_rows.begin()), std::make_move_iterator(m_rows.end()));
  m_rows.clear();
  m_bytes = 0;
  m_overflow.Report();
  return out;
}

void ChatHold::Discard() {
  // Senders are read from the rows, so counting comes before the clear.
  for (const CPacket& row : m_rows) m_unshown.Count(SenderOf(row));
  m_rows.clear();
  m_bytes = 0;
  m_unshown.Report();
  m_overflow.Report();
}
