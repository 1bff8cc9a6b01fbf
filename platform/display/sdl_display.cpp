#include "display/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/input.h"
#include "core/message.h"
#include "core/screen.h"
#include "core/window.h"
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

// The host repeats a key held down; on the phone only the pad, the action
// key and the edit keys do. A held Back is one press and then a hold (which
// clears an edit field), and a held soft key is one command: their repeats
// would each be one more press (and Back, one more screen closed).
bool RepeatsWhenHeld(UINT vk) { return vk != VK_TBACK && vk != VK_TSOFT1 && vk != VK_TSOFT2; }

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

// The X connection and window behind a window (null: no window, or not on X).
struct XWindow {
  Display* display = nullptr;
  Window window = 0;
};

XWindow XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

Display* XDisplayOf(SDL_Window* window) { return XWindowOf(window).display; }
#endif

// Minutes since the epoch, and the milliseconds to the next one: the
// caption's clock changes then.
long long WallMinute() {
  using namespace std::chrono;
  return duration_cast<minutes>(system_clock::now().time_since_epoch()).count();
}

// One row of n pixels at twice the size, into two rows of 2n.
void ScaleRowTwice(const std::uint32_t* in, int n, std::uint32_t* row0, std::uint32_t* row1) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i lo = _mm_unpacklo_epi32(v, v), hi = _mm_unpackhi_epi32(v, v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row0 + 2 * x), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row0 + 2 * x + 4), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row1 + 2 * x), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row1 + 2 * x + 4), hi);
  }
#endif
  for (; x < n; ++x) row0[2 * x] = row0[2 * x + 1] = row1[2 * x] = row1[2 * x + 1] = in[x];
}

DWORD MsToNextMinute() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<DWORD>(60000 - ms % 60000);
}

}  // namespace

SdlDisplay::SdlDisplay() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SdlDisplay::~SdlDisplay() {
  Close();
  if (wakeFd_ >= 0) close(wakeFd_);
}

int SdlDisplay::XConnectionFd() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Display* display = XDisplayOf(window_)) return ConnectionNumber(display);
#endif
  return -1;
}

void SdlDisplay::WatchForLoss() {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = XDisplayOf(window_);
  if (!display) return;
  XSetIOErrorHandler(&OnXIoError);
  g_xConnectionLost.store(false);
  XSetIOErrorExitHandler(display, &OnXConnectionLost, nullptr);
#endif
}

bool SdlDisplay::ConnectionGone() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const int fd = XConnectionFd();
  if (fd < 0) return false;
  // Looked at without the X library, which would wait for an answer: a
  // closed or failed socket, or one whose peer has hung up, is gone.
  pollfd p{fd, POLLIN, 0};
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
  if (framebuffer_.IsLost()) MarkLost();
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
  // We draw every frame in software and write it straight into the
  // window's own framebuffer (a shared-memory image on X11): SDL never
  // loads an OpenGL stack (tens of megabytes and a dozen threads for a
  // software rasteriser on a virtual X server), and a frame sends the
  // window only the part of the screen that was drawn.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  shownWidth_ = size.cx;
  shownHeight_ = size.cy;
#if defined(SDL_VIDEO_DRIVER_X11)
  // On X the frames go through an image shared with the server, handed
  // over without the round trip SDL makes after every frame of its own.
  if (const XWindow x = XWindowOf(window_); x.display) {
    framebuffer_.Open(DisplayString(x.display), static_cast<std::uint32_t>(x.window), size.cx * options_.scale,
                      size.cy * options_.scale);
  }
