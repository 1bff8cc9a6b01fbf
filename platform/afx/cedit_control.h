#pragma once

// The edit control as a window class: the "EDIT" class procedure, which
// joins the text model, the layout, the drawing and the key handling, and
// answers the edit messages. CEdit wraps a window of this class; a dialog
// template's EDIT controls are windows of it too.

#include "core/win_types.h"

namespace afx::edit {

// Registers the "EDIT" class; harmless when it is registered already.
void RegisterEditClass();

// The class procedure (what default processing of a CEdit reaches).
LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// For tests: the caret's rectangle in client coordinates, and whether the
// control shows its caret (it has the focus).
RECT CaretRectForTests(HWND edit);
bool HasCaretForTests(HWND edit);
// The horizontal scroll in pixels and the first line in view.
int XScrollForTests(HWND edit);
int FirstVisibleLineForTests(HWND edit);

}  // namespace afx::edit
