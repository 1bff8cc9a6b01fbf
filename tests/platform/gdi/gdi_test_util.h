/*
 * Gives the GDI tests a small drawing surface and ways to check what was drawn on it. A Canvas
 * owns a memory DC and its bitmap; tests draw through the DC, then read single pixels, a row as
 * text, or the bounds of the ink. Row goes through At and thus GetPixel, while Ink reads the
 * bitmap's surface directly.
 */
#pragma once

#include <string>

#include "gdi/gdi.h"
#include "gdi/gdi_state.h"

// A memory DC holding a fresh colour bitmap, filled white.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateBitmap(w, h, 1, 32, nullptr);
    old_ = SelectObject(dc_, bmp_);
    Clear(RGB(255, 255, 255));
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bmp_; }
  void Clear(COLORREF c) {
    RECT r{0, 0, w_, h_};
    FillSolidRect(dc_, &r, c);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // One character per pixel: '#' for c, '.' for anything else.
  std::string Row(int y, COLORREF c, int from, int to) const {
    std::string s;
    for (int x = from; x < to; ++x) s += At(x, y) == c ? '#' : '.';
    return s;
  }
  // Bounding box of pixels that are not `background`; empty when none.
  RECT Ink(COLORREF background) const {
    // Starts inside out, so the first differing pixel sets all four edges.
    RECT r{w_, h_, 0, 0};
    const auto surface = gdi::BitmapSurface(bmp_);
    // The surface stores pixels in another layout than COLORREF, so the background is converted
    // before comparing.
    const std::uint32_t bg = gdi::FromColorRef(background);
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (surface->Get(x, y) != bg) {
          if (x < r.left) r.left = x;
          if (y < r.top) r.top = y;
          if (x + 1 > r.right) r.right = x + 1;
          if (y + 1 > r.bottom) r.bottom = y + 1;
        }
      }
    }
    // A differing pixel makes right at least 1, so 0 means none was found.
    if (r.right == 0) return RECT{};
    return r;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
};

inline constexpr COLORREF kWhiteRef = RGB(255, 255, 255);
inline constexpr COLORREF kBlackRef = RGB(0, 0, 0);
