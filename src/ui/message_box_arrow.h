#pragma once

// The message box's scroll arrows: an 8 x 4 picture that tells the box
// (WM_FIELD_ACTIVATED with its id) when it is tapped.

#include "afx/cwnd.h"
#include "gdi/gdi_types.h"

class CMessageBoxArrow : public CWnd {
 public:
  enum Direction { kUp, kDown };

  explicit CMessageBoxArrow(Direction direction);
  ~CMessageBoxArrow() override;

  BOOL Create(const RECT& rect, CWnd* parent, UINT id);
  // Popups paint every pixel themselves.
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);

  DECLARE_MESSAGE_MAP()

 private:
  HBITMAP m_bitmap = nullptr;
};
