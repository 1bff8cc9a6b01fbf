/*
 * Reads the screen's sizes from the system, derives the orientation from them, and adds font,
 * drawing and string helpers. Nothing is kept between calls, so values read before and after a
 * rotation can differ. OrientationOf takes its sizes as arguments and so also judges a pair the
 * caller already holds.
 */
#include "ui/screen_metrics.h"

#include <algorithm>
#include <cstring>
#include <string>

int GetScreenW() { return GetSystemMetrics(SM_CXSCREEN); }
int GetScreenH() { return GetSystemMetrics(SM_CYSCREEN); }
int GetCaptionH() { return GetSystemMetrics(SM_CYCAPTION); }
int GetMenuH() { return GetSystemMetrics(SM_CYMENU); }

int OrientationOf(int width, int height) {
  if (width < height) return SCREEN_PORTRAIT;
  if (width > height) return SCREEN_LANDSCAPE;
  return SCREEN_SQUARE;
}

int GetScreenOrientation() { return OrientationOf(GetScreenW(), GetScreenH()); }

LOGFONT MakeToolkitLogFont(FontWeight weight, FontUnderline underline) {
  LOGFONT lf;
  lf.lfHeight = kToolkitFontHeight;
  lf.lfWidth = 0;
  lf.lfEscapement = 0;
  lf.lfOrientation = 0;
  lf.lfWeight = static_cast<LONG>(weight);
  lf.lfItalic = 0;
  lf.lfUnderline = underline == FontUnderline::Yes ? 1 : 0;
  lf.lfStrikeOut = 0;
  lf.lfCharSet = 0;
  lf.lfOutPrecision = 0;
  lf.lfClipPrecision = 0;
  lf.lfQuality = 1;
  lf.lfPitchAndFamily = 0;
  const std::u16string face = u"System";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return lf;
}

void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, int width, COLORREF colour) {
  if (!dc) return;
  CPen pen(PS_SOLID, width, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  // The old pen goes back before the local one is destroyed, as a pen must not be deleted while a
  // DC holds it.
  dc->SelectObject(old);
}

void DrawCentredBitmap(CDC* dc, CDC* target, HBITMAP bitmap) {
  if (!dc || !bitmap) return;
  BITMAP bm;
  if (!GetObject(bitmap, sizeof bm, &bm)) return;
  CDC mem;
  if (!mem.CreateCompatibleDC(dc)) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  const int x = GetScreenW() / 2 - bm.bmWidth / 2;
  // On a 240 x 320 screen a 100 x 50 bitmap lands at x = 120 - 50 = 70, y = 160 - 25 - 26 = 109.
  const int y = GetScreenH() / 2 - bm.bmHeight / 2 - 26;
  CDC* to = target ? target : dc;
  to->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
}

int WideToNarrow(LPCTSTR wide, char* buffer, int size) {
  const std::string narrow = CString(wide ? wide : u"").ToOem();
  const std::size_t needed = narrow.size() + 1;
  // Counts converted bytes plus the terminator: "abc" needs 4. A negative size is refused before
  // the cast would turn it into a huge one.
  if (!buffer || size < 0 || static_cast<std::size_t>(size) < needed) return 0;
  std::memcpy(buffer, narrow.c_str(), needed);
  return 1;
}
