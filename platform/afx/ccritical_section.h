/*
 * Wraps a CRITICAL_SECTION for its whole life and pairs it with a scope guard that remembers
 * whether it holds the lock.
 */
#pragma once

// A re-entrant lock with the class layer's names.

#include "core/sync.h"

class CCriticalSection {
 public:
  CCriticalSection() { InitializeCriticalSection(&m_sect); }
  ~CCriticalSection() { DeleteCriticalSection(&m_sect); }
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  BOOL Lock() {
    EnterCriticalSection(&m_sect);
    return TRUE;
  }
  BOOL Unlock() {
    LeaveCriticalSection(&m_sect);
    return TRUE;
  }
  operator CRITICAL_SECTION*() { return &m_sect; }

  CRITICAL_SECTION m_sect;
};

// Locks for the life of the scope (the class layer's CSingleLock shape).
class CSingleLock {
 public:
  // The default leaves the section unlocked: callers pass TRUE or call Lock themselves.
  explicit CSingleLock(CCriticalSection* section, BOOL initial_lock = FALSE) : section_(section) {
    if (initial_lock) Lock();
  }
  ~CSingleLock() { Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  BOOL Lock() {
    // A second Lock through the same guard does not enter again, so one Unlock balances any number
    // of them; a null section yields FALSE.
    if (!locked_ && section_) locked_ = section_->Lock();
    return locked_;
  }
  BOOL Unlock() {
    if (locked_) section_->Unlock();
    locked_ = FALSE;
    return TRUE;
  }
  BOOL IsLocked() const { return locked_; }

 private:
  CCriticalSection* section_;
  BOOL locked_ = FALSE;
};
