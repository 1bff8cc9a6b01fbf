#pragma once

// Reading one frame from a camera opened non-blocking, within a time limit
// on the platform clock: a device that never delivers a frame cannot hold
// the caller (the capture runs on the UI thread).

#include <cstddef>
#include <cstdint>
#include <functional>

#include <sys/types.h>

namespace shell {

// How long a capture waits for its frame.
inline constexpr std::uint64_t kCameraFrameLimitMs = 5000;

enum class FrameResult { kRead, kTimedOut, kFailed };

// Reads `size` bytes from fd with `read` (which may return -1/EAGAIN while
// no frame is ready; a short read is not a frame), waiting for the fd to
// become readable between tries. kTimedOut once limit_ms have passed on the
// platform clock without a whole frame.
using FrameReadFn = std::function<ssize_t(int fd, void* buffer, std::size_t size)>;
FrameResult ReadFrameWithin(int fd, const FrameReadFn& read, std::uint8_t* buffer, std::size_t size,
                            std::uint64_t limit_ms);

}  // namespace shell
