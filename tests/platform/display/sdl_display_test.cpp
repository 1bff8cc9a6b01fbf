#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/input.h"
#include "core/message.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "core/sync.h"
#include "core/window.h"
#include "display/sdl_display.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi.h"
#include "gdi/paint.h"
#include "support/virtual_x.h"

// SDL and the X libraries keep some allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXi\nleak:libXext\nleak:libXrandr\n"
         "leak:libXcursor\nleak:libxkbcommon\nleak:libGLX\nleak:libEGL\nleak:libGL\n";
}

namespace {

// The bound on a wait for the X server (another process): generous, for a
// machine running many sanitized tests at once. A wait that passes ends
// as soon as its event comes.
constexpr int kLongWaitMs = 60000;

std::vector<MSG> g_keys;

LRESULT KeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_COMMAND) {
    g_keys.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillSolidRect(dc, &r, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, u"SDL window", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A key held down: its press, `repeats` repeated presses from the host's
// key repeat, then its release.
void PushHeldKey(SDL_Keycode key, int repeats) {
  for (int i = 0; i <= repeats + 1; ++i) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = i <= repeats ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = i <= repeats ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = i > 0 && i <= repeats ? 1 : 0;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
}

void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
}

// Each test gets its own Xvfb, with SDL pointed at it and the platform
// reset. Skipped where no Xvfb binary exists.
class SdlDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (VirtualX::FindBinary().empty()) {
      GTEST_SKIP() << "no Xvfb binary on this machine (install the xvfb package to run this test)";
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
      // SDL's video stays bound to the X server of an earlier test in this
      // process, and that server is gone. CTest runs each test on its own.
      GTEST_SKIP() << "SDL video already started by an earlier test in this process";
    }
    ASSERT_TRUE(x.Start("1024x768x24")) << "Xvfb did not start";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    core::ResetPlatformForTests();
    gdi::ResetScreen();
  }

  // A window over the work area whose keys KeyProc takes, under its own class.
  static HWND MakeKeyWindow(LPCTSTR className) {
    WNDCLASS wc;
    wc.lpfnWndProc = &KeyProc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    const RECT work = core::GetWorkArea();
    return CreateWindowEx(0, className, u"", WS_POPUP | WS_VISIBLE, work.left, work.top, work.right - work.left,
                          work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
  }

  VirtualX x;
};

