#include "gdi/framebuffer.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "gdi/gdi_state.h"

namespace gdi {
namespace {

struct ScreenState {
  SurfacePtr surface;
  int caption = kCaptionHeight;
  int menu = kMenuHeight;
  std::uint64_t generation = 0;
  int nextListener = 1;
  std::map<int, ScreenListener> listeners;
};

ScreenState& State() {
  static ScreenState s;
  if (!s.surface) {
    s.surface = std::make_shared<Surface>(kPortraitWidth, kPortraitHeight, PixelFormat::Colour);
    s.surface->Fill(kWhite);
  }
  return s;
}

void Notify() {
  std::vector<ScreenListener> copy;
  {
    std::lock_guard lock(Mutex());
    for (auto& [id, l] : State().listeners) copy.push_back(l);
  }
  for (auto& l : copy) l();
}

}  // namespace

SurfacePtr ScreenSurface() {
  std::lock_guard lock(Mutex());
  return State().surface;
}

int ScreenWidth() {
  std::lock_guard lock(Mutex());
  return State().surface->width();
}

int ScreenHeight() {
  std::lock_guard lock(Mutex());
  return State().surface->height();
}

int CaptionHeight() {
  std::lock_guard lock(Mutex());
  return State().caption;
}

int MenuHeight() {
  std::lock_guard lock(Mutex());
  return State().menu;
}

void SetScreenSize(int width, int height) {
  {
    std::lock_guard lock(Mutex());
    ScreenState& s = State();
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > kMaxBitmapPixels) return;
    if (s.surface->width() == width && s.surface->height() == height) return;
    s.surface = std::make_shared<Surface>(width, height, PixelFormat::Colour);
    s.surface->Fill(kWhite);
    ++s.generation;
  }
  Notify();
}

void RotateScreen() {
  int w, h;
  {
    std::lock_guard lock(Mutex());
    w = State().surface->width();
    h = State().surface->height();
  }
  SetScreenSize(h, w);
}

void SetBarHeights(int caption, int menu) {
  std::lock_guard lock(Mutex());
  State().caption = caption;
  State().menu = menu;
}

void ResetScreen() {
  {
    std::lock_guard lock(Mutex());
    State().caption = kCaptionHeight;
    State().menu = kMenuHeight;
  }
  SetScreenSize(kPortraitWidth, kPortraitHeight);
  std::lock_guard lock(Mutex());
  State().surface->Fill(kWhite);
}

std::uint64_t ScreenGeneration() {
  std::lock_guard lock(Mutex());
  return State().generation;
}

int AddScreenListener(ScreenListener listener) {
  std::lock_guard lock(Mutex());
  const int id = State().nextListener++;
  State().listeners.emplace(id, std::move(listener));
  return id;
}

void RemoveScreenListener(int id) {
  std::lock_guard lock(Mutex());
  State().listeners.erase(id);
}

}  // namespace gdi
