/*
 * Implements handles, events, threads and waits over one process-wide table guarded by a single
 * mutex. A handle is a number that maps to a shared object; a wait looks its handles up, lists
 * itself as a waiter and then alternates between checking the objects under the lock and sleeping
 * on its thread's waker. Whoever signals an object changes it under the same lock and wakes the
 * waiters that name it, and these check again for themselves. The last-error value is kept per
 * thread and needs no lock.
 */
#include "core/sync.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/thread_state.h"

namespace core {
namespace {

// One lock for every kernel object's state and for the list of waiters:
// events change rarely, and one lock makes "check, then sleep" race-free.
struct WaitTable {
  std::mutex mutex;
  // Shared ownership lets an object outlive its handle while a wait or a running thread still uses
  // it.
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> handles;
  std::uintptr_t next_handle = 0x1000;
  // Lives on the waiting thread's stack. Its raw object pointers stay valid because the wait holds
  // shared references beside them.
  struct Waiter {
    std::vector<KernelObject*> objects;
    detail::Waker* waker;
  };
  std::vector<Waiter*> waiters;
};

WaitTable& Table() {
  static WaitTable* table = new WaitTable;  // detached threads may use it at exit
  return *table;
}

// Has no lock of its own: once registered, its state is read and changed under the table's mutex.
class Event final : public KernelObject {
 public:
  Event(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
  bool IsSignalled() const override { return signalled_; }
  void Acquire() override {
    // An auto-reset event is used up by the wait that acquires it, so one Set lets one wait
    // through; a manual one stays on until ResetEvent.
    if (!manual_) signalled_ = false;
  }
  void Set(bool on) { signalled_ = on; }

 private:
  bool manual_;
  bool signalled_;
};

class ThreadObject final : public KernelObject {
 public:
  explicit ThreadObject(DWORD id) : id_(id) {}
  bool IsSignalled() const override { return finished_; }
  void Finish(DWORD code) {
    exit_code_ = code;
    finished_ = true;
  }
  // Until Finish has run, the stored code means nothing and STILL_ACTIVE is reported instead.
  DWORD ExitCode() const { return finished_ ? exit_code_ : STILL_ACTIVE; }
  DWORD Id() const { return id_; }

 private:
  DWORD id_;
  bool finished_ = false;
  DWORD exit_code_ = 0;
};

// The caller must hold the table's mutex.
std::shared_ptr<KernelObject> LookupLocked(HANDLE handle) {
  auto& t = Table();
  auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.handles.end() ? nullptr : it->second;
}

// Wakes each waiter that names the object, even if only one can acquire it; the others find it
// unsignalled and sleep again. The caller must hold the table's mutex.
void WakeWaitersLocked(KernelObject* object) {
  for (auto* w : Table().waiters) {
    if (std::find(w->objects.begin(), w->objects.end(), object) != w->objects.end()) {
      w->waker->Wake();
    }
  }
}

thread_local DWORD t_last_error = 0;

}  // namespace

HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> object) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  // Raised before use, so the first handle is 0x1004 and a null handle is not given out.
  t.next_handle += 4;
  t.handles[t.next_handle] = std::move(object);
  return reinterpret_cast<HANDLE>(t.next_handle);
}

std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle) {
  std::lock_guard lock(Table().mutex);
  return LookupLocked(handle);
}

// The change runs with the mutex held, so it must not call anything that locks the table again,
// such as LookupKernelObject or SetEvent.
void UpdateKernelObject(KernelObject& object, const std::function<void()>& change) {
  std::lock_guard lock(Table().mutex);
  change();
  WakeWaitersLocked(&object);
}

Thread::Thread(std::function<void()> body) {
  // Reserved before the start, so the id is known here at once and the new thread takes it over
  // before the body runs.
  id_ = detail::ReserveThreadId();
  thread_ = std::thread([id = id_, body = std::move(body)] {
    detail::AdoptThreadId(id);
    body();
  });
}

// Blocks until the body returns; destroying a std::thread that is still joinable would end the
// process.
Thread::~Thread() { Join(); }

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // The old thread must be finished first: assigning over a joinable std::thread calls
    // std::terminate.
    Join();
    thread_ = std::move(other.thread_);
    id_ = other.id_;
  }
  return *this;
}

void Thread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace core

