/*
 * Remembers the window its timer was set on; when the owner's current handle differs, the timer
 * counts as not running.
 */
#include "ui/reply_timer.h"

#include "afx/cwnd.h"

void ReplyTimer::Start() {
  if (IsRunning() || !m_owner.m_hWnd) return;
  m_owner.SetTimer(m_id, m_timeoutMs);
  m_window = m_owner.m_hWnd;
}

void ReplyTimer::Restart() {
  Stop();
  Start();
}

void ReplyTimer::Stop() {
  if (IsRunning()) m_owner.KillTimer(m_id);
  m_window = nullptr;
}

bool ReplyTimer::IsRunning() const { return m_window != nullptr && m_window == m_owner.m_hWnd; }
