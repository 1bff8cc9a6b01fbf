#pragma once

// The wake mechanism of a thread's message loop, replaceable.
//
// Each thread that pumps messages waits, when it has nothing to do, on one
// wake mechanism: by default a condition variable. A display backend that
// must also wait for its own events (the SDL2 window) installs an
// EventSource on the UI thread instead; the platform then calls:
//
//   OnIdle()        when the thread's queue is empty and every pending paint
//                   has been dispatched, right before it waits: the moment to
//                   present the framebuffer (and to pump backend events into
//                   the platform, e.g. InjectKey).
//   PollInput()     when a loop whose queue stays busy is about to serve
//                   input between two slices of posted messages: pump the
//                   backend's input events into the platform now.
//   OnFrame()       when such a loop has served that turn's input, paints
//                   and timers: present the framebuffer. The queue is not
//                   empty; do not treat it as idle.
//   Wait(deadline)  to block until Wake() is called, or was called since the
//                   last Wait returned (the wake must be sticky, e.g. a
//                   pushed SDL user event), or until the platform clock
//                   reaches deadline (core::kNoDeadline: no time-out). Use
//                   core::RealTimeoutUntil(deadline) for the real time-out: it
//                   is INFINITE under a virtual clock, whose Advance calls
//                   Wake(). Returning early is always allowed; the loop
//                   re-checks its queue and timers. It may be called from
//                   SendMessage's wait too, not only from GetMessage.
//   Wake()          from any thread, whenever a message is posted or sent to
//                   the thread, a timer changes or the clock moves. Must not
//                   block and must not call back into the platform.
//
// Waits on kernel objects (WaitForSingleObject, Sleep) do not go through the
// source: they use the thread's own condition variable.

#include <cstdint>

#include "core/win_types.h"

namespace core {

class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual void Wait(std::uint64_t deadline) = 0;
  virtual void Wake() = 0;
  virtual void OnIdle() {}
  virtual void PollInput() {}
  virtual void OnFrame() {}
};

// Installs (or with nullptr removes) the event source of the calling thread.
// The source must outlive its installation.
void SetThreadEventSource(EventSource* source);
EventSource* GetThreadEventSource();

// Wakes the message loop of a thread (e.g. after changing state it polls).
void WakeThread(DWORD thread_id);

// Work done on every pumping thread when its queue runs empty, before the
// event source's OnIdle: freeing the class layer's temporary wrappers.
// Handlers are added once per process and are never removed.
using IdleHandler = void (*)();
void AddIdleHandler(IdleHandler handler);

}  // namespace core
