#pragma once

// Internal: the per-thread state behind queues, waits and timers. Not for use
// outside platform/core.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/clock.h"
#include "core/message.h"
#include "core/posted_queue.h"
#include "core/win_types.h"

namespace core {
class EventSource;
}

namespace core::detail {

// A condition variable with a sticky wake flag: a Wake() that comes before
// the Wait() is not lost. Every blocking wait of a thread re-checks its
// condition after each return, so spurious returns are harmless.
class Waker {
 public:
  void Wake();
  // Returns when woken (consuming the flag) or when the platform clock
  // reaches deadline.
  void Wait(std::uint64_t deadline);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
};

// A message sent across threads, waiting for its receiver.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;         // guarded by the sender's thread mutex
  bool notify_only = false;  // SendNotifyMessage: nobody waits
  std::weak_ptr<struct ThreadState> sender;
};

struct Timer {
  HWND hwnd = nullptr;  // weak: a timer of a destroyed window is dropped
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t due = 0;
  bool fired_pending = false;  // a WM_TIMER is ready and not yet taken
};

struct ThreadState {
  explicit ThreadState(DWORD id);
  ~ThreadState();

  // Wakes the thread whichever way it waits (kernel wait or message wait).
  // Call it without holding `mutex`: the event source is woken after the
  // mutex is released.
  void Wake();
  // Replaces the event source; returns once no other thread is still in
  // the old source's Wake.
  void ReplaceSource(EventSource* replacement);
  // The message-loop wait: the event source when one is installed,
  // otherwise the condition variable.
  void WaitForMessage(std::uint64_t deadline);

  const DWORD id;
  Waker waker;

  std::mutex mutex;  // guards everything below
  EventSource* source = nullptr;
  // Wakes of `source` running on other threads right now. They run without
  // the mutex (a backend's wake may block or fail in its own library, and
  // must never do so while holding what this thread's clean-up needs);
  // replacing the source waits for them on `source_idle`.
  int source_wakes = 0;
  std::condition_variable source_idle;
  PostedQueue posted;
  std::deque<std::shared_ptr<SentMessage>> incoming;  // sent to this thread
  bool quit = false;
  int quit_code = 0;
  // The quit comes after the messages posted before it, not after those
  // posted since: a queue that never runs empty does not keep it waiting.
  std::int64_t quit_order = 0;
  // Timers keyed by (hwnd, id); hwnd nullptr for thread timers.
  std::map<std::pair<HWND, UINT_PTR>, Timer> timers;
  UINT_PTR next_thread_timer_id = 1;
  bool exiting = false;

  // Touched only by the owning thread.
  int loop_depth = 0;
  int in_send = 0;  // nesting of handling messages sent from other threads
  // Posted messages taken since the last turn served input and paints.
  int slice_taken = 0;
  bool serving = false;      // a turn is serving input, paints and timers
  bool turn_timers = false;  // the turn still offers due timers
  DWORD message_time = 0;
};

// The state of the calling thread, created on first use.
std::shared_ptr<ThreadState> Current();
// Reserves a thread id for a thread about to start (CreateThread gives it
// to its caller before the thread runs).
DWORD ReserveThreadId();
// Called first thing by a thread started with a reserved id.
void AdoptThreadId(DWORD id);
std::shared_ptr<ThreadState> Find(DWORD id);
std::vector<std::shared_ptr<ThreadState>> All();

// Completes a cross-thread send and wakes its sender.
void CompleteSent(SentMessage& sent, LRESULT result);
// Run when a thread ends: its windows are forgotten (the window layer sets
// the hook), what was sent to it is released with result 0.
void ThreadExitCleanup(ThreadState& state);
extern std::atomic<void (*)(ThreadState&)> g_thread_exit_hook;

// Blocks the calling thread on its waker until woken or deadline, and keeps
// the virtual clock's count of timed waiters.
void WaitOnWaker(Waker& waker, std::uint64_t deadline);

// Registers a timed wait with the virtual clock for the life of the object.
class TimedWaitScope {
 public:
  explicit TimedWaitScope(std::uint64_t deadline);
  ~TimedWaitScope();
  TimedWaitScope(const TimedWaitScope&) = delete;
  TimedWaitScope& operator=(const TimedWaitScope&) = delete;

 private:
  std::shared_ptr<VirtualClock> clock_;
  std::uint64_t deadline_;
};

}  // namespace core::detail
