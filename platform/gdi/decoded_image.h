#pragma once

// What the picture readers hand back: the pixels of a decoded picture, and
// why one was refused; and what they share on the way there: the pixel
// budget, the buffer a library decodes into, and the move from its bytes to
// the picture's pixels.

#include <cstddef>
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

// Whether a picture of width x height pixels stays within the caller's
// budget. Checked on the size a file declares, before anything is decoded.
inline bool FitsPixelBudget(std::uint64_t width, std::uint64_t height, long long maxPixels) {
  if (maxPixels < 0) return false;
  // width x height <= maxPixels, without the product overflowing.
  return width == 0 || height <= static_cast<std::uint64_t>(maxPixels) / width;
}

// Sizes `buffer` to width x height pixels of four bytes, all zero, and
// gives its data; null when that memory cannot be had (the picture is then
// refused). It never throws: the readers call it from inside the picture
// libraries, which leave by longjmp.
std::uint8_t* FourBytePixels(std::vector<std::uint8_t>& buffer, std::size_t width, std::size_t height) noexcept;

// Fills `out` with a width x height picture from `bytes`, four a pixel, top
// row first: `pixel` makes each 0xFFRRGGBB value from its four bytes.
template <typename Pixel>
void FillPicture(const std::vector<std::uint8_t>& bytes, int width, int height, DecodedImage& out, Pixel pixel) {
  out.width = width;
  out.height = height;
  out.pixels.resize(bytes.size() / 4);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = pixel(&bytes[i * 4]);
}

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
