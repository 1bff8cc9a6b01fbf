#pragma once

// The headless backend: windows paint into the in-memory framebuffer as
// they always do; this reads it back for tests and writes PNG snapshots on
// request. Nothing is shown and the default wake mechanism stays in place.

#include <filesystem>

#include "core/win_types.h"

namespace display {

// Dispatches everything the calling thread has ready (messages, paints,
// due timers), so the framebuffer shows the current state.
void Settle();

// The screen pixel at (x, y), or CLR_INVALID outside the screen.
COLORREF ScreenPixel(int x, int y);

// Writes the whole screen as a PNG file (its folder is created).
bool WriteSnapshot(const std::filesystem::path& file);

}  // namespace display
