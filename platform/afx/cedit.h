#pragma once

// CEdit: the class layer's edit control, a CWnd bound to a window of the
// "EDIT" class. Its methods are the edit messages; a class derived from it
// handles messages first and reaches the edit's own behaviour through
// default processing.

#include "afx/cedit_messages.h"
#include "afx/cwnd.h"

class CEdit : public CWnd {
 public:
  CEdit() = default;

  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Typing stops at max characters (0: the default); text set by the
  // program is not cut.
  void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max, 0); }
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max), 0); }
  UINT GetLimitText() const;

  // Clamped to the text; start -1 removes the selection.
  void SetSel(int start, int end, BOOL no_scroll = FALSE);
  void SetSel(DWORD selection, BOOL no_scroll = FALSE) {
    SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), no_scroll);
  }
  void GetSel(int& start, int& end) const;
  DWORD GetSel() const;
  void ReplaceSel(LPCTSTR text, BOOL can_undo = FALSE);

  int GetLineCount() const;
  int LineIndex(int line = -1) const;
  int LineLength(int char_index = -1) const;
  int LineFromChar(int char_index = -1) const;
  // Copies line `index` into buffer (at most max characters, no terminator).
  int GetLine(int index, LPTSTR buffer, int max) const;
  int GetFirstVisibleLine() const;

  void SetMargins(UINT left, UINT right);
  DWORD GetMargins() const;
  BOOL SetReadOnly(BOOL read_only = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, read_only, 0)); }
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified, 0); }
  // Returns the extended style before the change (mask 0: every bit).
  DWORD SetExtendedStyle(DWORD mask, DWORD style);
  DWORD GetExtendedStyle() const;

 private:
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessage(m_hWnd, msg, wParam, lParam);
  }
};
