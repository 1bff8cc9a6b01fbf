#pragma once

// PNG encoding of the framebuffer or any surface, for snapshots.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "gdi/surface.h"

namespace display {

std::vector<std::uint8_t> EncodePng(const gdi::Surface& surface);
// Writes the file, creating its folder; false on any failure.
bool WritePng(const std::filesystem::path& file, const gdi::Surface& surface);

}  // namespace display
