#pragma once

// A screen's time limit on the reply it waits for: one window timer that
// is started only when it does not run yet (or restarted for a wait's next
// step), and stopped when the reply, the limit or the end of the screen
// comes first. The end of the screen needs nothing from the screen:
// destroying the window ends its timers, and destroying the ReplyTimer
// stops it.

#include "core/win_types.h"

class CWnd;

class ReplyTimer {
 public:
  ReplyTimer(CWnd& owner, UINT_PTR id, UINT timeoutMs) : m_owner(owner), m_id(id), m_timeoutMs(timeoutMs) {}
  ReplyTimer(const ReplyTimer&) = delete;
  ReplyTimer& operator=(const ReplyTimer&) = delete;
  ~ReplyTimer() { Stop(); }

  // Starts the timer unless it runs (nothing while the owner has no window).
  void Start();
  // Starts the full limit afresh, whether it runs or not: for a wait that
  // moves on to its next step (connected, then the request sent).
  void Restart();
  // The limit of the next Start or Restart (one that runs keeps its own).
  void SetTimeout(UINT timeoutMs) { m_timeoutMs = timeoutMs; }
  // Stops it when it runs (harmless once the window is gone).
  void Stop();
  // It runs from Start until Stop, or until the window it was started on
  // is destroyed (a window's timers go with it).
  bool IsRunning() const;
  // A WM_TIMER with this id is this timer's, while it runs.
  bool IsThis(UINT_PTR id) const { return id == m_id && IsRunning(); }

 private:
  CWnd& m_owner;
  UINT_PTR m_id;
  UINT m_timeoutMs;
  // The window the timer was set on; null while it does not run.
  HWND m_window = nullptr;
};
