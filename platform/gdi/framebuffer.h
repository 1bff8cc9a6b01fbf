#pragma once

// The phone's screen: a 32-bit framebuffer of 240 x 320 pixels that can be
// turned to 320 x 240 at run time, with the heights of the shell's caption
// strip and soft-key bar.

#include <cstdint>
#include <functional>

#include "gdi/surface.h"

namespace gdi {

inline constexpr int kPortraitWidth = 240;
inline constexpr int kPortraitHeight = 320;
inline constexpr int kCaptionHeight = 24;
inline constexpr int kMenuHeight = 26;

SurfacePtr ScreenSurface();
int ScreenWidth();
int ScreenHeight();
int CaptionHeight();
int MenuHeight();

// Changes the screen size (a new, white framebuffer). Listeners run after
// the change, outside the drawing lock.
void SetScreenSize(int width, int height);
// Swaps width and height.
void RotateScreen();
void SetBarHeights(int caption, int menu);
// Back to 240 x 320 with the default bars; listeners are kept.
void ResetScreen();

// Counts every change of the screen size.
std::uint64_t ScreenGeneration();

// Called after every size change (the window layer repaints everything).
using ScreenListener = std::function<void()>;
int AddScreenListener(ScreenListener listener);
void RemoveScreenListener(int id);

}  // namespace gdi
