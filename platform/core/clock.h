#pragma once

// The one clock of the platform. Every time read (GetTickCount,
// GetLocalTime), every Sleep, every wait time-out and every timer goes through
// the installed Clock, so a test can install a VirtualClock and drive minutes
// of waiting in no real time.
//
//   core::ScopedVirtualClock clock;        // installs, restores the real one at scope end
//   StartSomethingThatWaits60Seconds();
//   clock->AwaitTimedWaiters(1);           // the worker is now blocked in its timed wait
//   clock->Advance(60000);                 // wakes every wait, sleep and timer now due
//
// Advance() jumps: a periodic timer that missed several periods fires once
// (timers are coalesced), a loop that sleeps 1000 ms runs once per Advance.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/guarded.h"
#include "core/win_types.h"

namespace core {

// A deadline in clock milliseconds; kNoDeadline waits for ever.
inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds (GetTickCount is this value truncated to 32 bits).
  virtual std::uint64_t NowMs() const = 0;
  // The local wall-clock time.
  virtual SYSTEMTIME LocalTime() const = 0;
  // A virtual clock never moves by itself: waits on it only end when it is
  // advanced, so they use no real time-out.
  virtual bool IsVirtual() const = 0;
};

// Reads std::chrono::steady_clock and the system's local time.
class RealClock final : public Clock {
 public:
  std::uint64_t NowMs() const override;
  SYSTEMTIME LocalTime() const override;
  bool IsVirtual() const override { return false; }
};

// Time that moves only when a test says so. Thread-safe.
class VirtualClock final : public Clock {
 public:
  // start_ms: the tick count at install. The wall clock starts at
  // start_local (read as local time, no time zone involved).
  explicit VirtualClock(std::uint64_t start_ms = 10'000'000, SYSTEMTIME start_local = DefaultStartTime());

  std::uint64_t NowMs() const override;
  SYSTEMTIME LocalTime() const override;
  bool IsVirtual() const override { return true; }

  // Moves time forward and wakes every thread so each wait, sleep and timer
  // now due ends. Returns without waiting for the woken threads to run.
  void Advance(std::uint64_t ms);
  // Advances to the earliest deadline of a thread blocked in a timed wait
  // (a Sleep, a wait time-out, a loop waiting for its next timer); returns
  // false and does nothing when no thread is in a timed wait.
  bool AdvanceToNextDeadline();
  // Sets the local wall-clock time without moving the tick count.
  void SetLocalTime(const SYSTEMTIME& local);

  // How many threads are blocked right now in a wait with a deadline.
  std::size_t TimedWaiters() const;
  // Blocks (in real time, at most real_timeout_ms) until at least n threads
  // are blocked in a timed wait. Tests call it before Advance so a worker
  // that has not reached its wait yet does not miss the jump.
  bool AwaitTimedWaiters(std::size_t n, unsigned real_timeout_ms = 60'000) const;
  // Advances by `ms`, short of every deadline, then blocks (in real time,
  // at most real_timeout_ms) until each thread that was in a timed wait has
  // woken, looked at the new time and waited again: whatever those threads
  // do at this time has been done. Tests use it to check that something
  // does not happen yet. False on the cap.
  bool AdvanceShortOfDeadlines(std::uint64_t ms, unsigned real_timeout_ms = 60'000);
  // The earliest deadline among the blocked timed waits, or kNoDeadline.
  std::uint64_t NextDeadline() const;

  static SYSTEMTIME DefaultStartTime();  // 2024-01-15 10:00:00, a Monday

  // Used by the platform's waits; not for tests.
  void EnterTimedWait(std::uint64_t deadline);
  void LeaveTimedWait(std::uint64_t deadline);

 private:
  struct State {
    std::uint64_t now_ms = 0;
    std::int64_t local_epoch_ms = 0;       // local wall time at now_ms, in ms since 1970 (as if UTC)
    std::vector<std::uint64_t> deadlines;  // one per blocked timed wait
    std::uint64_t waits_entered = 0;       // timed waits begun so far
  };
  Guarded<State> state_;
  mutable std::condition_variable waiters_changed_;
};

// The installed clock (the real one unless a test installed another).
std::shared_ptr<Clock> CurrentClock();
std::uint64_t NowMs();
// Installs a clock for the whole process and wakes every waiting thread so
// their waits are re-measured against it.
void InstallClock(std::shared_ptr<Clock> clock);
// Back to the real clock.
void ResetClock();

// Installs a fresh VirtualClock for the life of the scope.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(std::uint64_t start_ms = 10'000'000);
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

  VirtualClock* operator->() const { return clock_.get(); }
  VirtualClock& operator*() const { return *clock_; }
  void Advance(std::uint64_t ms) { clock_->Advance(ms); }

 private:
  std::shared_ptr<VirtualClock> clock_;
};

// Deadline for a time-out in ms from now (INFINITE -> kNoDeadline).
std::uint64_t DeadlineAfter(DWORD timeout_ms);

// For an event source that must turn a clock deadline into a real time-out:
// INFINITE when there is no deadline or the clock is virtual (an Advance
// wakes the source), otherwise the real milliseconds left (0 when passed).
DWORD RealTimeoutUntil(std::uint64_t deadline);

}  // namespace core

// Milliseconds since an arbitrary start, wrapping at 2^32; compare by
// difference.
DWORD GetTickCount();
std::uint64_t GetTickCount64();
void GetLocalTime(SYSTEMTIME* time);
// Sleep(0) yields; any other value waits on the platform clock.
void Sleep(DWORD ms);
