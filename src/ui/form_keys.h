#pragma once

// The key filter most form screens and the list menus share: Enter, Back
// and the four direction keys go straight to the focused window (which
// forwards them to the screen's own WM_KEYDOWN handler) instead of through
// the dialog manager, so the screen decides what they do.

#include "core/win_types.h"

struct MSG;

// A key-down of Enter, Back or a direction key.
bool IsFormKey(const MSG& msg);
// Dispatches the message when it is one of those keys; true when it did.
// A screen's PreTranslateMessage returns TRUE then, and otherwise asks its
// base class.
bool DispatchFormKey(MSG* msg);
