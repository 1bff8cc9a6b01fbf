#include "display/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/input.h"
#include "core/message.h"
#include "core/screen.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi_state.h"

namespace display {
namespace {

// Keys that are keys on the phone; everything that types text arrives as
// text input instead, so no character is delivered twice.
UINT PhoneKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1:
      return VK_TSOFT1;
    case SDLK_F2:
      return VK_TSOFT2;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    default:
      return 0;
  }
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The X library's handler for a broken connection runs on whichever thread
// met it (a network thread waking the UI thread included) and by default
// exits the process from there. Ours only raises a flag, which the open
// display reads; the X library then fails further calls on that connection
// instead. The handler stays with SDL's connection after a display object
// is gone, so it touches no object. Open() lowers the flag.
std::atomic<bool> g_xConnectionLost{false};

void OnXConnectionLost(Display*, void*) { g_xConnectionLost.store(true); }

int OnXIoError(Display*) {
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) std::fprintf(stderr, "display: the connection to the X server was lost\n");
  return 0;
}
#endif

// Minutes since the epoch, and the milliseconds to the next one: the
// caption's clock changes then.
long long WallMinute() {
  using namespace std::chrono;
  return duration_cast<minutes>(system_clock::now().time_since_epoch()).count();
}

DWORD MsToNextMinute() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<DWORD>(60000 - ms % 60000);
}

}  // namespace

SdlDisplay::~SdlDisplay() { Close(); }

void SdlDisplay::WatchForLoss() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
  XSetIOErrorHandler(&OnXIoError);
  g_xConnectionLost.store(false);
  XSetIOErrorExitHandler(info.info.x11.display, &OnXConnectionLost, nullptr);
#endif
}

bool SdlDisplay::ConnectionGone() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window_) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
  // Looked at without the X library, which would wait for an answer: a
  // closed or failed socket, or one whose peer has hung up, is gone.
  pollfd p{ConnectionNumber(info.info.x11.display), POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  if (p.revents & POLLIN) {
    char byte = 0;
    return recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }
#endif
  return false;
}

bool SdlDisplay::IsLost() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (g_xConnectionLost.load()) return true;
#endif
  return lost_.load();
}

bool SdlDisplay::QuitIfLost() {
  if (!IsLost()) return false;
  if (!quitPosted_) {
    quitPosted_ = true;
    PostQuitMessage(1);
  }
  return true;
}

bool SdlDisplay::Open(const Options& options) {
  if (window_) return true;
  options_ = options;
  if (options_.scale < 1) options_.scale = 1;
  // We draw every frame in software: the window's framebuffer stays a plain
  // surface, so SDL never loads an OpenGL stack (tens of megabytes and a
  // dozen threads for a software rasteriser on a virtual X server).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "display: cannot start SDL video: %s\n", SDL_GetError());
    return false;
  }
  const SIZE size = core::GetScreenSize();
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.cx * options_.scale, size.cy * options_.scale, SDL_WINDOW_SHOWN);
  if (!window_) {
    std::fprintf(stderr, "display: cannot open a window: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  // The software renderer works everywhere (also on a virtual X server) and
  // is plenty for a phone-sized screen.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "display: cannot render: %s\n", SDL_GetError());
    Close();
    return false;
  }
  lost_ = false;
  quitPosted_ = false;
  presentedDraws_ = decoratedDraws_ = ~std::uint64_t{0};
  decoratedMinute_ = -1;
  WatchForLoss();
  wakeEvent_ = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  core::SetThreadEventSource(this);
  installed_ = true;
  Present();
  return true;
}

void SdlDisplay::Close() {
  if (installed_) {
    if (core::GetThreadEventSource() == this) core::SetThreadEventSource(nullptr);
    installed_ = false;
  }
  if (!IsLost() && ConnectionGone()) MarkLost();
  if (IsLost()) {
    // With the X server gone, tearing the window down waits for answers
    // that never come (the X library spins in its event wait). The handles
    // are dropped instead: the process is ending without a display.
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    return;
  }
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
}

void SdlDisplay::Wait(std::uint64_t deadline) {
  if (!window_ || QuitIfLost()) return;
  DWORD timeout = core::RealTimeoutUntil(deadline);
  // Wake for the caption's clock when it turns.
  if (options_.decorate) timeout = std::min<DWORD>(timeout, MsToNextMinute() + 20);
  SDL_Event event;
  int got;
  if (timeout == INFINITE) {
    got = SDL_WaitEvent(&event);
  } else {
    got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<DWORD>(timeout, 0x7FFFFFFF)));
  }
  if (got) Handle(event);
  PumpEvents();
  QuitIfLost();
}

void SdlDisplay::Wake() {
  // Pushing an event is thread-safe, does not block, and stays queued until
  // the next wait takes it: the wake is never lost.
  if (wakeEvent_ == 0 || wakeEvent_ == static_cast<std::uint32_t>(-1)) return;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

void SdlDisplay::OnIdle() {
  if (QuitIfLost()) return;
  PumpEvents();
  OnFrame();
}

void SdlDisplay::OnFrame() {
  if (IsLost()) return;
  if (options_.decorate) {
    const long long minute = WallMinute();
    if (gdi::ScreenDrawCount() != decoratedDraws_ || minute != decoratedMinute_) {
      options_.decorate();
      decoratedDraws_ = gdi::ScreenDrawCount();
      decoratedMinute_ = minute;
    }
  }
  if (gdi::ScreenDrawCount() != presentedDraws_) Present();
}

void SdlDisplay::PollInput() {
  if (!QuitIfLost()) PumpEvents();
}

void SdlDisplay::PumpEvents() {
  if (!window_ || IsLost()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void SdlDisplay::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      PostQuitMessage(0);
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if ((event.key.keysym.mod & KMOD_CTRL) && key == SDLK_r) {
        if (!event.key.repeat) core::RotateScreen();
        break;
      }
      if (const UINT vk = PhoneKey(key)) core::InjectKey(vk, core::KeyState::Down);
      break;
    }
    case SDL_KEYUP: {
      if (const UINT vk = PhoneKey(event.key.keysym.sym)) core::InjectKey(vk, core::KeyState::Up);
      break;
    }
    case SDL_TEXTINPUT: {
      const std::u16string text = device_root::FromUtf8(event.text.text);
      for (char16_t c : text) core::InjectChar(c);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
      break;
    default:
      break;
  }
}

bool SdlDisplay::EnsureTexture(int width, int height) {
  if (texture_ && textureWidth_ == width && textureHeight_ == height) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureWidth_ = width;
  textureHeight_ = height;
  // The screen was turned: the window turns with it.
  SDL_SetWindowSize(window_, width * options_.scale, height * options_.scale);
  return texture_ != nullptr;
}

void SdlDisplay::Present() {
  if (!window_ || !renderer_ || IsLost()) return;
  gdi::SurfacePtr screen = gdi::ScreenSurface();
  if (!EnsureTexture(screen->width(), screen->height())) return;
  {
    std::lock_guard lock(gdi::Mutex());
    SDL_UpdateTexture(texture_, nullptr, screen->data(), screen->width() * 4);
    presentedDraws_ = gdi::ScreenDrawCount();
  }
  ++framesShown_;
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool SdlDisplay::ReadWindowPixels(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  if (!renderer_) return false;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

void SdlDisplay::WindowSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GetWindowSize(window_, &width, &height);
}

}  // namespace display
