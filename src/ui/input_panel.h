#pragma once

// The input panel (the on-screen keyboard) as the toolkit and the screens
// see it: whether it is up, what it covers, and where a control at the
// screen's bottom goes so that the panel does not hide it. This is the one
// place that asks the shell about the panel's state.

#include <optional>

#include "core/win_types.h"

// The screen rectangle the panel covers while it is up; none while it is
// down.
std::optional<RECT> InputPanelCover();
// True while the panel is up.
bool IsInputPanelUp();
// A rectangle at the screen's bottom (the down arrow's) raised by the
// panel's height while the panel is up, where it is seen; unchanged while
// the panel is down.
RECT AboveInputPanel(RECT rect);
