#pragma once

// The simulated screen: its size and the strips the shell keeps for itself.
// The paint layer owns the framebuffer and GetSystemMetrics and reads the
// numbers here afresh on every call.

#include "core/win_types.h"

namespace core {

struct ScreenMetrics {
  int width = 240;
  int height = 320;
  int caption_height = 24;   // the shell's caption strip at the top
  int menu_bar_height = 26;  // the soft-key bar at the bottom
};

ScreenMetrics GetScreenMetrics();
SIZE GetScreenSize();
// Changes the screen size (a rotation swaps width and height). When the size
// changes: full-screen windows are moved onto the new work area (they get
// WM_SIZE), every top-level window gets WM_SETTINGCHANGE with
// SETTINGCHANGE_RESET, and every window is invalidated.
void SetScreenSize(int width, int height);
// Swaps width and height.
void RotateScreen();
// The screen minus the caption strip and the soft-key bar.
RECT GetWorkArea();

}  // namespace core
