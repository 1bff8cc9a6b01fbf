#include "ui/reply_timer.h"

#include "afx/cwnd.h"

void ReplyTimer::Start() {
  if (m_running || !m_owner.m_hWnd) return;
  m_owner.SetTimer(m_id, m_timeoutMs);
  m_running = true;
}

void ReplyTimer::Stop() {
  if (m_running && m_owner.m_hWnd) m_owner.KillTimer(m_id);
  m_running = false;
}
