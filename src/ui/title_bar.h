#pragma once

// CTitleBar: the 20-pixel caption strip at the top of a screen (and the
// page viewer's status line). It follows a rotation by itself, at its next
// paint.

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "afx/cwnd.h"

inline constexpr int kTitleBarHeight = 20;

class CTitleBar : public CWnd {
 public:
  CTitleBar();

  void SetTitle(const CString& title);
  CString GetTitle() const { return m_title; }
  void SetFormat(UINT format) { m_format = format; }
  // Spans the screen's width (placed at (0, 0)) or sits inside its parent.
  void SetFullWidth(BOOL full_width) { m_fullWidth = full_width; }
  BOOL IsFullWidth() const { return m_fullWidth; }
  // Moves the bar when the screen turned since it was last placed.
  void UpdatePosition();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

 private:
  CString m_title;
  int m_orientation;
  UINT m_format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  CFont m_font;
  BOOL m_fullWidth = TRUE;

  DECLARE_MESSAGE_MAP()
};
