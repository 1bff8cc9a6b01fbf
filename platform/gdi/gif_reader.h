#pragma once

// Our own reader of the first picture of a GIF file (87a or 89a, LZW,
// interlaced or not), for pictures shown on screens and pages. The picture
// has the file's logical screen size; what the first image does not cover,
// and its transparent pixels, show white. Both the screen and the image size
// are checked against the caller's pixel budget before anything is decoded,
// and decoding stops once the image is full, so the work is bounded by the
// file's length and the picture's size.

#include <cstdint>
#include <span>

#include "gdi/decoded_image.h"

namespace gdi {

ImageError DecodeGif(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out);

}  // namespace gdi
