#pragma once

// Pixel checks every screen must pass, whichever screen it is: no pixel of
// the screen keeps what an earlier frame left there, and no label's text is
// cut (at its bottom, or a single line wider than the label).

#include <string>
#include <vector>

#include "core/win_types.h"

namespace test_support {

// A colour no screen draws: what an earlier frame left on the screen.
inline constexpr COLORREF kEarlierFrame = RGB(255, 0, 254);

// Paints the whole screen in kEarlierFrame and asks every window to paint
// again (the pixels are looked at once the paints are done).
void LeaveEarlierFrame();
// The pixels in the screen rectangle of `window` (the whole screen under
// the caption strip when null) that still show kEarlierFrame.
int EarlierFramePixels(HWND window = nullptr);
// The texts of the shown labels inside `window` that their label cuts.
std::vector<std::string> CutLabels(HWND window);

}  // namespace test_support
