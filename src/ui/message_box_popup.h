#pragma once

// Placement and soft keys of the message box, the progress window and the
// main dialog, on the form toolkit's helpers.

#include "core/win_types.h"

namespace popup {

// The popup rectangle in screen coordinates: with H' = H - M,
// x = W/16, y = C + 2H'/25, width 8W/9, height y + 3H'/5 (portrait) or
// y + 11H'/20 (landscape and square). The height includes y, as the
// device's popups have it.
RECT PopupRect();
// The two 8 x 4 scroll arrows inside a popup's client rectangle.
void ClientArrowRects(const RECT& client, RECT* up, RECT* down);
// A soft-key bar for the window from a menu resource (flags as
// SHCreateMenuBar takes them); null when the menu does not exist.
HWND CreateBar(HWND window, UINT menuId, DWORD flags);
// The phone's Done button is hidden on every screen of the program.
void HideDone(HWND window);

}  // namespace popup
