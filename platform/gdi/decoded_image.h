#pragma once

// What the picture readers hand back: the pixels of a decoded picture, and
// why one was refused.

#include <cstdint>
#include <vector>

namespace gdi {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, top row first
};

enum class ImageError {
  None,
  NotThisFormat,  // the data does not start as this format does
  TooLarge,       // more pixels than the caller allows: refused before decoding
  TooManyScans,   // a JPEG with more scans than any real picture has
  Damaged,        // anything else the reader could not read
};

// Pixels with transparency are shown over white, the colour of the forms
// they appear on.
inline std::uint32_t OverWhite(unsigned r, unsigned g, unsigned b, unsigned a) {
  const unsigned ia = 255 - a;
  r = (r * a + 255 * ia + 127) / 255;
  g = (g * a + 255 * ia + 127) / 255;
  b = (b * a + 255 * ia + 127) / 255;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace gdi