#endif
  if (!framebuffer_.IsOpen() && !SDL_GetWindowSurface(window_)) {
    std::fprintf(stderr, "display: cannot draw into the window: %s\n", SDL_GetError());
    Close();
    return false;
  }
  lost_ = false;
  quitPosted_ = false;
  presentedDraws_ = ~std::uint64_t{0};
  decoratedMinute_ = -1;
  WatchForLoss();
  wakeEvent_ = SDL_RegisterEvents(1);
  wakePending_.store(false);
  // On X the loop waits on the server's socket and on a wake counter of its
  // own: a wake from another thread then reaches it directly, where SDL's
  // wait would send it through the X server and back.
  xFd_ = wakeFd_ >= 0 ? XConnectionFd() : -1;
  waitsOnSockets_.store(xFd_ >= 0);
  SDL_StartTextInput();
  core::SetThreadEventSource(this);
  installed_ = true;
  Present();
  return true;
}

void SdlDisplay::Close() {
  waitsOnSockets_.store(false);
  xFd_ = -1;
  if (installed_) {
    if (core::GetThreadEventSource() == this) core::SetThreadEventSource(nullptr);
    installed_ = false;
  }
  // Our own connection closes without a word to the server either way.
  framebuffer_.Close();
  if (!IsLost() && ConnectionGone()) MarkLost();
  if (IsLost()) {
    // With the X server gone, tearing the window down waits for answers
    // that never come (the X library spins in its event wait). The handles
    // are dropped instead: the process is ending without a display.
    window_ = nullptr;
    shownWidth_ = shownHeight_ = 0;
    return;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  window_ = nullptr;
  shownWidth_ = shownHeight_ = 0;
}

void SdlDisplay::Release() {
  waitsOnSockets_.store(false);
  xFd_ = -1;
  if (installed_) {
    if (core::GetThreadEventSource() == this) core::SetThreadEventSource(nullptr);
    installed_ = false;
  }
  // Our own connection closes without a round trip, and the X protocol
  // library behind it never aborts; SDL's connection is left as it is.
  framebuffer_.Close();
  window_ = nullptr;
  shownWidth_ = shownHeight_ = 0;
}

void SdlDisplay::Wait(std::uint64_t deadline) {
  if (!window_ || QuitIfLost()) return;
  DWORD timeout = core::RealTimeoutUntil(deadline);
  // Wake for the caption's clock when it turns.
  if (options_.decorate) timeout = std::min<DWORD>(timeout, MsToNextMinute() + 20);
  const int ms = timeout == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeout, 0x7FFFFFFF));
  if (waitsOnSockets_.load()) {
    WaitOnSockets(ms);
  } else {
    SDL_Event event;
    const int got = ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, ms);
    if (got) Handle(event);
    PumpEvents();
  }
  QuitIfLost();
}

void SdlDisplay::WaitOnSockets(int ms) {
  // Everything the X library has read already, and a wake made since the
  // last wait, are handled first: after the pump its queue is empty and
  // nothing calls into it before the poll, so an event still to come makes
  // the socket readable.
  const std::uint64_t before = handled_;
  PumpEvents();
  if (handled_ != before || IsLost()) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    int left = -1;
    if (ms >= 0) {
      const auto rest = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      left = static_cast<int>(std::clamp<long long>(rest, 0, ms));
    }
    pollfd fds[2] = {{xFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, left) <= 0) return;  // the time-out, or a signal: the loop looks again
    PumpEvents();
    // What the server sent may be nothing for the loop (a reply, an event
    // SDL keeps to itself): the wait goes on, as SDL's own would.
    if (handled_ != before || IsLost() || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) || left == 0) return;
  }
}

void SdlDisplay::Wake() {
  // Raising the counter (on X) or pushing an event is thread-safe, does not
  // block, and stays until the next pump or wait takes it: the wake is
  // never lost.
  if (wakeEvent_ == 0 || wakeEvent_ == static_cast<std::uint32_t>(-1)) return;
  // One wake at a time: a burst of posts from another thread (the contact
  // list download) would otherwise make a system call each, or queue
  // thousands of events, and the display library keeps every queue entry
  // it ever allocated.
  if (wakePending_.exchange(true)) return;
  if (waitsOnSockets_.load()) {
    const std::uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) != sizeof one) wakePending_.store(false);
    return;
  }
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = wakeEvent_;
  if (SDL_PushEvent(&event) != 1) wakePending_.store(false);
}

