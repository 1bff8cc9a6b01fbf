#pragma once

// The phone's screen: a 32-bit framebuffer the size of the simulated screen
// (core/screen.h: 240 x 320, turnable to 320 x 240 at run time). When the
// screen size changes, the next use gets a new, white framebuffer of the new
// size; the window layer repaints every window into it.

#include <cstdint>

#include "gdi/surface.h"

namespace gdi {

SurfacePtr ScreenSurface();
int ScreenWidth();
int ScreenHeight();

// Counts framebuffer replacements (each size change).
std::uint64_t ScreenGeneration();

// Drops the framebuffer (the next use makes a white one).
void ResetScreen();

}  // namespace gdi
