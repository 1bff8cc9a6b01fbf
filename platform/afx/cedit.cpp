/*
 * Turns the edit class's methods into EM_ messages sent to the window, which holds all the state;
 * nothing is cached here. Create registers the window class first, because CWnd::Create needs it
 * to exist.
 */
#include "afx/cedit.h"

#include "afx/cedit_control.h"

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  afx::edit::RegisterEditClass();
  return CWnd::Create(kEditClassName, u"", style, rect, parent, id);
}

UINT CEdit::GetLimitText() const { return static_cast<UINT>(Send(EM_GETLIMITTEXT)); }

void CEdit::SetSel(int start, int end, BOOL no_scroll) {
  // Widening through a signed type keeps -1 intact, so the control still sees a negative start.
  Send(EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(start)), static_cast<LPARAM>(end));
  if (!no_scroll) Send(EM_SCROLLCARET);
}

void CEdit::GetSel(int& start, int& end) const {
  DWORD s = 0, e = 0;
  Send(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

// Each half of the packed result stops at 0xFFFF; positions beyond that need the overload with two
// references.
DWORD CEdit::GetSel() const { return static_cast<DWORD>(Send(EM_GETSEL)); }

void CEdit::ReplaceSel(LPCTSTR text, BOOL) { Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }

int CEdit::GetLineCount() const { return static_cast<int>(Send(EM_GETLINECOUNT)); }

int CEdit::LineIndex(int line) const {
  return static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(static_cast<std::intptr_t>(line))));
}

int CEdit::LineLength(int char_index) const {
  return static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(static_cast<std::intptr_t>(char_index))));
}

int CEdit::LineFromChar(int char_index) const {
  return static_cast<int>(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(static_cast<std::intptr_t>(char_index))));
}

int CEdit::GetLine(int index, LPTSTR buffer, int max) const {
  if (!buffer || max <= 0) return 0;
  // The message takes the capacity in the buffer's first character, so max is capped at 16 bits.
  // If the line doesn't exist the result is 0 and this number is still in the buffer, so callers
  // must go by the returned count.
  buffer[0] = static_cast<TCHAR>(max > 0xFFFF ? 0xFFFF : max);
  return static_cast<int>(Send(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

int CEdit::GetFirstVisibleLine() const { return static_cast<int>(Send(EM_GETFIRSTVISIBLELINE)); }

void CEdit::SetMargins(UINT left, UINT right) {
  Send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right));
}

DWORD CEdit::GetMargins() const { return static_cast<DWORD>(Send(EM_GETMARGINS)); }

BOOL CEdit::GetModify() const { return static_cast<BOOL>(Send(EM_GETMODIFY)); }

DWORD CEdit::SetExtendedStyle(DWORD mask, DWORD style) {
  return static_cast<DWORD>(Send(EM_SETEXTENDEDSTYLE, mask, static_cast<LPARAM>(style)));
}

DWORD CEdit::GetExtendedStyle() const { return static_cast<DWORD>(Send(EM_GETEXTENDEDSTYLE)); }