TEST_F(SdlDisplay, OpensUnderAVirtualXServerShowsAWindowAndTakesKeys) {
  const RECT work = core::GetWorkArea();
  HWND w = MakeKeyWindow(u"SdlKeys");
  ASSERT_NE(w, nullptr);
  core::SetFullScreen(w, true);
  SetFocus(w);

  // Video stays initialised to the end of the process, so the X libraries
  // SDL loads stay loaded and their leak reports can be told apart.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  display::SdlDisplay sdl;
  ASSERT_TRUE(sdl.Open()) << SDL_GetError();
  core::PumpPending();
  sdl.OnIdle();

  // The window shows the screen at twice its size.
  int ww = 0, wh = 0;
  sdl.WindowSize(ww, wh);
  EXPECT_EQ(ww, 480);
  EXPECT_EQ(wh, 640);
  std::vector<std::uint32_t> pixels;
  int pw = 0, ph = 0;
  ASSERT_TRUE(sdl.ReadWindowPixels(pixels, pw, ph));
  ASSERT_EQ(pw, 480);
  const int y = (work.top + 5) * 2;
  EXPECT_EQ(pixels[static_cast<std::size_t>(y) * pw + 10] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[static_cast<std::size_t>(2) * pw + 10] & 0xFFFFFF, 0xFFFFFFu);  // above the work area

  // A small change is shown where it was drawn, the rest stays; nothing
  // drawn, no frame.
  HDC screen = GetDC(nullptr);
  const RECT square{100, 100, 110, 110};
  FillSolidRect(screen, &square, RGB(0, 255, 0));
  ReleaseDC(nullptr, screen);
  const std::uint64_t frames = sdl.FramesShown();
  sdl.OnIdle();
  EXPECT_EQ(sdl.FramesShown(), frames + 1);
  sdl.OnIdle();
  EXPECT_EQ(sdl.FramesShown(), frames + 1);
  ASSERT_TRUE(sdl.ReadWindowPixels(pixels, pw, ph));
  EXPECT_EQ(pixels[static_cast<std::size_t>(219) * pw + 200] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(pixels[static_cast<std::size_t>(199) * pw + 199] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[static_cast<std::size_t>(y) * pw + 10] & 0xFFFFFF, 0xFF0000u);

  // A key press goes through the SDL queue, the wait hook and the platform's
  // key injection to the focus window.
  g_keys.clear();
  PushKey(SDLK_RETURN);
  sdl.Wait(core::NowMs() + 2000);
  core::PumpPending();
  ASSERT_FALSE(g_keys.empty());
  EXPECT_EQ(g_keys[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(g_keys[0].wParam, static_cast<WPARAM>(VK_RETURN));

  g_keys.clear();
  PushKey(SDLK_F1);
  PushKey(SDLK_DOWN);
  SDL_Event text;
  SDL_memset(&text, 0, sizeof text);
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "h\xc3\xa9", sizeof text.text.text);
  SDL_PushEvent(&text);
  sdl.PumpEvents();
  core::PumpPending();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const MSG& m : g_keys) got.emplace_back(m.message, m.wParam);
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, VK_TSOFT1}, {WM_KEYDOWN, VK_DOWN}, {WM_CHAR, u'h'}, {WM_CHAR, u'\u00e9'}};
  EXPECT_EQ(got, want);

  // A wake from another thread ends a wait that has no time-out of its own,
  // and one made before the wait is kept for it.
  std::thread waker([&] { sdl.Wake(); });
  sdl.Wait(core::kNoDeadline);
  waker.join();
  sdl.Wake();
  sdl.Wait(core::kNoDeadline);

  // A burst of posts from another thread adds nothing to the SDL queue
  // beyond one wake (the queue keeps every entry it ever allocated).
  const auto queuedWakes = [] {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT);
  };
  std::thread burst([&] {
    for (int i = 0; i < 1000; ++i) sdl.Wake();
  });
  burst.join();
  EXPECT_LE(queuedWakes(), 1);
  sdl.Wait(core::kNoDeadline);
  EXPECT_EQ(queuedWakes(), 0);

  // Once a wait took the burst's wake, the next wake wakes the next wait
  // (it returns long before its deadline).
  std::thread again([&] { sdl.Wake(); });
  again.join();
  const auto wokenAt = std::chrono::steady_clock::now();
  sdl.Wait(core::NowMs() + kLongWaitMs);
  EXPECT_LT(std::chrono::steady_clock::now() - wokenAt, std::chrono::milliseconds(kLongWaitMs));

  // An event from the X server itself ends a wait as well: another client
  // exposes part of the window while the wait is on.
  SDL_Window* shown = SDL_GetWindowFromID(1);
  ASSERT_NE(shown, nullptr);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(shown, &info));
  Display* other = XOpenDisplay(x.display().c_str());
  ASSERT_NE(other, nullptr);
  const auto waitFrom = std::chrono::steady_clock::now();
  std::thread exposer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XClearArea(other, info.info.x11.window, 0, 0, 4, 4, True);
    XFlush(other);
  });
  sdl.Wait(core::NowMs() + kLongWaitMs);
  EXPECT_LT(std::chrono::steady_clock::now() - waitFrom, std::chrono::milliseconds(kLongWaitMs));
  exposer.join();
  XCloseDisplay(other);

  // Ctrl+R turns the screen; the window follows and the screen is repainted.
  PushKey(SDLK_r, KMOD_LCTRL);
  sdl.PumpEvents();
  core::PumpPending();
  sdl.OnIdle();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  sdl.WindowSize(ww, wh);
  EXPECT_EQ(ww, 640);
  EXPECT_EQ(wh, 480);
  ASSERT_TRUE(sdl.ReadWindowPixels(pixels, pw, ph));
  ASSERT_EQ(pw, 640);
  EXPECT_EQ(pixels[static_cast<std::size_t>((core::GetWorkArea().top + 5) * 2) * pw + 630] & 0xFFFFFF, 0xFF0000u);

  sdl.Close();
  core::ResetPlatformForTests();
}

