#pragma once

// Threads, events, waits and critical sections.
//
// Kernel objects (events, threads) are named by HANDLEs from one table:
// handle values are never handed out twice, so a stale handle names nothing
// (the calls fail) instead of a newer object. An object lives while a handle
// or a waiter refers to it. Every time-out is measured on the platform clock
// (core/clock.h).

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/error_codes.h"
#include "core/win_types.h"

// ---- Waits ------------------------------------------------------------------
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Thread exit code while the thread runs.
inline constexpr DWORD STILL_ACTIVE = 0x00000103;

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
// wait_all FALSE: returns WAIT_OBJECT_0 + the lowest index that is signalled
// (an auto-reset event is reset by the wait that takes it). wait_all TRUE:
// returns WAIT_OBJECT_0 once all are signalled at the same time.
// WAIT_TIMEOUT when the time-out passes first; WAIT_FAILED for a bad handle.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);
BOOL CloseHandle(HANDLE handle);

// ---- Events -----------------------------------------------------------------
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCTSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- Threads ----------------------------------------------------------------
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Starts a thread at once (CREATE_SUSPENDED is not supported and fails).
// The handle is signalled when the thread has returned; closing it does not
// stop the thread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, std::size_t stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* thread_id);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
DWORD GetCurrentThreadId();
// The id of a thread handle (0 for a bad handle).
DWORD GetThreadId(HANDLE thread);

// ---- Errors -------------------------------------------------------------------
// The calling thread's last error (each thread has its own).
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Critical sections --------------------------------------------------------
// Re-entrant on the same thread. Deleting one only marks it: a lock taken
// after Delete (a shutdown race) still works instead of crashing.
struct CRITICAL_SECTION {
  std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);

namespace core {

// A platform thread (with a thread id, a queue and platform waits) that is
// joined when the object goes away.
class Thread {
 public:
  Thread() = default;
  explicit Thread(std::function<void()> body);
  ~Thread();
  Thread(Thread&& other) noexcept = default;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void Join();
  bool Joinable() const { return thread_.joinable(); }
  DWORD Id() const { return id_; }

 private:
  std::thread thread_;
  DWORD id_ = 0;
};

// A waitable object for other platform modules (for example a socket that
// becomes readable). Signal and Reset wake waiters; Acquire is called under
// the platform's wait lock by a wait that finds the object signalled.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual bool IsSignalled() const = 0;
  // Called when a wait is satisfied by this object (an auto-reset event
  // resets itself here).
  virtual void Acquire() {}
};

// Enters an object into the handle table.
HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle);
// Runs change() under the wait lock, then wakes every thread waiting on
// handles of this object: use it for any state change IsSignalled reads.
void UpdateKernelObject(KernelObject& object, const std::function<void()>& change);

}  // namespace core
