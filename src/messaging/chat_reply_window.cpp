/*
 * Drains the packets that the transport reports for this window and passes them to the handler, if
 * one is set and the window is not retired.
 */
#include "messaging/chat_reply_window.h"

#include <utility>

#include "app/app_messages.h"
#include "app/main_dlg.h"
#include "net/transport.h"

ChatReplyWindow::ChatReplyWindow(CWnd* parent, Handler handler) : handler_(std::move(handler)) {
  CWnd::Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 0, 0}, parent, 0);
}

ChatReplyWindow::~ChatReplyWindow() {
  if (m_hWnd) DestroyWindow();
}

LRESULT ChatReplyWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PACKET_ARRIVED) return CWnd::WindowProc(message, wParam, lParam);
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short type = static_cast<short>(wParam);
  const short id = static_cast<short>(LOWORD(lParam));
  std::vector<CPacket> packets;
  // Taken before retired_ is tested, so a retired window still empties its packets from the
  // transport.
  transport->TakePackets(m_hWnd, type, id, packets);
  if (packets.empty() || retired_ || !handler_) return 0;
  handler_(type, packets);
  return 0;
}
