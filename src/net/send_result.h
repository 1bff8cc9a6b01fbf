#pragma once

// SendResult: what became of a request handed to the transport. It tests
// like a flag (true when queued), so a caller that only asks "did it go"
// reads `if (!transport.SendX(...))`; one that tells the user why asks
// GetReason(): a required argument missing, no connection, or too large.

#include <cstdint>
#include <iosfwd>

class SendResult {
 public:
  enum Reason : std::uint8_t {
    kQueued = 0,
    kMissingArgument,  // a required argument was not given: nothing was built
    kNotConnected,     // no data connection (WM_GATEWAY_LOST reported), or the transport not running
    kTooLarge,         // larger than the send buffer (WM_PACKET_TOO_LARGE posted)
  };

  constexpr SendResult(Reason reason = kQueued) : m_reason(reason) {}  // NOLINT: a reason is a result
  constexpr explicit operator bool() const { return m_reason == kQueued; }
  constexpr Reason GetReason() const { return m_reason; }
  friend constexpr bool operator==(SendResult a, SendResult b) { return a.m_reason == b.m_reason; }

 private:
  Reason m_reason;
};

// "queued", "missing argument", "not connected", "too large".
const char* SendResultText(SendResult result);
// For test failure messages.
void PrintTo(const SendResult& result, std::ostream* out);
