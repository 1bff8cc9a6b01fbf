#include "gdi/framebuffer.h"

#include <mutex>

#include "core/screen.h"
#include "gdi/gdi_state.h"

namespace gdi {
namespace {

struct ScreenState {
  SurfacePtr surface;
  std::uint64_t generation = 0;
  std::uint64_t drawn = 0;
};

ScreenState& State() {
  static ScreenState s;
  return s;
}

// With the drawing lock held.
SurfacePtr Current() {
  const SIZE size = core::GetScreenSize();
  ScreenState& s = State();
  if (!s.surface || s.surface->width() != size.cx || s.surface->height() != size.cy) {
    const int w = size.cx > 0 ? size.cx : 1, h = size.cy > 0 ? size.cy : 1;
    s.surface = std::make_shared<Surface>(w, h, PixelFormat::Colour);
    s.surface->Fill(kWhite);
    ++s.generation;
    ++s.drawn;
  }
  return s.surface;
}

}  // namespace

SurfacePtr ScreenSurface() {
  std::lock_guard lock(Mutex());
  return Current();
}

int ScreenWidth() { return core::GetScreenSize().cx; }

int ScreenHeight() { return core::GetScreenSize().cy; }

std::uint64_t ScreenGeneration() {
  std::lock_guard lock(Mutex());
  Current();
  return State().generation;
}

std::uint64_t ScreenDrawCount() {
  std::lock_guard lock(Mutex());
  Current();
  return State().drawn;
}

void NoteScreenDrawn() { ++State().drawn; }

void ResetScreen() {
  std::lock_guard lock(Mutex());
  State().surface.reset();
}

}  // namespace gdi
