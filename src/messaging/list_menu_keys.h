#pragma once

// The key filter the list menus share with most form screens: Enter, Back
// and the four direction keys go straight to the focused window's own
// WM_KEYDOWN handler instead of through the dialog manager, so the screen
// decides what they do.

#include "core/win_types.h"

class CDialog;
struct MSG;

// TRUE when the message was one of those keys and has been dispatched;
// otherwise the dialog's own pre-translation decides.
BOOL PreTranslateListMenuKeys(CDialog* dialog, MSG* msg);
// Only the key test: a key-down of Enter, Back or a direction key.
bool IsListMenuKey(const MSG& msg);
