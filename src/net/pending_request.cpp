/*
 * Picks out of the packets queued for a window the replies that carry the open request's number; 0
 * stands for no open request, so nothing matches then.
 */
#include "net/pending_request.h"

#include <algorithm>

#include "net/packet.h"
#include "net/transport.h"

std::uint32_t CPendingRequest::LastNumber(const CTransport& transport, HWND window) {
  return transport.LastRequestNumber(window);
}

bool CPendingRequest::IsOwnReply(const CPacket& reply) const {
  return m_number != 0 && reply.GetRequestNumber() == m_number;
}

bool CPendingRequest::TakeReplies(CTransport& transport, HWND window, WPARAM wParam, LPARAM lParam,
                                  std::vector<CPacket>& out) const {
  const short type = static_cast<short>(wParam);
  // The cast to short brings a negative id back from the low word: 0xFFFF becomes -1.
  const short id = static_cast<short>(LOWORD(lParam));
  std::vector<CPacket> taken;
  transport.TakePackets(window, type, id, taken);
  std::erase_if(taken, [this](const CPacket& p) { return !IsOwnReply(p); });
  for (CPacket& p : taken) out.push_back(std::move(p));
  return !out.empty();
}
