#pragma once

// Painting windows: paint, client and window device contexts on the screen.
//
// A window's DC shows only what of the window is visible on the screen: the
// part inside all its ancestors' client areas, without its visible children,
// without the siblings above it, and without the top-level windows and
// popups above its own top-level window. So a parent never paints over its
// children, nor a window below over one above.

#include "gdi/gdi_types.h"

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;  // TRUE when the background still needs erasing
  RECT rcPaint;         // the update rectangle, client coordinates
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Takes the window's update rectangle, sends WM_ERASEBKGND when an erase
// was asked for, and returns a DC clipped to the update rectangle.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// The client area's DC (null hwnd: the whole screen).
HDC GetDC(HWND hwnd);
// The whole window, frame included.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HWND WindowFromDC(HDC hdc);

namespace gdi {

// The colour of the default erase (what DefWindowProc's WM_ERASEBKGND fills).
inline constexpr COLORREF kWindowBackground = RGB(255, 255, 255);

}  // namespace gdi
