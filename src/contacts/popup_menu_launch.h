#pragma once

// How screens elsewhere open the popup menu (CPopupMenuDlg) on a short list
// of their own texts, without knowing the menu's class.

#include <vector>

#include "afx/cstring.h"

class CWnd;

// Runs the popup menu titled `title` over parent, with one selectable item
// per text (empty arguments) and the Back / Select soft keys. The index of
// the chosen text, or -1 when Back closed the menu or nothing was chosen.
int RunPopupListMenu(CWnd* parent, const CString& title, const std::vector<CString>& items);