// The host's key repeat goes on for the pad (a held Down moves on), not
// for the phone's Back and soft keys: a held Back is one Back (here, one
// close of the active window), and a held soft key one command.
TEST_F(SdlDisplay, HeldKeysRepeatOnlyWherePhoneKeysDo) {
  HWND w = MakeKeyWindow(u"SdlHeldKeys");
  ASSERT_NE(w, nullptr);
  SetActiveWindow(w);
  SetFocus(w);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  display::SdlDisplay sdl;
  ASSERT_TRUE(sdl.Open()) << SDL_GetError();
  core::PumpPending();

  g_keys.clear();
  PushHeldKey(SDLK_ESCAPE, 3);
  PushHeldKey(SDLK_F2, 3);
  PushHeldKey(SDLK_DOWN, 2);
  sdl.PumpEvents();
  core::PumpPending();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const MSG& m : g_keys) got.emplace_back(m.message, m.message == WM_COMMAND ? LOWORD(m.wParam) : m.wParam);
  const std::vector<std::pair<UINT, WPARAM>> want = {{WM_COMMAND, IDCANCEL},
                                                     {WM_KEYDOWN, VK_TSOFT2},
                                                     {WM_KEYDOWN, VK_DOWN},
                                                     {WM_KEYDOWN, VK_DOWN},
                                                     {WM_KEYDOWN, VK_DOWN}};
  EXPECT_EQ(got, want);

  sdl.Close();
  core::ResetPlatformForTests();
}

// A frame is handed to the X server without waiting for it: while the
// server does not answer, the first frame goes at once, the next waits for
// the server's report once (bounded), and the rest go unwaited. When it
// answers again, the window shows the last frame.
TEST_F(SdlDisplay, FramesDoNotWaitForTheServer) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  display::SdlDisplay sdl;
  ASSERT_TRUE(sdl.Open()) << SDL_GetError();
  ASSERT_TRUE(sdl.WaitUntilShown(kLongWaitMs));

  const auto fill = [&](COLORREF colour) {
    HDC screen = GetDC(nullptr);
    const RECT square{100, 100, 110, 110};
    FillSolidRect(screen, &square, colour);
    ReleaseDC(nullptr, screen);
    sdl.OnFrame();
  };
  x.Freeze();
  const std::uint64_t frames = sdl.FramesShown();
  const std::uint64_t waits = sdl.FrameWaits();
  fill(RGB(0, 0, 255));
  EXPECT_EQ(sdl.FrameWaits(), waits) << "the first frame waited for the server";
  for (int i = 0; i < 10; ++i) fill(RGB(0, i * 20, 255));
  fill(RGB(0, 255, 0));
  EXPECT_EQ(sdl.FramesShown(), frames + 12);
  EXPECT_EQ(sdl.FrameWaits(), waits + 1) << "frames kept waiting for a server that does not answer";
  EXPECT_FALSE(sdl.WaitUntilShown());

  x.Thaw();
  EXPECT_TRUE(sdl.WaitUntilShown(kLongWaitMs));
  std::vector<std::uint32_t> pixels;
  int pw = 0, ph = 0;
  ASSERT_TRUE(sdl.ReadWindowPixels(pixels, pw, ph));
  EXPECT_EQ(pixels[static_cast<std::size_t>(205) * pw + 205] & 0xFFFFFF, 0x00FF00u);
  sdl.Close();
  core::ResetPlatformForTests();
}

// At the end of the process the display stops without a word to the
// server: a server that goes (or stops answering) at that moment cannot
// hold or abort the ending. The window stays until the connection closes.
TEST_F(SdlDisplay, ReleaseMakesNoXCall) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  display::SdlDisplay sdl;
  ASSERT_TRUE(sdl.Open()) << SDL_GetError();
  core::PumpPending();
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  Display* display = info.info.x11.display;
  XSync(display, False);
  x.Freeze();
  const unsigned long next = XNextRequest(display);
  sdl.Release();
  EXPECT_EQ(XNextRequest(display), next) << "a request was made";
  EXPECT_FALSE(sdl.IsOpen());
  EXPECT_EQ(core::GetThreadEventSource(), nullptr);
  x.Thaw();
  EXPECT_TRUE(x.HasWindow());
  core::ResetPlatformForTests();
}

