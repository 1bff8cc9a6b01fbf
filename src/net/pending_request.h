#pragma once

// CPendingRequest: the one request a screen is waiting for. It remembers
// the number the transport gave the request when it was queued; a reply is
// the screen's answer only when it carries that number and the wait is
// still open. A reply to an older request, or to one that was cancelled or
// timed out, is dropped.

#include <cstdint>
#include <vector>

#include "core/win_types.h"

class CPacket;
class CTransport;

class CPendingRequest {
 public:
  // Queues a request for `window` through `send` (a transport request
  // builder's call, whose result tests true when queued) and waits for it.
  // A refused request leaves nothing waited for. Returns what `send`
  // returned, with its reason.
  template <class SendFn>
  auto Send(const CTransport& transport, HWND window, SendFn send) {
    const std::uint32_t before = LastNumber(transport, window);
    const auto queued = send();
    const std::uint32_t after = LastNumber(transport, window);
    m_number = static_cast<bool>(queued) && after != before ? after : 0;
    return queued;
  }
  // Waits for a request known by its number (0: none).
  void StartWithNumber(std::uint32_t number) { m_number = number; }
  // The wait is over: answered, cancelled or timed out.
  void Clear() { m_number = 0; }

  bool IsOpen() const { return m_number != 0; }
  std::uint32_t GetNumber() const { return m_number; }
  // The reply answers the open request.
  bool IsOwnReply(const CPacket& reply) const;

  // Takes the packets a WM_PACKET_ARRIVED names for `window` and keeps only
  // those answering the open request in `out`; the others are dropped.
  // True when at least one reply is the screen's own.
  bool TakeReplies(CTransport& transport, HWND window, WPARAM wParam, LPARAM lParam, std::vector<CPacket>& out) const;

 private:
  static std::uint32_t LastNumber(const CTransport& transport, HWND window);

  std::uint32_t m_number = 0;
};
