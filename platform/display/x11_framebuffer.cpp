#include "display/x11_framebuffer.h"

#include "core/window.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace display {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Take(T* reply) {
  return Reply<T>(reply, &std::free);
}

// Shared memory is only shared with a server on this machine: a display
// reached over the network is refused, as SDL does.
bool IsLocal(const char* display) {
  char* host = nullptr;
  int number = 0, screen = 0;
  if (!xcb_parse_display(display, &host, &number, &screen)) return false;
  const bool local = !host || !*host || std::strcmp(host, "unix") == 0 || host[0] == '/';
  std::free(host);
  return local;
}

// The visual of the window: the red, green and blue bytes of a 32-bit
// little-endian pixel where the framebuffer keeps them. SDL prefers a
// direct-colour visual, whose colour map it fills with the identity: a
// pixel then shows as it would in true colour.
bool IsX8R8G8B8(const xcb_setup_t* setup, xcb_visualid_t visual, std::uint8_t depth) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  bool pixels32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == depth) pixels32 = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  }
  if (!pixels32) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != visual) continue;
        const bool colour =
            v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
        return colour && v.data->red_mask == 0x00FF0000u && v.data->green_mask == 0x0000FF00u &&
               v.data->blue_mask == 0x000000FFu;
      }
    }
  }
  return false;
}

// Whether event or error a came after request b (sequence numbers wrap).
bool AtOrAfter(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) >= 0; }

}  // namespace

X11Framebuffer::~X11Framebuffer() { Close(); }

bool X11Framebuffer::Open(const char* display, std::uint32_t window, int width, int height) {
  Close();
  if (!display) display = std::getenv("DISPLAY");
  if (!display || !IsLocal(display) || width <= 0 || height <= 0) return false;
  connection_ = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(connection_)) {
    Close();
    return false;
  }
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
  if (!shm || !shm->present) {
    Close();
    return false;
  }
  completionEvent_ = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
  window_ = window;
  const auto attributes =
      Take(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  const auto geometry = Take(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  if (!attributes || !geometry || !IsX8R8G8B8(xcb_get_setup(connection_), attributes->visual, geometry->depth)) {
    Close();
    return false;
  }
  depth_ = geometry->depth;
  gc_ = xcb_generate_id(connection_);
  xcb_create_gc(connection_, gc_, window_, 0, nullptr);
  if (!MakeImage(width, height)) {
    Close();
    return false;
  }
  return true;
}

void X11Framebuffer::Close() {
  // Disconnecting frees everything the server keeps for the connection (the
  // graphics context, its hold on the shared image) and waits for nothing:
  // a server that has gone or stopped answering does not hold the close.
  if (connection_) xcb_disconnect(connection_);
  connection_ = nullptr;
  if (pixels_) shmdt(pixels_);
  pixels_ = nullptr;
  segment_ = gc_ = window_ = 0;
  width_ = height_ = 0;
  waiting_ = stalled_ = false;
}

bool X11Framebuffer::MakeImage(int width, int height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (width > 0xFFFF || height > 0xFFFF) return false;
  const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shmId < 0) return false;
  void* at = shmat(shmId, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(shmId, IPC_RMID, nullptr);
    return false;
  }
  pixels_ = static_cast<std::uint32_t*>(at);
  std::memset(pixels_, 0, bytes);
  segment_ = xcb_generate_id(connection_);
  // The server only reads the image.
  const auto error = Take(xcb_request_check(
      connection_, xcb_shm_attach_checked(connection_, segment_, static_cast<std::uint32_t>(shmId), 1)));
  // Marked for removal now: the segment goes with the last of the two that
  // hold it, however this process ends.
  shmctl(shmId, IPC_RMID, nullptr);
  if (error || xcb_connection_has_error(connection_)) {
    shmdt(pixels_);
    pixels_ = nullptr;
    segment_ = 0;
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void X11Framebuffer::DropImage() {
  if (segment_) xcb_shm_detach(connection_, segment_);
  if (pixels_) shmdt(pixels_);
  pixels_ = nullptr;
  segment_ = 0;
  width_ = height_ = 0;
}

bool X11Framebuffer::Resize(int width, int height) {
  if (!IsOpen()) return false;
  if (width == width_ && height == height_) return true;
  // The server may still read the old image.
  WaitForServer();
  DropImage();
  waiting_ = stalled_ = false;
  if (!MakeImage(width, height)) {
    Close();
    return false;
  }
  return true;
}

void X11Framebuffer::TakeReports() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The report of a frame's last put, or the error that ended it instead:
    // every frame up to that request is copied.
    const std::uint8_t type = event->response_type & 0x7F;
    if ((type == completionEvent_ || type == 0) && waiting_ && AtOrAfter(event->full_sequence, lastSent_)) {
      waiting_ = stalled_ = false;
    }
    std::free(event);
  }
}

std::uint32_t* X11Framebuffer::BeginFrame() {
  if (!IsOpen()) return nullptr;
  TakeReports();
  if (waiting_ && !stalled_) {
    ++frameWaits_;
    if (!WaitForServer()) stalled_ = true;
  }
  return pixels_;
}

void X11Framebuffer::Send(const std::vector<RECT>& areas) {
  if (!IsOpen() || IsLost()) return;
  const RECT image{0, 0, width_, height_};
  std::vector<RECT> sent;
  for (const RECT& area : areas) {
    RECT r;
    if (IntersectRect(&r, &area, &image)) sent.push_back(r);
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const RECT& r = sent[i];
    const bool last = i + 1 == sent.size();
    // Only the last put asks for a report: the server takes requests in
    // order, so its report covers the frame.
    const xcb_void_cookie_t put = xcb_shm_put_image(
        connection_, window_, gc_, static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_),
        static_cast<std::uint16_t>(r.left), static_cast<std::uint16_t>(r.top),
        static_cast<std::uint16_t>(r.right - r.left), static_cast<std::uint16_t>(r.bottom - r.top),
        static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP,
        last ? 1 : 0, segment_, 0);
    if (last) {
      lastSent_ = put.sequence;
      waiting_ = true;
    }
  }
  xcb_flush(connection_);
}

bool X11Framebuffer::WaitForServer(int ms) {
  if (!IsOpen()) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    TakeReports();
    if (!waiting_) return true;
    if (IsLost()) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

bool X11Framebuffer::ReadWindow(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  if (!IsOpen() || IsLost()) return false;
  const auto image = Take(
      xcb_get_image_reply(connection_,
                          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0,
                                        static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_), ~0u),
                          nullptr));
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) return false;
  width = width_;
  height = height_;
  pixels.resize(count);
  std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  TakeReports();  // every frame sent before the read is copied
  return true;
}

bool X11Framebuffer::IsLost() const { return connection_ && xcb_connection_has_error(connection_) != 0; }

}  // namespace display
