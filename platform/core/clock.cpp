/*
 * Keeps one process-wide Clock behind a mutex and answers tick counts, local time, sleeps and
 * deadlines through it. A time-out is turned once into an absolute deadline, and the sleeper
 * compares that deadline with the clock again after each wake. The virtual clock changes its time
 * under its state lock, then wakes all threads once the lock is released. Waits register their
 * deadlines with it, which lets a test see who is blocked and step to the next deadline.
 */
#include "core/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "core/thread_state.h"

namespace core {
namespace {

SYSTEMTIME FromTm(const std::tm& tm, int ms) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

// timegm reads the fields as UTC, so no time zone or daylight shift enters and FromEpochMs gets
// the same fields back. wDayOfWeek is ignored here and worked out afresh there. 2024-01-15
// 10:00:00 gives 1705312800000.
std::int64_t ToEpochMs(const SYSTEMTIME& st) {
  std::tm tm{};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + st.wMilliseconds;
}

SYSTEMTIME FromEpochMs(std::int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return FromTm(tm, static_cast<int>(ms % 1000));
}

// The installed clock.
Guarded<std::shared_ptr<Clock>>& Slot() {
  // Never destroyed: threads may read it at exit.
  static auto* slot = new Guarded<std::shared_ptr<Clock>>(std::make_shared<RealClock>());
  return *slot;
}

void WakeAllThreads() {
  for (auto& t : detail::All()) t->Wake();
}

}  // namespace

std::uint64_t RealClock::NowMs() const {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SYSTEMTIME RealClock::LocalTime() const {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return FromTm(tm, static_cast<int>(ms % 1000));
}

VirtualClock::VirtualClock(std::uint64_t start_ms, SYSTEMTIME start_local)
    : state_(State{start_ms, ToEpochMs(start_local), {}, 0}) {}

SYSTEMTIME VirtualClock::DefaultStartTime() {
  SYSTEMTIME st;
  st.wYear = 2024;
  st.wMonth = 1;
  st.wDay = 15;
  st.wDayOfWeek = 1;
  st.wHour = 10;
  return st;
}

std::uint64_t VirtualClock::NowMs() const { return state_.Lock()->now_ms; }

SYSTEMTIME VirtualClock::LocalTime() const { return FromEpochMs(state_.Lock()->local_epoch_ms); }

void VirtualClock::Advance(std::uint64_t ms) {
  {
    auto s = state_.Lock();
    s->now_ms += ms;
    s->local_epoch_ms += static_cast<std::int64_t>(ms);
  }
  WakeAllThreads();
}

bool VirtualClock::AdvanceToNextDeadline() {
  {
    auto s = state_.Lock();
    if (s->deadlines.empty()) return false;
    std::uint64_t next = *std::min_element(s->deadlines.begin(), s->deadlines.end());
    // A deadline can already be due while its thread has not yet left the wait. Time then stays
    // put and only the wake is repeated. With now at 10000000 and deadlines 10000500 and 10002000,
    // both clocks move by 500.
    if (next > s->now_ms) {
      s->local_epoch_ms += static_cast<std::int64_t>(next - s->now_ms);
      s->now_ms = next;
    }
  }
  WakeAllThreads();
  return true;
}

void VirtualClock::SetLocalTime(const SYSTEMTIME& local) { state_.Lock()->local_epoch_ms = ToEpochMs(local); }

std::size_t VirtualClock::TimedWaiters() const { return state_.Lock()->deadlines.size(); }

bool VirtualClock::AwaitTimedWaiters(std::size_t n, unsigned real_timeout_ms) const {
  return state_.Lock().WaitFor(waiters_changed_, std::chrono::milliseconds(real_timeout_ms),
                               [&](const State& s) { return s.deadlines.size() >= n; });
}

std::uint64_t VirtualClock::NextDeadline() const {
  auto s = state_.Lock();
  if (s->deadlines.empty()) return kNoDeadline;
  return *std::min_element(s->deadlines.begin(), s->deadlines.end());
}

bool VirtualClock::AdvanceShortOfDeadlines(std::uint64_t ms, unsigned real_timeout_ms) {
  std::uint64_t target = 0;
  {
    auto s = state_.Lock();
    // Every wait blocked now must end and be entered again: with 7 waits entered so far and 2
    // blocked, the target is 9. It is taken under the same lock as the time change, before the
    // wake, so no re-entry is missed. With nobody blocked, the wait below succeeds at once.
    target = s->waits_entered + s->deadlines.size();
    s->now_ms += ms;
    s->local_epoch_ms += static_cast<std::int64_t>(ms);
  }
  WakeAllThreads();
  return state_.Lock().WaitFor(waiters_changed_, std::chrono::milliseconds(real_timeout_ms),
                               [&](const State& s) { return s.waits_entered >= target; });
}

void VirtualClock::EnterTimedWait(std::uint64_t deadline) {
  auto s = state_.Lock();
  s->deadlines.push_back(deadline);
  ++s->waits_entered;
  waiters_changed_.notify_all();
}

void VirtualClock::LeaveTimedWait(std::uint64_t deadline) {
  auto s = state_.Lock();
  // Threads may share a deadline, and each has its own entry. Erasing a single match keeps the
  // count right for the others.
  auto it = std::find(s->deadlines.begin(), s->deadlines.end(), deadline);
  if (it != s->deadlines.end()) s->deadlines.erase(it);
  waiters_changed_.notify_all();
}

// Hands out a shared_ptr copy, so a clock replaced by InstallClock stays alive until its current
// callers are done.
std::shared_ptr<Clock> CurrentClock() { return *Slot().Lock(); }

std::uint64_t NowMs() { return CurrentClock()->NowMs(); }

void InstallClock(std::shared_ptr<Clock> clock) {
  if (!clock) clock = std::make_shared<RealClock>();
  *Slot().Lock() = std::move(clock);
  WakeAllThreads();
}

void ResetClock() { InstallClock(nullptr); }

ScopedVirtualClock::ScopedVirtualClock(std::uint64_t start_ms) : clock_(std::make_shared<VirtualClock>(start_ms)) {
  InstallClock(clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() { ResetClock(); }

std::uint64_t DeadlineAfter(DWORD timeout_ms) {
  if (timeout_ms == INFINITE) return kNoDeadline;
  // The sum is 64-bit, so it does not wrap where GetTickCount does.
  return NowMs() + timeout_ms;
}

DWORD RealTimeoutUntil(std::uint64_t deadline) {
  if (deadline == kNoDeadline) return INFINITE;
  // One pointer serves both calls, so a clock swapped in between cannot mix one clock's kind with
  // another's time.
  auto clock = CurrentClock();
  if (clock->IsVirtual()) return INFINITE;
  std::uint64_t now = clock->NowMs();
  if (deadline <= now) return 0;
  // The cap keeps a deadline more than about 49 days off from being cut short by the cast or read
  // as INFINITE. The wait then ends early and has to be measured again.
  return static_cast<DWORD>(std::min<std::uint64_t>(deadline - now, INFINITE - 1));
}

}  // namespace core

DWORD GetTickCount() { return static_cast<DWORD>(core::NowMs()); }

std::uint64_t GetTickCount64() { return core::NowMs(); }

void GetLocalTime(SYSTEMTIME* time) {
  if (time) *time = core::CurrentClock()->LocalTime();
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::uint64_t deadline = core::DeadlineAfter(ms);
  auto self = core::detail::Current();
  // A wake can come before the deadline, for instance when a clock is installed, so the time is
  // checked each round. The deadline is fixed before the loop, so early wakes do not lengthen the
  // sleep. With INFINITE the loop never ends.
  while (deadline == core::kNoDeadline || core::NowMs() < deadline) {
    core::detail::WaitOnWaker(self->waker, deadline);
  }
}