void SdlDisplay::OnIdle() {
  if (QuitIfLost()) return;
  PumpEvents();
  OnFrame();
}

void SdlDisplay::OnFrame() {
  if (IsLost()) return;
  const long long minute = options_.decorate ? WallMinute() : decoratedMinute_;
  if (gdi::ScreenDrawCount() == presentedDraws_ && minute == decoratedMinute_) return;
  std::vector<RECT> areas = gdi::TakeScreenDamage();
  if (options_.decorate) {
    // The strip is drawn again when its minute changes or something was
    // drawn over it, not for every frame.
    const core::ScreenMetrics m = core::GetScreenMetrics();
    const RECT strip{0, 0, m.width, m.caption_height};
    bool touched = minute != decoratedMinute_;
    for (const RECT& r : areas) {
      touched =
          touched || (r.left < strip.right && strip.left < r.right && r.top < strip.bottom && strip.top < r.bottom);
    }
    if (touched) {
      options_.decorate();
      decoratedMinute_ = minute;
      for (const RECT& r : gdi::TakeScreenDamage()) areas.push_back(r);
    }
  }
  Show(std::move(areas), false);
}

void SdlDisplay::PollInput() {
  if (!QuitIfLost()) PumpEvents();
}

void SdlDisplay::PumpEvents() {
  if (!window_ || IsLost()) return;
  // A server that has gone is found from its socket alone, before the X
  // library reads it: once the library meets the broken connection, its
  // error path returns into whatever call met it, deep in the display
  // library's event handling, and that call goes on with a connection that
  // has no replies left to read.
  if (ConnectionGone()) {
    MarkLost();
    return;
  }
  if (waitsOnSockets_.load()) {
    // The wake is taken here, as a wake event is, and counts as handled: a
    // wait that finds one returns, and the loop looks at its queue after a
    // pump and before it waits. Taken, then cleared: a wake after the clear
    // writes the counter anew, and one in between saw the flag up and
    // returns, having posted before the loop looks.
    std::uint64_t count = 0;
    if (read(wakeFd_, &count, sizeof count) == sizeof count) ++handled_;
    wakePending_.store(false);
  }
  // One pump of the X connection, then the queue drained: polling event by
  // event would pump the connection (a flush and a read) for each.
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    Handle(event);
    ++handled_;
  }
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
      if ((event.key.keysym.mod & KMOD_CTRL) && key == SDLK_k) {
        // The soft-key bar's input panel button: one press, held or not.
        if (!event.key.repeat) core::InjectKeyPress(VK_TINPUTPANEL);
        break;
      }
      const UINT vk = PhoneKey(key);
      if (vk && (!event.key.repeat || RepeatsWhenHeld(vk))) core::InjectKey(vk, core::KeyState::Down);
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
      // A new or uncovered window surface shows everything again.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present();
      }
      break;
    default:
      // Cleared before the loop looks at its queue again, so a post after
      // this point wakes it anew.
      if (event.type == wakeEvent_) wakePending_.store(false);
      break;
  }
}

bool SdlDisplay::FollowScreenSize(int width, int height) {
  if (width == shownWidth_ && height == shownHeight_) return false;
  // The screen was turned: the window turns with it.
  shownWidth_ = width;
  shownHeight_ = height;
  SDL_SetWindowSize(window_, width * options_.scale, height * options_.scale);
  // An image that cannot be made leaves the frames to SDL's window surface.
  if (framebuffer_.IsOpen()) framebuffer_.Resize(width * options_.scale, height * options_.scale);
  return true;
}

void SdlDisplay::Present() { Show({}, true); }

