// Blits as the screens use them, side by side with SDL2's software blits of
// the same 32-bit pixels (what a desktop toolkit of this size would use):
// an unscaled copy of a 240 x 248 client area (the contact tree's frame), a
// picture stretched to twice its size, and a copy that leaves one colour
// out (the tree's drawing laid over its background). Goal: within twice
// SDL's time each.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "gdi/gdi.h"
#include "support/ratio_table.h"

namespace {

constexpr int kW = 240, kH = 248;
constexpr double kGoal = 2.0;

// A memory DC with its own bitmap, filled with a pattern of colours and
// white (the colour a transparent copy leaves out).
struct Bitmap {
  Bitmap(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const COLORREF c = (x / 7 + y / 5) % 3 == 0 ? RGB(255, 255, 255) : RGB(x % 256, y % 256, (x * y) % 256);
        SetPixel(dc, x, y, c);
      }
    }
  }
  ~Bitmap() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

struct SdlSurface {
  SdlSurface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
    if (!s) return;
    auto* p = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        p[y * (s->pitch / 4) + x] =
            (x / 7 + y / 5) % 3 == 0 ? 0xFFFFFFFFu : 0xFF000000u | (x % 256) << 16 | (y % 256) << 8;
      }
    }
  }
  ~SdlSurface() {
    if (s) SDL_FreeSurface(s);
  }
  SDL_Surface* s;
};

void RegisterComparisons() {
  using bench_support::Goal;
  auto src = std::make_shared<Bitmap>(kW, kH);
  auto half = std::make_shared<Bitmap>(kW / 2, kH / 2);
  auto dst = std::make_shared<Bitmap>(kW, kH);
  auto sdlSrc = std::make_shared<SdlSurface>(kW, kH);
  auto sdlHalf = std::make_shared<SdlSurface>(kW / 2, kH / 2);
  auto sdlKeyed = std::make_shared<SdlSurface>(kW, kH);
  auto sdlDst = std::make_shared<SdlSurface>(kW, kH);
  if (!sdlSrc->s || !sdlHalf->s || !sdlKeyed->s || !sdlDst->s) return;
  SDL_SetSurfaceBlendMode(sdlSrc->s, SDL_BLENDMODE_NONE);
  SDL_SetSurfaceBlendMode(sdlHalf->s, SDL_BLENDMODE_NONE);
  SDL_SetSurfaceBlendMode(sdlKeyed->s, SDL_BLENDMODE_NONE);
  SDL_SetColorKey(sdlKeyed->s, SDL_TRUE, 0xFFFFFFFFu);

  bench_support::Compare(
      "copy 240 x 248 / SDL_BlitSurface",
      [src, dst](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) BitBlt(dst->dc, 0, 0, kW, kH, src->dc, 0, 0, SRCCOPY);
      },
      [sdlSrc, sdlDst](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) SDL_BlitSurface(sdlSrc->s, nullptr, sdlDst->s, nullptr);
      },
      Goal::kAtMost, kGoal);
  bench_support::Compare(
      "stretch 120 x 124 to 240 x 248 / SDL_BlitScaled",
      [half, dst](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i)
          StretchBlt(dst->dc, 0, 0, kW, kH, half->dc, 0, 0, kW / 2, kH / 2, SRCCOPY);
      },
      [sdlHalf, sdlDst](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) SDL_BlitScaled(sdlHalf->s, nullptr, sdlDst->s, nullptr);
      },
      Goal::kAtMost, kGoal);
  bench_support::Compare(
      "copy 240 x 248 leaving white out / SDL colour key",
      [src, dst](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i)
          TransparentBlt(dst->dc, 0, 0, kW, kH, src->dc, 0, 0, kW, kH, RGB(255, 255, 255));
      },
      [sdlKeyed, sdlDst](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) SDL_BlitSurface(sdlKeyed->s, nullptr, sdlDst->s, nullptr);
      },
      Goal::kAtMost, kGoal);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterComparisons();
  return bench_support::Main(argc, argv, "bench_blit");
}
