#include "rtc/rtc_event_pump.h"

#include "core/message.h"

namespace rtc {
namespace {
constexpr UINT kMsgDeliver = 0x8000 + 0x2F1;  // WM_APP range: the pump's own message
}

RtcEventPump::RtcEventPump() {
  RECT rect{0, 0, 0, 0};
  m_hwnd = core::CreateWindowWithHandler(this, 0, nullptr, u"rtc events", 0, rect, nullptr, 0, nullptr);
}

RtcEventPump::~RtcEventPump() { Close(); }

void RtcEventPump::Close() {
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    hwnd = m_hwnd;
    m_hwnd = nullptr;
    m_events.clear();
  }
  m_sink = nullptr;
  if (hwnd) {
    core::SetWindowHandler(hwnd, nullptr);
    ::DestroyWindow(hwnd);
  }
}

void RtcEventPump::SetSink(IRTCEventNotification* sink) { m_sink = sink; }

void RtcEventPump::SetFilter(long filter) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_filter = filter;
}

void RtcEventPump::Raise(RtcEvent event) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Each event kind has its bit in the filter.
  const long bit = 1L << static_cast<int>(event.type);
  if ((m_filter & bit) == 0) return;
  // One message per event: a sink that runs a modal loop still receives
  // the events raised meanwhile, from that loop.
  m_events.push_back(std::move(event));
  if (m_hwnd) ::PostMessage(m_hwnd, kMsgDeliver, 0, 0);
}

LRESULT RtcEventPump::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgDeliver) {
    Deliver();
    return 0;
  }
  return core::CallClassProc(hwnd, msg, wParam, lParam);
}

void RtcEventPump::Deliver() {
  RtcEvent event;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty()) return;
    event = std::move(m_events.front());
    m_events.pop_front();
  }
  if (m_sink) m_sink->Event(event);
}

}  // namespace rtc
