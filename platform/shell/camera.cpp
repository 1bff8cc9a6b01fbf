#include "shell/camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <utility>
#include <vector>

#include "afx/cstring.h"
#include "core/device_root.h"
#include "core/guarded.h"
#include "shell/camera_frame.h"

namespace shell {
namespace {

constexpr const char16_t* kPictureFolder = u"\\My Documents\\My Picture";
constexpr DWORD kMaxSide = 4096;  // no device delivers more; a bound for the buffer

// The device to capture from, and the stand-in a test installed.
struct Source {
  std::string device = "/dev/video0";
  CameraCaptureFn capture;
};
Guarded<Source> g_source;

// Closes the device however the capture ends.
class Device {
 public:
  // Non-blocking: neither the open nor a read may hold the UI thread.
  explicit Device(const std::string& path) : fd_(v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK)) {}
  ~Device() {
    if (fd_ >= 0) v4l2_close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  int fd() const { return fd_; }
  // A signal can interrupt the call before it has done anything, so EINTR is retried; for other
  // failures errno is left for the caller.
  int Ioctl(unsigned long request, void* arg) const {
    int r;
    do {
      r = v4l2_ioctl(fd_, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
  }

 private:
  int fd_;
};

// Lowest byte first, whatever the host's byte order: 640 in 4 bytes becomes 128, 2, 0, 0.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit bottom-up BMP of an RGB24 frame (top row first).
std::vector<std::uint8_t> EncodeBmp(const std::uint8_t* rgb, std::uint32_t w, std::uint32_t h) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16,
  // and a width of 640 gives 1920, which needs no padding.
  const std::uint32_t stride = (w * 3 + 3) & ~3u;
  std::vector<std::uint8_t> out;
  out.reserve(54 + static_cast<std::size_t>(stride) * h);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54 + stride * h, 4);
  PutLe(out, 0, 4);
  // The pixels start after the 14-byte file header and the 40-byte info header.
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, w, 4);
  // A positive height tells readers that the bottom row comes first, which the loop below must
  // match.
  PutLe(out, h, 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, stride * h, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  // The test comes before the decrement, so y runs from h - 1 to 0 without the unsigned counter
  // wrapping inside the loop.
  for (std::uint32_t y = h; y-- > 0;) {
    const std::uint8_t* row = rgb + static_cast<std::size_t>(y) * w * 3;
    for (std::uint32_t x = 0; x < w; ++x) {
      // BMP stores blue, green, red; the frame has red first.
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
    for (std::uint32_t p = w * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

// A new file name in the folder: "camera<n>.bmp".
bool SavePicture(const CString& folder, const std::vector<std::uint8_t>& bmp, CString* devicePath) {
  std::filesystem::path real;
  if (!device_root::MapPath(folder.view(), &real)) return false;
  std::error_code ec;
  // A failure here is not checked: it shows when the file cannot be written.
  std::filesystem::create_directories(real, ec);
  for (int n = 1; n < 10000; ++n) {
    CString name;
    name.Format(u"camera%d.bmp", n);
    const std::filesystem::path file = real / name.ToUtf8();
    // Existing pictures are never chosen for writing: with camera1.bmp and camera2.bmp present,
    // the new one is camera3.bmp. Once 9999 names are taken the save fails.
    if (std::filesystem::exists(file, ec)) continue;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    if (!out) return false;
    *devicePath = folder + u"\\" + name;
    return true;
  }
  return false;
}

}  // namespace

// An empty path turns the camera off: SHCameraCapture then returns kCameraDisabled.
void SetCameraDevice(std::string path) { g_source.Lock()->device = std::move(path); }

std::string GetCameraDevice() { return g_source.Lock()->device; }

// An empty function brings the real device back.
void SetCameraCaptureForTests(CameraCaptureFn capture) { g_source.Lock()->capture = std::move(capture); }

}  // namespace shell

HRESULT SHCameraCapture(SHCAMERACAPTURE* capture) {
  if (!capture || capture->cbSize < sizeof(SHCAMERACAPTURE) || capture->Mode != CAMERACAPTURE_MODE_STILL) {
    return E_INVALIDARG;
  }
  const shell::CameraCaptureFn standIn = shell::g_source.Lock()->capture;
  if (standIn) return standIn(capture);
  const std::string path = shell::GetCameraDevice();
  if (path.empty()) return kCameraDisabled;
  shell::Device device(path);
  if (device.fd() < 0) {
    // No such device, or one that is no video device (libv4l2 asks for its
    // capabilities when it opens it): there is no camera.
    const int e = errno;
    // Other errors, such as a busy device or missing permission, mean that a camera may exist, so
    // they are failures.
    return e == ENOENT || e == ENODEV || e == ENXIO || e == ENOTTY || e == EINVAL ? kCameraDisabled : E_FAIL;
  }

  v4l2_capability caps{};
  if (device.Ioctl(VIDIOC_QUERYCAP, &caps) == -1) return kCameraDisabled;  // not a video device
  // `capabilities` covers the whole physical device, which may have several nodes; `device_caps`,
  // when the flag says it is filled, describes the node opened.
  const std::uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  if (!(deviceCaps & V4L2_CAP_VIDEO_CAPTURE)) return kCameraDisabled;

  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Width and height default separately, and both are only requests: the driver may choose another
  // size, so the values are read back below.
  format.fmt.pix.width = capture->nResolutionWidth ? capture->nResolutionWidth : 640;
  format.fmt.pix.height = capture->nResolutionHeight ? capture->nResolutionHeight : 480;
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  // A driver may also succeed with a different pixel format, hence the second test.
  if (device.Ioctl(VIDIOC_S_FMT, &format) == -1 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) return E_FAIL;
  const std::uint32_t w = format.fmt.pix.width;
  const std::uint32_t h = format.fmt.pix.height;
  // With both sides at 4096 the BMP takes 54 + 50331648 bytes, well within its 32-bit size fields.
  if (w == 0 || h == 0 || w > shell::kMaxSide || h > shell::kMaxSide) return E_FAIL;

  std::vector<std::uint8_t> frame;
  try {
    frame.resize(static_cast<std::size_t>(w) * h * 3);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // libv4l2 offers read() on every capture device, streaming ones included.
  // A device that gives no frame in time counts as no camera.
  const shell::FrameResult read = shell::ReadFrameWithin(
      device.fd(), [](int fd, void* buffer, std::size_t size) { return v4l2_read(fd, buffer, size); }, frame.data(),
      frame.size(), shell::kCameraFrameLimitMs);
  if (read == shell::FrameResult::kTimedOut) return kCameraDisabled;
  if (read != shell::FrameResult::kRead) return E_FAIL;

  std::vector<std::uint8_t> bmp;
  try {
    bmp = shell::EncodeBmp(frame.data(), w, h);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const CString folder = capture->pszInitialDir ? CString(capture->pszInitialDir) : CString(shell::kPictureFolder);
  CString saved;
  if (!shell::SavePicture(folder, bmp, &saved)) return E_FAIL;
  // The terminating null must fit too; a longer path fails rather than being cut short.
  if (saved.GetLength() + 1 > static_cast<int>(sizeof capture->szFile / sizeof capture->szFile[0])) return E_FAIL;
  std::memcpy(capture->szFile, static_cast<LPCTSTR>(saved), sizeof(TCHAR) * (saved.GetLength() + 1));
  return S_OK;
}
