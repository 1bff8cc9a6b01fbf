#pragma once

// What the user sees of the input panel: a keyboard drawn in the panel's
// rectangle, right above the soft-key bar, in front of every screen. It is
// a picture only (typing comes from the device's keys); the panel's state
// lives in input_panel.cpp, which shows and hides this window with it.

#include "core/win_types.h"

namespace shell {

// Shows the panel's window at the panel's rectangle (made on first use, on
// the calling thread), or hides it. Clicks and activation pass it by.
void ShowInputPanelWindow(bool show);
// The panel's window, or null before it was first shown.
HWND InputPanelWindow();

}  // namespace shell
