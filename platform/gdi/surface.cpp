/*
 * Creates a pixel buffer that starts black, with negative sizes taken as zero, and fills it with
 * one colour.
 */
#include "gdi/surface.h"

#include <algorithm>

namespace gdi {

Surface::Surface(int width, int height, PixelFormat format)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      pixels_(static_cast<std::size_t>(width_) * height_, kBlack) {}

void Surface::Fill(std::uint32_t p) { std::fill(pixels_.begin(), pixels_.end(), mono() ? ToMono(p) : p); }

}  // namespace gdi
