#pragma once

// CTextLabel: static text, or with the link style a focusable link. It
// draws one line, word-wrapped text, or lines the screen prepared, and
// carries what the page viewer needs to follow a link.

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "afx/cstring_list.h"
#include "afx/cwnd.h"

class CTextLabel : public CWnd {
 public:
  CTextLabel();

  void SetText(const CString& text) { m_text = text; }
  void SetWrappedText(const CString& text) {
    m_text = text;
    m_wrap = TRUE;
  }
  CString GetText() const { return m_text; }
  // Replaces the lines.
  void SetLines(const CStringList& lines);
  int GetLineCount() const { return m_lines.GetCount(); }
  // The line at that index, empty past the end.
  CString GetLine(int index) const;
  // The style setters do not repaint: screens set them before the first
  // paint.
  void SetLinkStyle(BOOL link) { m_link = link; }
  void SetUnderline(BOOL underline) { m_underline = underline; }
  void SetBold(BOOL bold) { m_bold = bold; }
  BOOL IsBold() const { return m_bold; }
  BOOL IsWrapped() const { return m_wrap; }
  void SetTextColour(COLORREF colour) { m_colour = colour; }
  // The focus look of a link; repaints.
  void SetPressed(BOOL pressed);
  BOOL IsPressed() const { return m_pressed; }

  void SetLinkTarget(const CString& target) { m_linkTarget = target; }
  CString GetLinkTarget() const { return m_linkTarget; }
  void SetHintText(const CString& hint) { m_hintText = hint; }
  CString GetHintText() const { return m_hintText; }
  void SetActionCode(int code) { m_actionCode = code; }
  int GetActionCode() const { return m_actionCode; }
  void SetActionArgument(const CString& argument) { m_actionArgument = argument; }
  CString GetActionArgument() const { return m_actionArgument; }

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);

 private:
  CFont* CurrentFont();
  // Widens the label until its line (its lines, or for wrapped text its
  // widest word) fits in our font.
  void FitCaption();

  CString m_text;
  BOOL m_pressed = FALSE;
  BOOL m_link = FALSE;
  BOOL m_underline = FALSE;
  BOOL m_bold = FALSE;
  CFont m_normalFont;
  CFont m_underlinedFont;
  CFont m_boldUnderlinedFont;
  CFont m_boldFont;
  CString m_linkTarget;
  CString m_hintText;
  int m_actionCode = 0;
  CString m_actionArgument;
  COLORREF m_colour = RGB(0, 0, 0);
  BOOL m_wrap = FALSE;
  CStringList m_lines;

  DECLARE_MESSAGE_MAP()
};
