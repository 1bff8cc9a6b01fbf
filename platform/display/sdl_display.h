#pragma once

// The SDL2 backend: a desktop window showing the phone's screen scaled up
// (2x by default), and the phone's keys from the desktop keyboard:
//
//   F1, F2        left and right soft keys
//   arrow keys    the navigation pad
//   Enter         the action key
//   Escape        Back
//   Backspace     erase
//   typed text    WM_CHAR to the focus window
//   Ctrl+R        turn the screen (portrait <-> landscape)
//   Ctrl+K        the soft-key bar's input panel button (shows or hides
//                 the on-screen keyboard)
//
// Open() installs the display as the calling thread's event source: the
// thread's message loop then waits on SDL events (on X: on the server's
// socket and a wake counter of its own), and the framebuffer is shown
// whenever the loop goes idle and something was drawn since the last frame
// (only the part that was drawn is sent to the window). On X the frame is
// written into an image shared with the server and handed over without
// waiting for it (see X11Framebuffer); elsewhere SDL's window surface
// shows it. An idle client shows no frames and wakes only when the
// caption's clock turns a minute. Use it on the UI thread only.
//
// A display that goes away (the X server ends, the connection breaks) ends
// the client in order: whichever thread meets the broken connection only
// marks it lost (the X library is told not to exit the process), and the
// UI thread then posts WM_QUIT (exit code 1) from its next wait or idle, so
// every loop unwinds and the program's clean-up runs on the UI thread.
// Close() never waits on a display that is gone: it looks at the
// connection itself first, and drops the window without a word to the
// server when the server has gone (a server that goes during the close
// itself is the program's to bound: see the client's ShutdownWatch). At the
// end of the process, Release() makes no X call at all.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event_source.h"
#include "core/win_types.h"
#include "display/x11_framebuffer.h"

struct SDL_Window;
union SDL_Event;

namespace display {

class SdlDisplay : public core::EventSource {
 public:
  struct Options {
    int scale = 2;
    std::string title = "zintu";
    // Called before a frame is shown, to draw what no window covers: the
    // shell's caption strip (the top caption_height rows of the screen),
    // when something was drawn over it and when the minute of the clock
    // changes.
    std::function<void()> decorate;
  };

  SdlDisplay();
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // False (with a message on stderr) when no display can be opened.
  bool Open(const Options& options);
  bool Open() { return Open(Options{}); }
  void Close();
  // For the end of the process: stops using the display without a word to
  // the server, which frees the window with the connection when the process
  // ends. The server may go at any moment of a shutdown (its session ends
  // too), and the X library aborts the process when a tear-down meets a
  // connection broken halfway; no X call follows this one.
  void Release();
  bool IsOpen() const { return window_ != nullptr; }

  // core::EventSource
  void Wait(std::uint64_t deadline) override;
  void Wake() override;
  void OnIdle() override;
  void PollInput() override;
  void OnFrame() override;

  // Handles every SDL event that is waiting, without blocking.
  void PumpEvents();
  // Shows the whole framebuffer now.
  void Present();
  // Frames shown since Open().
  std::uint64_t FramesShown() const { return framesShown_; }
  // Waits up to ms until the display server has put the last frame in
  // the window; true when it has.
  bool WaitUntilShown(int ms = X11Framebuffer::kServerWaitMs);
  // How many frames waited for the server to copy the one before.
  std::uint64_t FrameWaits() const { return framebuffer_.FrameWaits(); }
  // Reads back what the window shows (0xAARRGGBB, top row first).
  bool ReadWindowPixels(std::vector<std::uint32_t>& pixels, int& width, int& height);
  // The window's size in desktop pixels.
  void WindowSize(int& width, int& height) const;
  // The connection to the display broke (any thread may find out).
  bool IsLost() const;
  // Marks the display lost; the UI thread quits at its next wait or idle.
  // Safe from any thread and from inside the display library.
  void MarkLost() { lost_.store(true); }

 private:
  void Handle(const SDL_Event& event);
  // Shows those areas of the screen (whole: all of it).
  void Show(std::vector<RECT> areas, bool whole);
  // Sizes the window for a screen of that size; true when it changed.
  bool FollowScreenSize(int width, int height);
  void WatchForLoss();
  // On the UI thread: once lost, WM_QUIT is posted (once) and true returned.
  bool QuitIfLost();
  // The connection's socket says the server has gone (no X call made).
  bool ConnectionGone();
  // The X server's socket, or -1 (not on X, or no window).
  int XConnectionFd() const;
  // Waits up to ms (-1: no time-out) on the X socket and the wake counter.
  void WaitOnSockets(int ms);

  Options options_;
  SDL_Window* window_ = nullptr;
  int shownWidth_ = 0;  // the screen size the window is sized for
  int shownHeight_ = 0;
  std::uint32_t wakeEvent_ = 0;
  std::atomic<bool> wakePending_{false};  // a wake event is in the queue, or the counter is up
  const int wakeFd_;                      // the wake counter (an eventfd), for the object's lifetime
  int xFd_ = -1;                          // the X server's socket while the window is open
  std::atomic<bool> waitsOnSockets_{false};
  std::uint64_t handled_ = 0;  // SDL events and wakes taken
  bool installed_ = false;
  std::atomic<bool> lost_{false};
  bool quitPosted_ = false;
  std::uint64_t presentedDraws_ = ~std::uint64_t{0};  // the screen's draw count shown last
  long long decoratedMinute_ = -1;
  std::uint64_t framesShown_ = 0;
  X11Framebuffer framebuffer_;  // open on X; otherwise SDL's window surface is used
};

}  // namespace display
