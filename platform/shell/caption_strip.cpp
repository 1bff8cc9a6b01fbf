/*
 * Paints the shell's top band directly on the screen from a lock-guarded program name and the
 * local time, both read afresh on each draw.
 */
#include "shell/caption_strip.h"

#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/guarded.h"
#include "core/screen.h"
#include "gdi/gdi.h"
#include "gdi/paint.h"
#include "shell/shell_font.h"

namespace shell {

namespace {

constexpr COLORREF kStripColour = RGB(24, 37, 58);
constexpr COLORREF kStripText = RGB(255, 255, 255);
constexpr int kMargin = 4;

Guarded<std::u16string>& CaptionName() {
  static Guarded<std::u16string> name;
  return name;
}

}  // namespace

// Null is stored as an empty name. The strip changes only at the next DrawCaptionStrip, since
// nothing is drawn here.
void SetCaptionName(const char16_t* name) { *CaptionName().Lock() = name ? name : u""; }

void DrawCaptionStrip() {
  const core::ScreenMetrics m = core::GetScreenMetrics();
  if (m.caption_height <= 0) return;
  // Copied so that the lock is released before any drawing.
  const std::u16string name = *CaptionName().Lock();
  SYSTEMTIME now;
  GetLocalTime(&now);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%d:%02d", now.wHour, now.wMinute);
  const std::u16string time(clock, clock + std::char_traits<char>::length(clock));

  HDC dc = GetDC(nullptr);
  if (!dc) return;
  RECT strip{0, 0, m.width, m.caption_height};
  FillSolidRect(dc, &strip, kStripColour);
  HFONT font = CreateShellFont(FW_BOLD);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kStripText);
  RECT text{kMargin, 0, m.width - kMargin, m.caption_height};
  DrawText(dc, time.c_str(), static_cast<int>(time.size()), &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // Keeps the name clear of the time: with a width of 240, text.right goes from 236 to 188, and a
  // longer name ends in an ellipsis.
  text.right -= 48;
  DrawText(dc, name.c_str(), static_cast<int>(name.size()), &text,
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}

}  // namespace shell
