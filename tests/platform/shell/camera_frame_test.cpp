// The camera's frame read: a device that never delivers a frame ends the
// capture at its time limit on the platform clock; frames that come whole
// or in pieces are read; a device error fails at once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "shell/camera_frame.h"

namespace {

using shell::FrameResult;
using shell::ReadFrameWithin;

// A non-blocking pipe standing in for the device.
struct Pipe {
  Pipe() { EXPECT_EQ(0, ::pipe2(fds, O_NONBLOCK)); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  void Write(const std::vector<std::uint8_t>& bytes) {
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fds[1], bytes.data(), bytes.size()));
  }
  int fds[2] = {-1, -1};
};

// The frame reader of a device delivering whole frames only, as v4l2 does:
// fewer bytes than a frame read nothing.
ssize_t ReadWholeFrame(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

TEST(CameraFrame, ADeviceThatNeverDeliversEndsAtTheLimit) {
  core::ScopedVirtualClock clock;
  Pipe device;
  std::vector<std::uint8_t> frame(12);
  std::atomic<bool> reading{false};
  auto read = [&](int fd, void* buffer, std::size_t size) {
    reading = true;
    return ReadWholeFrame(fd, buffer, size);
  };
  auto capture = std::async(std::launch::async,
                            [&] { return ReadFrameWithin(device.fds[0], read, frame.data(), frame.size(), 5000); });
  // The limit is counted from the capture's start.
  while (!reading) std::this_thread::yield();
  // Just short of the limit the capture still waits; past it, it ends.
  clock.Advance(4999);
  EXPECT_EQ(std::future_status::timeout, capture.wait_for(std::chrono::milliseconds(100)));
  clock.Advance(1);
  ASSERT_EQ(std::future_status::ready, capture.wait_for(std::chrono::seconds(60)));
  EXPECT_EQ(FrameResult::kTimedOut, capture.get());
}

TEST(CameraFrame, FramesAreReadWholeOrAfterTheyComplete) {
  core::ScopedVirtualClock clock;
  {
    Pipe device;
    device.Write(std::vector<std::uint8_t>(12, 7));
    std::vector<std::uint8_t> frame(12);
    EXPECT_EQ(FrameResult::kRead, ReadFrameWithin(device.fds[0], ReadWholeFrame, frame.data(), frame.size(), 5000));
    EXPECT_EQ(std::vector<std::uint8_t>(12, 7), frame);
  }
  {
    // The device is not ready on the first tries (EAGAIN), then is.
    int tries = 0;
    std::vector<std::uint8_t> frame(4);
    auto flaky = [&](int, void* buffer, std::size_t size) -> ssize_t {
      if (++tries < 3) {
        errno = EAGAIN;
        return -1;
      }
      std::fill_n(static_cast<std::uint8_t*>(buffer), size, 1);
      return static_cast<ssize_t>(size);
    };
    Pipe device;
    EXPECT_EQ(FrameResult::kRead, ReadFrameWithin(device.fds[0], flaky, frame.data(), frame.size(), 5000));
    EXPECT_EQ(3, tries);
  }
}

TEST(CameraFrame, ADeviceErrorFailsAtOnce) {
  core::ScopedVirtualClock clock;
  Pipe device;
  std::vector<std::uint8_t> frame(4);
  auto broken = [](int, void*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  EXPECT_EQ(FrameResult::kFailed, ReadFrameWithin(device.fds[0], broken, frame.data(), frame.size(), 5000));
  EXPECT_EQ(FrameResult::kFailed, ReadFrameWithin(-1, ReadWholeFrame, frame.data(), frame.size(), 5000));
}

}  // namespace
