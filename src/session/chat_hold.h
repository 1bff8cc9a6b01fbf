#pragma once

// ChatHold: chat traffic (PKT_MESSAGE and PKT_GROUP_CHAT_OPENED rows) that
// reaches the main window while no contact list screen is open to show it:
// mostly what the gateway sends between the login reply and the end of the
// contact list. The dispatcher takes such rows off the incoming queue at
// once, so they neither age out unseen nor fill the queue in front of the
// contact list's own replies, and keeps them here in arrival order; the
// contact list screen takes them when it opens and shows them as it shows
// any incoming message.
//
// Bounded by a row count and a byte count (wire size): rows beyond either
// are dropped and logged (LossTally, by sender). Rows kept but never shown
// (the session ended first) are logged when they go.
//
// UI thread only.

#include <cstddef>
#include <deque>
#include <vector>

#include "net/packet.h"
#include "session/loss_tally.h"

class ChatHold {
 public:
  // Far more than anyone reads on a phone screen at login, and well under
  // the incoming queue's own bounds.
  static constexpr std::size_t kMaxRows = 512;
  static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

  ChatHold();

  // Appends the rows in order while there is room; the rest are logged.
  void Keep(std::vector<CPacket> rows);
  // Everything kept, oldest first; the hold is empty afterwards and the
  // losses since the last release are reported.
  std::vector<CPacket> Release();
  // The session ended before a screen took the rows: they are logged as
  // never shown and dropped.
  void Discard();

  std::size_t Size() const { return m_rows.size(); }
  std::size_t Bytes() const { return m_bytes; }
  // Rows dropped for want of room since the last release.
  std::size_t Dropped() const { return m_overflow.Pending(); }

  // The sender a row names for the log: the sender of a message, the peer
  // of a group chat opening.
  static CString SenderOf(const CPacket& row);

 private:
  std::deque<CPacket> m_rows;
  std::size_t m_bytes = 0;
  LossTally m_overflow;
  LossTally m_unshown;
};
