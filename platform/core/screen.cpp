#include "core/screen.h"

#include <mutex>

#include "core/message.h"
#include "core/window.h"

namespace core {
namespace {

std::mutex g_mutex;
ScreenMetrics g_metrics;

}  // namespace

ScreenMetrics GetScreenMetrics() {
  std::lock_guard lock(g_mutex);
  return g_metrics;
}

SIZE GetScreenSize() {
  std::lock_guard lock(g_mutex);
  return SIZE{g_metrics.width, g_metrics.height};
}

RECT GetWorkArea() {
  ScreenMetrics m = GetScreenMetrics();
  return RECT{0, m.caption_height, m.width, m.height - m.menu_bar_height};
}

void SetScreenSize(int width, int height) {
  {
    std::lock_guard lock(g_mutex);
    if (g_metrics.width == width && g_metrics.height == height) return;
    g_metrics.width = width;
    g_metrics.height = height;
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

void ResetScreenForTests() {
  std::lock_guard lock(g_mutex);
  g_metrics = ScreenMetrics{};
}

}  // namespace core
