#pragma once

// RtcEventPump: carries the stack's events from its thread to the UI thread.
// The stack queues an event and posts a message to a hidden window of the
// UI thread; that window hands the queued events, in order, to the sink.

#include <deque>

#include "core/guarded.h"
#include "core/window.h"
#include "rtc/rtc_client.h"

namespace rtc {

class RtcEventPump final : private core::WindowHandler {
 public:
  // Makes the hidden window on the calling (UI) thread.
  RtcEventPump();
  ~RtcEventPump();
  RtcEventPump(const RtcEventPump&) = delete;
  RtcEventPump& operator=(const RtcEventPump&) = delete;

  bool Valid() const { return m_queue.Lock()->hwnd != nullptr; }
  // UI thread: destroys the window; later events are dropped.
  void Close();
  // UI thread.
  void SetSink(IRTCEventNotification* sink);
  void SetFilter(long filter);
  // Any thread.
  void Raise(RtcEvent event);

 private:
  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Deliver();

  struct Queue {
    HWND hwnd = nullptr;
    std::deque<RtcEvent> events;
    long filter = 0;
  };
  IRTCEventNotification* m_sink = nullptr;
  Guarded<Queue> m_queue;
};

}  // namespace rtc
