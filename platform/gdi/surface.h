#pragma once

// A pixel buffer: the screen, a bitmap. Pixels are 0xAARRGGBB with alpha
// always 0xFF. A monochrome surface holds only black and white pixels.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/win_types.h"

namespace gdi {

enum class PixelFormat { Colour, Mono };

inline constexpr std::uint32_t kBlack = 0xFF000000u;
inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

inline std::uint32_t FromColorRef(COLORREF c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF ToColorRef(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
// Colour written to a monochrome surface: the nearer of black and white.
inline std::uint32_t ToMono(std::uint32_t p) {
  const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (r * 299 + g * 587 + b * 114) >= 128000 ? kWhite : kBlack;
}

class Surface {
 public:
  Surface(int width, int height, PixelFormat format);

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  bool mono() const { return format_ == PixelFormat::Mono; }

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  std::uint32_t Get(int x, int y) const { return pixels_[Index(x, y)]; }
  // Stores a colour, reduced to black or white on a monochrome surface.
  void Put(int x, int y, std::uint32_t p) { pixels_[Index(x, y)] = mono() ? ToMono(p) : p; }
  void Fill(std::uint32_t p);

  std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::uint32_t* data() { return pixels_.data(); }
  const std::uint32_t* data() const { return pixels_.data(); }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

  int width_;
  int height_;
  PixelFormat format_;
  std::vector<std::uint32_t> pixels_;
};

using SurfacePtr = std::shared_ptr<Surface>;

}  // namespace gdi
