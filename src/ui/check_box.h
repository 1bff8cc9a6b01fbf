#pragma once

// CCheckBox: the owner-drawn check box of forms and page forms, a 12 x 12
// box at the left and a caption (one line, or lines the screen wrapped
// beforehand). It never toggles itself: a tap inside its hit rectangle
// only tells the parent (WM_CHECKBOX_CLICKED), and the parent decides.

#include <memory>

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "afx/cstring_list.h"
#include "afx/cwnd.h"

// The bitmaps, the caption and the state of a check box.
class CheckBoxState {
 public:
  CheckBoxState();

  // Stores the caption, its alignment (0 left, 1 centred, 2 right) and
  // indent; the box is not repainted.
  void SetText(const CString& caption, int alignment, int indent);
  BOOL IsChecked() const { return m_checked; }
  BOOL IsHighlighted() const { return m_highlighted; }

 private:
  friend class CCheckBox;

  CBitmap m_unchecked;
  CBitmap m_checkedBitmap;
  CBitmap m_highlightedUnchecked;
  CBitmap m_highlightedChecked;
  CString m_caption;
  BOOL m_checked = FALSE;
  BOOL m_highlighted = FALSE;
  CFont m_font;
  int m_captionWidth = 0;
  int m_elementId = 0;
  CRect m_hitRect;
  CString m_fieldName;
  CStringList m_lines;
  BOOL m_multiLine = FALSE;
  int m_alignment = 0;
  int m_indent = 0;
};

class CCheckBox : public CWnd {
 public:
  CCheckBox() = default;

  CheckBoxState& State() { return m_state; }
  const CheckBoxState& State() const { return m_state; }

  void SetCheck(BOOL checked);
  void SetHighlight(BOOL highlighted);
  void SetMultiLine(BOOL multi_line) { m_state.m_multiLine = multi_line; }
  // Appends the lines to those the box has.
  void SetLines(const CStringList& lines);
  void SetFieldName(const CString& name) { m_state.m_fieldName = name; }
  CString GetFieldName() const { return m_state.m_fieldName; }
  void SetElementId(int id) { m_state.m_elementId = id; }
  int GetElementId() const { return m_state.m_elementId; }
  // Where a tap counts, as of the last paint.
  CRect GetHitRect() const { return m_state.m_hitRect; }

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);

 private:
  // Widens the box until its caption (or its widest line) fits in our font.
  void FitCaption();

  CheckBoxState m_state;
  DECLARE_MESSAGE_MAP()
};