// The X server goes away while another thread keeps posting to the UI
// thread, so that both threads talk to the display when it breaks (every
// post wakes it). Nobody exits the process from a foreign thread: the UI
// thread's loop ends with WM_QUIT (code 1), and the display closes without
// waiting on the dead connection.
TEST_F(SdlDisplay, LostDisplayEndsTheUiLoopInOrder) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  display::SdlDisplay sdl;
  ASSERT_TRUE(sdl.Open()) << SDL_GetError();
  core::PumpPending();

  const DWORD ui = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  std::atomic<int> handled{0};
  std::thread poster([&] {
    // One message at a time: the next goes once the loop took the last.
    int sent = 0;
    while (!stop) {
      if (handled == sent) {
        PostThreadMessage(ui, WM_USER, 0, 0);
        ++sent;
      } else {
        std::this_thread::yield();
      }
    }
  });
  while (handled < 20) {
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    if (m.message == WM_USER) ++handled;
  }
  x.Kill();

  MSG m;
  BOOL got;
  while ((got = GetMessage(&m, nullptr, 0, 0)) > 0) {
    if (m.message == WM_USER) ++handled;
    DispatchMessage(&m);
  }
  stop = true;
  poster.join();
  EXPECT_EQ(0, got);
  EXPECT_EQ(1u, m.wParam);
  EXPECT_TRUE(sdl.IsLost());
  sdl.Close();
  core::ResetPlatformForTests();
}

// A server that has gone is found from the connection's socket: the X
// library never reads the broken connection (its loss handler, which says
// so on stderr, never runs), and the UI loop ends with code 1.
TEST_F(SdlDisplay, GoneServerIsFoundBeforeTheXLibraryReadsTheBrokenConnection) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  display::SdlDisplay sdl;
  ASSERT_TRUE(sdl.Open()) << SDL_GetError();
  core::PumpPending();
  x.Kill();

  testing::internal::CaptureStderr();
  MSG m;
  BOOL got;
  while ((got = GetMessage(&m, nullptr, 0, 0)) > 0) DispatchMessage(&m);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0, got);
  EXPECT_EQ(1u, m.wParam);
  EXPECT_TRUE(sdl.IsLost());
  EXPECT_EQ(said.find("connection to the X server was lost"), std::string::npos) << said;
  sdl.Close();
  core::ResetPlatformForTests();
}

std::vector<std::pair<UINT, core::KeyState>> g_filtered;
bool RecordPanelButton(UINT vk, core::KeyState state) {
  if (vk != VK_TINPUTPANEL) return false;
  g_filtered.emplace_back(vk, state);
  return true;
}

// Ctrl+K is the soft-key bar's input panel button: one press (down, up)
// for the shell's key filter, held or not; K without Ctrl is no key.
TEST_F(SdlDisplay, CtrlKPressesTheInputPanelButtonOnce) {
  HWND w = MakeKeyWindow(u"SdlPanelKey");
  ASSERT_NE(w, nullptr);
  SetActiveWindow(w);
  SetFocus(w);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  display::SdlDisplay sdl;
  ASSERT_TRUE(sdl.Open()) << SDL_GetError();
  core::PumpPending();
  core::SetKeyFilter(&RecordPanelButton);

  g_filtered.clear();
  g_keys.clear();
  for (int i = 0; i < 3; ++i) {  // a press, two of the host's repeats
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = i > 0 ? 1 : 0;
    e.key.keysym.sym = SDLK_k;
    e.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&e);
  }
  PushKey(SDLK_k);
  sdl.PumpEvents();
  core::PumpPending();
  const std::vector<std::pair<UINT, core::KeyState>> want = {{VK_TINPUTPANEL, core::KeyState::Down},
                                                             {VK_TINPUTPANEL, core::KeyState::Up}};
  EXPECT_EQ(g_filtered, want);
  EXPECT_TRUE(g_keys.empty()) << "nothing reaches the focus window";

  sdl.Close();
  core::ResetPlatformForTests();
}

}  // namespace
