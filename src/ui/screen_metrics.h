#pragma once

// The screen quantities every layout is computed from, the orientation the
// screens compare to notice a rotation, the toolkit's one logical font, and
// small drawing and string utilities.
//
// W, H, C and M are read afresh at every call (never cached), so a rotated
// screen is seen at once: W and H the screen's width and height, C the
// height of the shell's caption strip, M the height of the soft-key bar.

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "gdi/gdi_types.h"

int GetScreenW();
int GetScreenH();
int GetCaptionH();
int GetMenuH();

enum ScreenOrientation {
  SCREEN_PORTRAIT = 0,   // W < H
  SCREEN_LANDSCAPE = 1,  // W > H
  SCREEN_SQUARE = 2,     // W == H
};

int GetScreenOrientation();
int OrientationOf(int width, int height);

enum class FontWeight { Normal = FW_NORMAL, Bold = FW_BOLD };
enum class FontUnderline { No, Yes };

// The toolkit's logical font: face "System", cell height 17, the weight,
// underlined for links, character set 0, quality 1. Controls make their
// fonts from it.
LOGFONT MakeToolkitLogFont(FontWeight weight, FontUnderline underline);
inline constexpr int kToolkitFontHeight = 17;

// A solid line of the given width and colour; the DC's pen is left as it
// was. Like every line, it leaves out its end pixel.
void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, int width, COLORREF colour);

// Copies the bitmap to target (or to dc when target is null), centred on
// the screen and 26 pixels above its middle: (W/2 - w/2, H/2 - h/2 - 26).
void DrawCentredBitmap(CDC* dc, CDC* target, HBITMAP bitmap);
inline void DrawCentredBitmap(CDC* dc, CDC* target, CBitmap* bitmap) {
  DrawCentredBitmap(dc, target, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr);
}

// Converts to the OEM code page (UTF-8 here) with the terminating zero.
// Returns 1, or 0 with nothing written when the buffer is too small.
int WideToNarrow(LPCTSTR wide, char* buffer, int size);
