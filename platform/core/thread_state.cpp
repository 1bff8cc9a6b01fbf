/*
 * Keeps one state object per thread and provides the ways to block that thread and to wake it.
 * Current() creates the state on first use and enters it in a registry by thread id, where other
 * threads reach it through Find() and All(). A thread-local holder owns it and the registry keeps
 * only weak references, so the clean-up runs when the thread ends. A thread blocks either on its
 * event source or on its waker; Wake() signals both, so the caller need not know which is in use.
 */
#include "core/thread_state.h"

#include <atomic>
#include <chrono>

#include "core/clock.h"
#include "core/event_source.h"

namespace core::detail {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<DWORD, std::weak_ptr<ThreadState>> threads;
};

Registry& Threads() {
  static Registry* registry = new Registry;  // outlives every thread
  return *registry;
}

std::atomic<DWORD> g_next_id{0x100};
// Id set by AdoptThreadId for a thread that has no state yet; with 0 Current() draws a fresh one.
thread_local DWORD t_adopted_id = 0;

// Owns the calling thread's state; its destruction at thread exit lets the
// window layer forget the thread's windows and release waiting senders.
struct Holder {
  std::shared_ptr<ThreadState> state;
  ~Holder() {
    if (!state) return;
    ThreadExitCleanup(*state);
    std::lock_guard lock(Threads().mutex);
    Threads().threads.erase(state->id);
  }
};

thread_local Holder t_holder;

}  // namespace

std::atomic<void (*)(ThreadState&)> g_thread_exit_hook{nullptr};

void ThreadExitCleanup(ThreadState& state) {
  if (auto hook = g_thread_exit_hook.load()) hook(state);
  // Nobody will ever handle what was sent to this thread: release the senders.
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lock(state.mutex);
    state.exiting = true;
    pending.swap(state.incoming);
    state.posted.Clear();
    state.timers.clear();
    state.source = nullptr;
  }
  // The queue was swapped out so that this runs without state.mutex: CompleteSent locks the
  // sender's mutex, and holding both could deadlock with a thread that locks them the other way
  // round.
  for (auto& sent : pending) CompleteSent(*sent, 0);
}

void CompleteSent(SentMessage& sent, LRESULT result) {
  auto sender = sent.sender.lock();
  if (!sender) return;
  {
    std::lock_guard lock(sender->mutex);
    // Written together with done under the sender's mutex, so a sender that sees done also reads
    // the right result.
    sent.result = result;
    sent.done = true;
  }
  sender->Wake();
}

void Waker::Wake() {
  std::lock_guard lock(mutex_);
  pending_ = true;
  cv_.notify_all();
}

void Waker::Wait(std::uint64_t deadline) {
  std::unique_lock lock(mutex_);
  if (!pending_) {
    auto clock = CurrentClock();
    if (deadline != kNoDeadline && clock->NowMs() >= deadline) return;
    // Real time says nothing about a virtual deadline, so with a virtual clock the wait ends only
    // with a Wake().
    if (deadline == kNoDeadline || clock->IsVirtual()) {
      cv_.wait(lock, [&] { return pending_; });
    } else {
      auto left = std::chrono::milliseconds(deadline - clock->NowMs());
      cv_.wait_until(lock, std::chrono::steady_clock::now() + left, [&] { return pending_; });
    }
  }
  pending_ = false;
}

ThreadState::ThreadState(DWORD id_value) : id(id_value) {}
ThreadState::~ThreadState() = default;

void ThreadState::Wake() {
  waker.Wake();
  EventSource* src;
  {
    std::lock_guard lock(mutex);
    src = source;
    if (!src) return;
    // Counted before src is used outside the mutex, so ReplaceSource cannot return while this call
    // is still inside the old source.
    ++source_wakes;
  }
  // Outside the mutex: a display's wake talks to its own library (an X
  // flush), which may block or fail on a lost display; the thread's own
  // clean-up must never wait for that.
  src->Wake();
  std::lock_guard lock(mutex);
  if (--source_wakes == 0) source_idle.notify_all();
}

void ThreadState::ReplaceSource(EventSource* replacement) {
  std::unique_lock lock(mutex);
  source = replacement;
  // The old source may go away once this returns: no wake may still use it.
  source_idle.wait(lock, [&] { return source_wakes == 0; });
}

void ThreadState::WaitForMessage(std::uint64_t deadline) {
  EventSource* src;
  {
    std::lock_guard lock(mutex);
    src = source;
  }
  if (!src) {
    WaitOnWaker(waker, deadline);
    return;
  }
  TimedWaitScope scope(deadline);
  src->Wait(deadline);
}

std::shared_ptr<ThreadState> Current() {
  if (!t_holder.state) {
    DWORD id = t_adopted_id ? t_adopted_id : g_next_id.fetch_add(1);
    auto state = std::make_shared<ThreadState>(id);
    {
      std::lock_guard lock(Threads().mutex);
      Threads().threads[id] = state;
    }
    t_holder.state = state;
  }
  return t_holder.state;
}

DWORD ReserveThreadId() { return g_next_id.fetch_add(1); }

void AdoptThreadId(DWORD id) {
  // Once the state exists its id is fixed, so a later call changes nothing.
  if (!t_holder.state) t_adopted_id = id;
}

std::shared_ptr<ThreadState> Find(DWORD id) {
  std::lock_guard lock(Threads().mutex);
  auto it = Threads().threads.find(id);
  if (it == Threads().threads.end()) return nullptr;
  return it->second.lock();
}

std::vector<std::shared_ptr<ThreadState>> All() {
  std::vector<std::shared_ptr<ThreadState>> out;
  std::lock_guard lock(Threads().mutex);
  for (auto& [id, weak] : Threads().threads) {
    if (auto s = weak.lock()) out.push_back(std::move(s));
  }
  return out;
}

void WaitOnWaker(Waker& waker, std::uint64_t deadline) {
  TimedWaitScope scope(deadline);
  waker.Wait(deadline);
}

TimedWaitScope::TimedWaitScope(std::uint64_t deadline) : deadline_(deadline) {
  if (deadline == kNoDeadline) return;
  // Null with a real clock. The pointer is kept so that the destructor reports to the same clock
  // as the constructor, even if the current clock was replaced in between.
  clock_ = std::dynamic_pointer_cast<VirtualClock>(CurrentClock());
  if (clock_) clock_->EnterTimedWait(deadline);
}

TimedWaitScope::~TimedWaitScope() {
  if (clock_) clock_->LeaveTimedWait(deadline_);
}

}  // namespace core::detail

namespace core {

void SetThreadEventSource(EventSource* source) {
  auto self = detail::Current();
  self->ReplaceSource(source);
  self->Wake();
}

EventSource* GetThreadEventSource() {
  auto self = detail::Current();
  std::lock_guard lock(self->mutex);
  return self->source;
}

void WakeThread(DWORD thread_id) {
  if (auto t = detail::Find(thread_id)) t->Wake();
}

}  // namespace core
