#pragma once

// The short list of the IM gateway popups (the gateway chooser and a
// gateway's actions): rows of text with one selected, moved with wrap-around,
// drawn in a framed popup with a title band and a shadow, and hit-tested
// against the rows as last drawn.

#include <vector>

#include "afx/crect.h"
#include "afx/cstring.h"
#include "core/win_types.h"

class CWnd;

class ImPopupList {
 public:
  inline static const COLORREF kSelectionFrame = RGB(51, 102, 153);
  inline static const COLORREF kSelectionFill = RGB(241, 241, 241);
  inline static const COLORREF kGreyText = RGB(172, 168, 153);

  void SetRows(std::vector<CString> rows) { m_rows = std::move(rows); }
  // A separator line above this row, and the rows from it 6 pixels lower.
  void SetSeparatorBefore(int row) { m_separatorBefore = row; }
  // A row drawn grey (-1: none).
  void SetGreyRow(int row) { m_greyRow = row; }

  int GetSelection() const { return m_selection; }
  void SetSelection(int row) { m_selection = row; }
  // Up (-1) or Down (+1), wrapping at both ends.
  void Step(int delta);
  // Up and Down move the selection and repaint `window`; false for other keys.
  bool StepOnKey(CWnd& window, UINT key);
  // The row whose rectangle as last drawn holds the point, or -1.
  int HitTest(CPoint point) const;
  const std::vector<CRect>& GetRowRects() const { return m_rects; }

  // Places `window` at the popup rectangle.
  static void PlaceWindow(CWnd& window);
  // Draws the whole popup into the window's client area in one blit.
  void Paint(CWnd& window, const CString& title);

 private:
  std::vector<CString> m_rows;
  std::vector<CRect> m_rects;
  int m_selection = 0;
  int m_separatorBefore = -1;
  int m_greyRow = -1;
};
