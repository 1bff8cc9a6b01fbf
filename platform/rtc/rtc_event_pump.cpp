#include "rtc/rtc_event_pump.h"

#include "core/message.h"

namespace rtc {
namespace {
constexpr UINT kMsgDeliver = 0x8000 + 0x2F1;  // WM_APP range: the pump's own message
}

RtcEventPump::RtcEventPump() {
  RECT rect{0, 0, 0, 0};
  m_queue.Lock()->hwnd = core::CreateWindowWithHandler(this, 0, nullptr, u"rtc events", 0, rect, nullptr, 0, nullptr);
}

RtcEventPump::~RtcEventPump() { Close(); }

void RtcEventPump::Close() {
  HWND hwnd = nullptr;
  {
    auto queue = m_queue.Lock();
    hwnd = queue->hwnd;
    queue->hwnd = nullptr;
    queue->events.clear();
  }
  m_sink = nullptr;
  if (hwnd) {
    core::SetWindowHandler(hwnd, nullptr);
    ::DestroyWindow(hwnd);
  }
}

void RtcEventPump::SetSink(IRTCEventNotification* sink) { m_sink = sink; }

void RtcEventPump::SetFilter(long filter) { m_queue.Lock()->filter = filter; }

void RtcEventPump::Raise(RtcEvent event) {
  auto queue = m_queue.Lock();
  // Each event kind has its bit in the filter.
  const long bit = 1L << static_cast<int>(event.type);
  if ((queue->filter & bit) == 0) return;
  // One message per event: a sink that runs a modal loop still receives
  // the events raised meanwhile, from that loop.
  queue->events.push_back(std::move(event));
  if (queue->hwnd) ::PostMessage(queue->hwnd, kMsgDeliver, 0, 0);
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
    auto queue = m_queue.Lock();
    if (queue->events.empty()) return;
    event = std::move(queue->events.front());
    queue->events.pop_front();
  }
  if (m_sink) m_sink->Event(event);
}

}  // namespace rtc
