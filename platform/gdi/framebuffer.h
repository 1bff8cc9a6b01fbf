#pragma once

// The phone's screen: a 32-bit framebuffer the size of the simulated screen
// (core/screen.h: 240 x 320, turnable to 320 x 240 at run time). When the
// screen size changes, the next use gets a new, white framebuffer of the new
// size; the window layer repaints every window into it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/surface.h"

namespace gdi {

SurfacePtr ScreenSurface();
int ScreenWidth();
int ScreenHeight();

// Counts framebuffer replacements (each size change).
std::uint64_t ScreenGeneration();

// Grows whenever something may have drawn into the framebuffer (a drawing
// operation on a screen device context, a new framebuffer): a display shows
// a frame only when it changed since the one shown last.
std::uint64_t ScreenDrawCount();
// Called by the drawing layer, with its lock held, before drawing to the
// screen: area (screen pixels) bounds what the drawing may touch.
void NoteScreenDrawn(const RECT& area);
// The parts of the framebuffer that may have been drawn into since the
// last call (the whole screen after a new framebuffer; none when nothing
// was), forgotten as they are taken: a display sends only those to its
// window. At most kMaxDamageRects rectangles, inside the screen; areas far
// apart stay apart (a key's change at the bottom and the caption strip at
// the top), more are merged where merging adds the least area.
inline constexpr std::size_t kMaxDamageRects = 4;
std::vector<RECT> TakeScreenDamage();

// Drops the framebuffer (the next use makes a white one).
void ResetScreen();

}  // namespace gdi
