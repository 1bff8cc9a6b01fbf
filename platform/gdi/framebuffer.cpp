/*
 * Keeps the one screen surface, its counters and the list of areas drawn since a display last took
 * them. Readers go through Current, which compares the surface with the present screen size and
 * replaces it on a mismatch, so a size change takes effect at the next use. Drawing code reports
 * areas through NoteScreenDrawn, and TakeScreenDamage hands them out and empties the list. The
 * state they share is guarded by Mutex().
 */
#include "gdi/framebuffer.h"

#include <algorithm>
#include <mutex>

#include "core/screen.h"
#include "gdi/gdi_state.h"

namespace gdi {
namespace {

struct ScreenState {
  SurfacePtr surface;
  std::uint64_t generation = 0;
  std::uint64_t drawn = 0;
  std::vector<RECT> damage;
};

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

long long Area(const RECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Keeps at most kMaxDamageRects rectangles, none inside another. Each pass either returns or
// removes one entry, so the loop ends. With a full list, an r of (10,0)-(20,10) next to a stored
// (0,0)-(10,10) costs 200 - 100 = 100 extra pixels there, and the entry with the smallest such
// cost is merged.
void AddDamage(std::vector<RECT>& damage, RECT r) {
  if (IsEmpty(r)) return;
  for (;;) {
    // Already covered, or covering some: those go and the rest is looked at again.
    bool merged = false;
    for (std::size_t i = 0; i < damage.size(); ++i) {
      if (Inside(r, damage[i])) return;
      if (Inside(damage[i], r)) {
        damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
    if (merged) continue;
    if (damage.size() < kMaxDamageRects) {
      damage.push_back(r);
      return;
    }
    // Full: merged into the one it grows least, and looked at again.
    std::size_t best = 0;
    // A union is never smaller than its part, so a negative growth can only mean that no candidate
    // was measured yet.
    long long growth = -1;
    for (std::size_t i = 0; i < damage.size(); ++i) {
      const long long g = Area(Union(damage[i], r)) - Area(damage[i]);
      if (growth < 0 || g < growth) {
        growth = g;
        best = i;
      }
    }
    r = Union(damage[best], r);
    damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(best));
  }
}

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
    s.damage.assign(1, RECT{0, 0, w, h});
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
  // Brings a pending size change into the counter before it is read.
  Current();
  return State().generation;
}

std::uint64_t ScreenDrawCount() {
  std::lock_guard lock(Mutex());
  Current();
  return State().drawn;
}

void NoteScreenDrawn(const RECT& area) {
  ScreenState& s = State();
  ++s.drawn;
  AddDamage(s.damage, area);
}

std::vector<RECT> TakeScreenDamage() {
  std::lock_guard lock(Mutex());
  // Must come before the list is read: a replaced surface swaps the old areas for one covering the
  // new screen.
  const SurfacePtr screen = Current();
  const RECT all{0, 0, screen->width(), screen->height()};
  std::vector<RECT>& damage = State().damage;
  std::vector<RECT> out;
  // NoteScreenDrawn stores areas as given, so the parts off the screen are cut here.
  for (const RECT& r : damage) {
    const RECT clipped{std::max(r.left, all.left), std::max(r.top, all.top), std::min(r.right, all.right),
                       std::min(r.bottom, all.bottom)};
    if (!IsEmpty(clipped)) out.push_back(clipped);
  }
  damage.clear();  // keeps its room: no allocation per frame
  return out;
}

void ResetScreen() {
  std::lock_guard lock(Mutex());
  State().surface.reset();
}

}  // namespace gdi
