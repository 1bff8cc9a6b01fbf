#pragma once

// The edit inside a field control. It tells its box when it gains or loses
// the keyboard focus (WM_EDIT_FOCUS) and hands the keys that move between
// rows (Up, Down, Enter) to the box, which passes them to the dialog. A
// locked edit ignores focus changes while its screen waits for a reply.

#include "afx/cedit.h"

class CInputEdit : public CEdit {
 public:
  CInputEdit() = default;

  void SetLocked(BOOL locked) { m_locked = locked; }
  BOOL IsLocked() const { return m_locked; }

  afx_msg void OnSetFocus(CWnd* old_wnd);
  afx_msg void OnKillFocus(CWnd* new_wnd);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);

 private:
  BOOL m_locked = FALSE;
  DECLARE_MESSAGE_MAP()
};
