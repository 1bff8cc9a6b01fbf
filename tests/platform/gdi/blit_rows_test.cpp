// The row-based blits against the plain per-pixel blit: every raster
// operation, unscaled, stretched and mirrored, colour and monochrome, under
// several clip shapes of the destination and of the source, must leave the
// very same pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/gdi_state.h"
#include "gdi_test_util.h"

namespace {

// Compare turns a pixel index back into coordinates with kW, so the pictures it makes must be
// exactly this wide. The "reduced" shape repeats this size as 23 and 17.
constexpr int kW = 23, kH = 17;

// A bitmap in its own memory DC with a fixed pattern of colours (a few
// pure white and black pixels among them, which mask conversions notice).
class Picture {
 public:
  // The seed fixes the pattern for a given size and depth, so two pictures built with equal
  // arguments start with the same pixels, which the comparisons rely on. About one pixel in four
  // is white and one in four black.
  Picture(int w, int h, int bits, unsigned seed) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateBitmap(w, h, 1, bits, nullptr);
    old_ = SelectObject(dc_, bmp_);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned pick = rng() % 4;
        const COLORREF c = pick == 0   ? RGB(255, 255, 255)
                           : pick == 1 ? RGB(0, 0, 0)
                                       : RGB(rng() % 256, rng() % 256, rng() % 256);
        SetPixel(dc_, x, y, c);
      }
    }
  }
  ~Picture() {
    // The bitmap must leave the DC first, because GDI does not delete a bitmap that is still
    // selected.
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  HDC dc() const { return dc_; }
  // Copies w_ * h_ values row after row, so pixel (x, y) lands at index y * w_ + x.
  std::vector<std::uint32_t> Pixels() const {
    const auto s = gdi::BitmapSurface(bmp_);
    return std::vector<std::uint32_t>(s->data(), s->data() + static_cast<std::size_t>(w_) * h_);
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
};

enum class Clip { kNone, kRect, kHoles, kSourceRect };

// Only kSourceRect touches src, so src may be null for the other values.
void ApplyClip(Clip clip, HDC dst, HDC src) {
  switch (clip) {
    case Clip::kNone:
      break;
    case Clip::kRect:
      IntersectClipRect(dst, 3, 2, 19, 14);
      break;
    case Clip::kHoles:
      // Several disjoint rectangles.
      ExcludeClipRect(dst, 5, 4, 9, 8);
      // Right and bottom edges lie outside a rectangle, so row 5 keeps three spans: 0 to 4, 9 to
      // 11 and 14 to 22.
      ExcludeClipRect(dst, 12, 0, 14, kH);
      ExcludeClipRect(dst, 0, 11, kW, 12);
      break;
    case Clip::kSourceRect:
      IntersectClipRect(src, 2, 1, 15, 12);
      ExcludeClipRect(src, 6, 5, 8, 7);
      break;
  }
}

struct Shape {
  const char* name;
  int x, y, w, h, sx, sy, sw, sh;
};

// A negative width or height runs left or up from the starting point, which mirrors the picture.
// Stretching 7 x 5 to 20 x 14 is no whole factor, so the rounding of source positions is compared
// too.
const Shape kShapes[] = {
    {"unscaled", 2, 1, 15, 12, 4, 3, 15, 12},    {"past the edges", -4, -3, 30, 25, -2, -1, 30, 25},
    {"enlarged", 1, 2, 20, 14, 3, 2, 7, 5},      {"reduced", 0, 0, 9, 6, 0, 0, 23, 17},
    {"mirrored", 20, 15, -18, -13, 2, 1, 11, 9}, {"source mirrored", 1, 1, 18, 13, 20, 15, -18, -13},
};

const DWORD kRops[] = {SRCCOPY,    SRCPAINT, SRCAND,    SRCINVERT, SRCERASE,  NOTSRCCOPY,
                       MERGEPAINT, PATCOPY,  PATINVERT, DSTINVERT, BLACKNESS, WHITENESS};

const Clip kClips[] = {Clip::kNone, Clip::kRect, Clip::kHoles, Clip::kSourceRect};

struct Formats {
  const char* name;
  int srcBits, dstBits;
};
const Formats kFormats[] = {{"colour", 32, 32}, {"colour to mono", 32, 1}, {"mono to colour", 1, 32}};

// Runs one blit both ways on equal destinations; "" when they agree.
std::string Compare(const Formats& f, const Shape& shape, DWORD rop, Clip clip, const COLORREF* key) {
  // Both destinations use seed 2 and start equal, so a difference at the end comes from the blits.
  Picture src(kW, kH, f.srcBits, 1), fast(kW, kH, f.dstBits, 2), reference(kW, kH, f.dstBits, 2);
  HBRUSH brush = CreateSolidBrush(RGB(40, 200, 90));
  for (HDC dc : {fast.dc(), reference.dc()}) {
    SelectObject(dc, brush);
    // A monochrome source is drawn in the text and background colours of the destination DC, so
    // both destinations need the same pair.
    SetTextColor(dc, RGB(10, 20, 30));
    SetBkColor(dc, RGB(250, 240, 5));
  }
  // For a monochrome destination the source's background colour decides which pixels become white.
  SetBkColor(src.dc(), RGB(255, 255, 255));
  ApplyClip(clip, fast.dc(), src.dc());
  // Both blits read the one src, which the call above has already clipped, so for kSourceRect
  // nothing is left to do here.
  ApplyClip(clip == Clip::kSourceRect ? Clip::kNone : clip, reference.dc(), nullptr);
  // A key selects TransparentBlt, which takes no raster operation; the caller then passes SRCCOPY
  // so that the reference blit does the same job.
  const BOOL a = key ? TransparentBlt(fast.dc(), shape.x, shape.y, shape.w, shape.h, src.dc(), shape.sx, shape.sy,
                                      shape.sw, shape.sh, *key)
                     : StretchBlt(fast.dc(), shape.x, shape.y, shape.w, shape.h, src.dc(), shape.sx, shape.sy, shape.sw,
                                  shape.sh, rop);
  const BOOL b = gdi::ReferenceStretchBlt(reference.dc(), shape.x, shape.y, shape.w, shape.h, src.dc(), shape.sx,
                                          shape.sy, shape.sw, shape.sh, rop, key);
  // A stock brush replaces ours in both DCs, since a brush must not be deleted while selected.
  SelectObject(fast.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(reference.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  if (a != b) return "results differ";
  const auto pa = fast.Pixels(), pb = reference.Pixels();
  for (std::size_t i = 0; i < pa.size(); ++i) {
    if (pa[i] != pb[i]) {
      // Index 50, for example, is reported as (4, 2), because 50 = 2 * 23 + 4.
      return "first difference at (" + std::to_string(i % kW) + ", " + std::to_string(i / kW) + ")";
    }
  }
  return "";
}

TEST(GdiBlitRows, EveryRasterOperationMatchesThePerPixelBlit) {
  for (const Formats& f : kFormats) {
    for (const Shape& shape : kShapes) {
      for (DWORD rop : kRops) {
        for (Clip clip : kClips) {
          // Compare builds fresh pictures on each call, so no clip or pixel carries over between
          // the 864 combinations.
          EXPECT_EQ(Compare(f, shape, rop, clip, nullptr), "")
              << f.name << ", " << shape.name << ", rop " << std::hex << rop << std::dec << ", clip "
              << static_cast<int>(clip);
        }
      }
    }
  }
}

TEST(GdiBlitRows, TransparentCopiesMatchThePerPixelBlit) {
  // White and black are the two colours the pattern is sure to repeat often, so each key leaves
  // out many pixels.
  const COLORREF keys[] = {RGB(255, 255, 255), RGB(0, 0, 0)};
  for (const Formats& f : kFormats) {
    for (const Shape& shape : kShapes) {
      if (shape.w <= 0 || shape.h <= 0 || shape.sw <= 0 || shape.sh <= 0) continue;  // refused by both
      for (COLORREF key : keys) {
        for (Clip clip : kClips) {
          EXPECT_EQ(Compare(f, shape, SRCCOPY, clip, &key), "")
              << f.name << ", " << shape.name << ", key " << key << ", clip " << static_cast<int>(clip);
        }
      }
    }
  }
}

// Scrolling: a copy inside one bitmap reads the pixels as they were before.
TEST(GdiBlitRows, OverlappingCopyInsideOneBitmapMatches) {
  // "down" moves rows 0 to 13 onto rows 3 to 16; copying top to bottom in place would overwrite
  // row 3 before it is read. The other shifts overlap in other directions.
  const Shape shifts[] = {{"down", 0, 3, kW, kH - 3, 0, 0, kW, kH - 3},
                          {"up", 0, 0, kW, kH - 3, 0, 3, kW, kH - 3},
                          {"right", 2, 1, kW - 2, kH - 1, 0, 0, kW - 2, kH - 1},
                          {"left", 0, 0, kW - 2, kH, 2, 0, kW - 2, kH}};
  for (const Shape& s : shifts) {
    Picture fast(kW, kH, 32, 3), reference(kW, kH, 32, 3);
    BitBlt(fast.dc(), s.x, s.y, s.w, s.h, fast.dc(), s.sx, s.sy, SRCCOPY);
    gdi::ReferenceStretchBlt(reference.dc(), s.x, s.y, s.w, s.h, reference.dc(), s.sx, s.sy, s.sw, s.sh, SRCCOPY,
                             nullptr);
    // The whole bitmap is compared, so the strip outside the copied area must also be unchanged.
    EXPECT_EQ(fast.Pixels(), reference.Pixels()) << s.name;
  }
}

}  // namespace
