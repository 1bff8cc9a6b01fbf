#pragma once

// The phone window's pixels on X: an image in memory shared with the X
// server, sent to the window over an X connection of its own.
//
// A frame is handed over without a round trip: one put request per area,
// then a flush, and the UI thread goes on while the server copies. The
// server reports when it has copied the frame, and only the writing of the
// next frame waits for that report, so a frame is never changed while the
// server still reads it. A server that stops answering holds that wait for
// kServerWaitMs at most; after that the frames go on unwaited until the
// server answers again.
//
// It only draws: the window, its events and its keys stay SDL's. Open()
// refuses (and the display keeps SDL's own window surface) a remote
// display, one without the shared-memory extension, and any pixel format
// but 32-bit x8r8g8b8. Use it on one thread.

#include <cstdint>
#include <vector>

#include "core/win_types.h"

struct xcb_connection_t;

namespace display {

class X11Framebuffer {
 public:
  static constexpr int kServerWaitMs = 250;

  X11Framebuffer() = default;
  ~X11Framebuffer();
  X11Framebuffer(const X11Framebuffer&) = delete;
  X11Framebuffer& operator=(const X11Framebuffer&) = delete;

  // display: the X display's name (null: $DISPLAY); window: the X window
  // to draw into, of width x height pixels. False when it cannot be used.
  bool Open(const char* display, std::uint32_t window, int width, int height);
  // Drops the image and the connection without waiting for the server.
  void Close();
  bool IsOpen() const { return connection_ != nullptr; }
  // The window has a new size: a new image of that size (false, and the
  // framebuffer closed, when none could be made).
  bool Resize(int width, int height);

  // Where the next frame is written (0x00RRGGBB, Pitch() bytes a row).
  // Waits first until the server has copied the frame sent last.
  std::uint32_t* BeginFrame();
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return width_ * 4; }
  // Sends those areas of the image (window pixels, clipped to it).
  void Send(const std::vector<RECT>& areas);
  // Waits up to ms until the server has copied every frame sent; true
  // when it has.
  bool WaitForServer(int ms = kServerWaitMs);
  // How many times BeginFrame waited for the server's report.
  std::uint64_t FrameWaits() const { return frameWaits_; }
  // What the window shows, read from the server after every frame sent
  // (it takes requests in order), so it waits as long as the server takes
  // (0xAARRGGBB, top row first).
  bool ReadWindow(std::vector<std::uint32_t>& pixels, int& width, int& height);
  // The connection broke: the server went away.
  bool IsLost() const;

 private:
  bool MakeImage(int width, int height);
  void DropImage();
  // Takes the server's reports that have arrived, without waiting.
  void TakeReports();

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t window_ = 0;
  std::uint32_t gc_ = 0;
  std::uint8_t depth_ = 0;
  std::uint8_t completionEvent_ = 0;
  std::uint32_t segment_ = 0;  // the server's name for the shared image
  std::uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::uint32_t lastSent_ = 0;  // the request of the last frame's last put
  bool waiting_ = false;        // for the server's report on that frame
  bool stalled_ = false;        // a wait ran out: frames go on unwaited until the server answers
  std::uint64_t frameWaits_ = 0;
};

}  // namespace display