using core::KernelObject;

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Fixed once, so wake-ups that satisfy nothing do not lengthen the wait.
  std::uint64_t deadline = core::DeadlineAfter(timeout_ms);
  auto self = core::detail::Current();
  auto& table = core::Table();
  std::vector<std::shared_ptr<KernelObject>> objects;
  core::WaitTable::Waiter waiter{{}, &self->waker};
  std::unique_lock lock(table.mutex);
  for (DWORD i = 0; i < count; ++i) {
    // An unknown handle returns before the waiter is listed, so there is nothing to take back.
    auto object = core::LookupLocked(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    waiter.objects.push_back(object.get());
    objects.push_back(std::move(object));
  }
  // Listed before the first check and under the same lock, so a change made once the lock is
  // released finds this waiter.
  table.waiters.push_back(&waiter);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (wait_all) {
      // Nothing is acquired until every object is signalled, so a partly met wait uses up no
      // auto-reset event.
      bool all = std::all_of(objects.begin(), objects.end(), [](auto& o) { return o->IsSignalled(); });
      if (all) {
        for (auto& o : objects) o->Acquire();
        result = WAIT_OBJECT_0;
        break;
      }
    } else {
      // The lowest index wins: if objects 1 and 2 are both signalled, only 1 is acquired and the
      // result is WAIT_OBJECT_0 + 1.
      auto it = std::find_if(objects.begin(), objects.end(), [](auto& o) { return o->IsSignalled(); });
      if (it != objects.end()) {
        (*it)->Acquire();
        result = WAIT_OBJECT_0 + static_cast<DWORD>(it - objects.begin());
        break;
      }
    }
    // Tested after the objects, so one signalled just as the time runs out still counts.
    if (deadline != core::kNoDeadline && core::NowMs() >= deadline) break;
    lock.unlock();
    core::detail::WaitOnWaker(self->waker, deadline);
    lock.lock();
  }
  // The list must not keep a pointer to this stack frame after the return.
  table.waiters.erase(std::find(table.waiters.begin(), table.waiters.end(), &waiter));
  return result;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return WaitForMultipleObjects(1, &handle, FALSE, timeout_ms);
}

BOOL CloseHandle(HANDLE handle) {
  auto& t = core::Table();
  // Declared before the lock guard, so it is destroyed after the guard has released the mutex.
  std::shared_ptr<KernelObject> dropped;  // destroyed outside the lock
  std::lock_guard lock(t.mutex);
  auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dropped = std::move(it->second);
  t.handles.erase(it);
  return TRUE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCTSTR) {
  return core::RegisterKernelObject(std::make_shared<core::Event>(manual_reset != FALSE, initial_state != FALSE));
}

namespace {

BOOL ChangeEvent(HANDLE handle, bool on) {
  auto& t = core::Table();
  std::lock_guard lock(t.mutex);
  auto object = core::LookupLocked(handle);
  // The cast gives null both for an unknown handle and for one of another kind, so both fail
  // alike.
  auto* event = dynamic_cast<core::Event*>(object.get());
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Set(on);
  // Switching an event off can satisfy no wait, so only switching it on wakes anyone.
  if (on) core::WakeWaitersLocked(event);
  return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* thread_id) {
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD id = core::detail::ReserveThreadId();
  auto object = std::make_shared<core::ThreadObject>(id);
  HANDLE handle = core::RegisterKernelObject(object);
  // The thread keeps its own reference to the object, so closing the handle early does not destroy
  // it before Finish. Being detached, it is waited for through the handle and not joined.
  std::thread([object, id, start, parameter] {
    core::detail::AdoptThreadId(id);
    DWORD code = start(parameter);
    // Finishes under the table's mutex and then wakes the waiters, which see the exit code and the
    // finished flag together.
    core::UpdateKernelObject(*object, [&] { object->Finish(code); });
  }).detach();
  if (thread_id) *thread_id = id;
  return handle;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) {
  auto& t = core::Table();
  std::lock_guard lock(t.mutex);
  auto object = core::LookupLocked(thread);
  auto* th = dynamic_cast<core::ThreadObject*>(object.get());
  if (!th || !exit_code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exit_code = th->ExitCode();
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  auto object = core::LookupKernelObject(thread);
  auto* th = dynamic_cast<core::ThreadObject*>(object.get());
  // The id is fixed at construction, so it can be read without the lock.
  return th ? th->Id() : 0;
}

DWORD GetCurrentThreadId() { return core::detail::Current()->id; }

DWORD GetLastError() { return core::t_last_error; }
void SetLastError(DWORD error) { core::t_last_error = error; }

void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void DeleteCriticalSection(LPCRITICAL_SECTION) {}
void EnterCriticalSection(LPCRITICAL_SECTION section) { section->mutex.lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->mutex.unlock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return section->mutex.try_lock() ? TRUE : FALSE; }
