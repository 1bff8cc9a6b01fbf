#pragma once

// A screen's time limit on the reply it waits for: one window timer that
// is started only when it does not run yet, and stopped when the reply,
// the limit or the end of the screen comes first.

#include "core/win_types.h"

class CWnd;

class ReplyTimer {
 public:
  ReplyTimer(CWnd& owner, UINT_PTR id, UINT timeoutMs) : m_owner(owner), m_id(id), m_timeoutMs(timeoutMs) {}
  ReplyTimer(const ReplyTimer&) = delete;
  ReplyTimer& operator=(const ReplyTimer&) = delete;

  // Starts the timer unless it runs.
  void Start();
  // Stops it when it runs (harmless once the window is gone).
  void Stop();
  bool IsRunning() const { return m_running; }
  // A WM_TIMER with this id is this timer's, while it runs.
  bool IsThis(UINT_PTR id) const { return m_running && id == m_id; }

 private:
  CWnd& m_owner;
  UINT_PTR m_id;
  UINT m_timeoutMs;
  bool m_running = false;
};
