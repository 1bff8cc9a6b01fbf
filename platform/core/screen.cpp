/*
 * Keeps the screen's metrics behind a lock and carries a size change to the windows. SetScreenSize
 * stores the size first, then moves the full-screen windows, notifies the top-level ones and
 * invalidates everything, so handlers already read the new numbers.
 */
#include "core/screen.h"

#include "core/guarded.h"
#include "core/message.h"
#include "core/window.h"

namespace core {
namespace {

Guarded<ScreenMetrics> g_metrics;

}  // namespace

ScreenMetrics GetScreenMetrics() { return *g_metrics.Lock(); }

SIZE GetScreenSize() {
  auto metrics = g_metrics.Lock();
  return SIZE{metrics->width, metrics->height};
}

RECT GetWorkArea() {
  ScreenMetrics m = GetScreenMetrics();
  // With the default metrics this is 0, 24, 240, 294: 270 pixels high.
  return RECT{0, m.caption_height, m.width, m.height - m.menu_bar_height};
}

void SetScreenSize(int width, int height) {
  {
    auto metrics = g_metrics.Lock();
    if (metrics->width == width && metrics->height == height) return;
    metrics->width = width;
    metrics->height = height;
  }
  RECT work = GetWorkArea();
  // Every full-screen top-level window follows the screen, owned dialogs
  // (a screen opened over another) included.
  for (HWND h : AllWindows()) {
    if (IsFullScreen(h) && !(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) {
      SetWindowPos(h, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Listed anew, because handlers run by the moves may have created or destroyed windows.
  for (HWND h : AllWindows()) {
    if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) {
      SendNotifyMessage(h, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    }
  }
  InvalidateAll();
}

void RotateScreen() {
  SIZE s = GetScreenSize();
  SetScreenSize(s.cy, s.cx);
}

void ResetScreenForTests() { *g_metrics.Lock() = ScreenMetrics{}; }

}  // namespace core