void SdlDisplay::Show(std::vector<RECT> areas, bool whole) {
  if (!window_ || IsLost()) return;
  const int scale = options_.scale;
  std::lock_guard lock(gdi::Mutex());
  const gdi::SurfacePtr screen = gdi::ScreenSurface();
  presentedDraws_ = gdi::ScreenDrawCount();
  if (FollowScreenSize(screen->width(), screen->height())) whole = true;
  if (whole) areas.assign(1, RECT{0, 0, screen->width(), screen->height()});

  // Where the frame goes: our shared image on X, SDL's window surface
  // otherwise (converted by SDL when it is not 32-bit x8r8g8b8).
  std::uint8_t* pixels = nullptr;
  int pitch = 0, outW = 0, outH = 0;
  SDL_Surface* out = nullptr;
  SDL_Surface* from = nullptr;
  if (framebuffer_.IsOpen()) {
    pixels = reinterpret_cast<std::uint8_t*>(framebuffer_.BeginFrame());
    pitch = framebuffer_.Pitch();
    outW = framebuffer_.Width();
    outH = framebuffer_.Height();
  } else {
    out = SDL_GetWindowSurface(window_);
    if (!out) return;
    const SDL_PixelFormat* f = out->format;
    if (f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu) {
      if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return;
      pixels = static_cast<std::uint8_t*>(out->pixels);
      pitch = out->pitch;
    } else {
      from = SDL_CreateRGBSurfaceWithFormatFrom(screen->data(), screen->width(), screen->height(), 32,
                                                screen->width() * 4, SDL_PIXELFORMAT_ARGB8888);
      if (!from) return;
      SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    }
    outW = out->w;
    outH = out->h;
  }
  const int shownW = std::min(screen->width(), outW / scale), shownH = std::min(screen->height(), outH / scale);
  const RECT shown{0, 0, shownW, shownH};
  std::vector<RECT> sent;
  for (const RECT& drawn : areas) {
    RECT area;
    if (!IntersectRect(&area, &drawn, &shown)) continue;
    const int w = area.right - area.left, h = area.bottom - area.top;
    sent.push_back(RECT{area.left * scale, area.top * scale, area.right * scale, area.bottom * scale});
    if (from) {
      SDL_Rect src{area.left, area.top, w, h};
      SDL_Rect to{area.left * scale, area.top * scale, w * scale, h * scale};
      SDL_BlitScaled(from, &src, out, &to);
      continue;
    }
    // Each screen pixel becomes a scale x scale block.
    for (int y = area.top; y < area.bottom; ++y) {
      const std::uint32_t* in = screen->row(y) + area.left;
      auto* first =
          reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * scale * pitch) + area.left * scale;
      if (scale == 2) {
        ScaleRowTwice(in, w, first, reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(first) + pitch));
        continue;
      }
      for (int x = 0; x < w; ++x) {
        for (int k = 0; k < scale; ++k) first[x * scale + k] = in[x];
      }
      for (int k = 1; k < scale; ++k) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(first) + static_cast<std::ptrdiff_t>(k) * pitch, first,
                    static_cast<std::size_t>(w) * scale * 4);
      }
    }
  }
  if (from) SDL_FreeSurface(from);
  if (out && pixels && SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  if (sent.empty()) return;
  if (framebuffer_.IsOpen()) {
    framebuffer_.Send(sent);
  } else {
    std::vector<SDL_Rect> rects;
    for (const RECT& r : sent) rects.push_back(SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }
  ++framesShown_;
}

bool SdlDisplay::WaitUntilShown(int ms) {
  // SDL's own surface waits for the server after every frame.
  return !framebuffer_.IsOpen() || framebuffer_.WaitForServer(ms);
}

bool SdlDisplay::ReadWindowPixels(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  if (!window_ || IsLost()) return false;
  if (framebuffer_.IsOpen()) return framebuffer_.ReadWindow(pixels, width, height);
  SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (!shown) return false;
  width = shown->w;
  height = shown->h;
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return SDL_ConvertPixels(width, height, shown->format->format, shown->pixels, shown->pitch, SDL_PIXELFORMAT_ARGB8888,
                           pixels.data(), width * 4) == 0;
}

void SdlDisplay::WindowSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GetWindowSize(window_, &width, &height);
}

}  // namespace display
