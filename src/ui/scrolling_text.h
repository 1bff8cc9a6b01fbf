#pragma once

// ScrollingText: a text shown in a rectangle of a window, broken into lines
// as a hidden multi-line edit of that width breaks them, and scrolled one
// line at a time with two arrows when it does not fit. The message box and
// the help viewer each own one; after a rotation it wraps the text again for
// the new width and moves the arrows to the new edge.

#include <memory>
#include <vector>

#include "afx/crect.h"
#include "afx/cstring.h"
#include "core/win_types.h"

class CDC;
class CInputBox;
class CWnd;

class ScrollingText {
 public:
  // The text area inside the owner's client rectangle: below the title
  // band, clear of the arrows at the right edge.
  static constexpr int kInsetLeft = 4;
  static constexpr int kInsetTop = 20;
  static constexpr int kInsetRight = 12;
  static constexpr int kInsetBottom = 4;

  ScrollingText(CWnd& owner, UINT upArrowId, UINT downArrowId);
  ~ScrollingText();
  ScrollingText(const ScrollingText&) = delete;
  ScrollingText& operator=(const ScrollingText&) = delete;

  void SetText(const CString& text) { m_text = text; }
  const CString& GetText() const { return m_text; }

  // Both arrows at the owner's client arrow places, with this style.
  void CreateArrows(DWORD style);
  // Breaks the text for the owner's client rectangle from the first line;
  // with replaceNewlines every "\n" becomes "\r\n" first.
  void Wrap(bool replaceNewlines);
  // Shows each arrow while lines lie beyond it.
  void UpdateArrows();
  // One line up or down while the arrow on that side is shown.
  void ScrollUp();
  void ScrollDown();
  // At every paint: after a rotation, wraps again, moves the arrows and
  // updates them.
  void FollowRotation();
  // The wrapped lines one per row: all of them when the text fits, else
  // the visible ones (empty lines then take no row); format adds e.g.
  // DT_CENTER.
  void Draw(CDC* dc, UINT format) const;

  bool Overflows() const { return m_lineCount * m_lineHeight > m_textRect.Height(); }
  bool IsUpArrowShown() const;
  bool IsDownArrowShown() const;
  const CRect& GetTextRect() const { return m_textRect; }
  int GetLineCount() const { return m_lineCount; }
  int GetFirstVisibleLine() const { return m_firstVisible; }
  int GetLastVisibleLine() const { return m_lastVisible; }
  int GetLineHeight() const { return m_lineHeight; }
  const std::vector<CString>& GetLines() const { return m_lines; }

 private:
  void MoveArrows();

  CWnd& m_owner;
  UINT m_upArrowId;
  UINT m_downArrowId;
  CString m_text;
  CRect m_textRect;
  int m_firstVisible = 0;
  int m_lastVisible = 0;
  int m_lineCount = 0;
  int m_lineHeight = 0;
  std::vector<CString> m_lines;
  int m_orientation;
  std::unique_ptr<CInputBox> m_upArrow;
  std::unique_ptr<CInputBox> m_downArrow;
};
