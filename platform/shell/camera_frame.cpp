#include "shell/camera_frame.h"

#include <poll.h>

#include <cerrno>

#include "core/clock.h"

namespace shell {
namespace {

// A real wait between looks at the clock: short, so a virtual clock's jump
// is seen soon, and the limit is kept to within this much.
constexpr int kPollSliceMs = 20;

}  // namespace

FrameResult ReadFrameWithin(int fd, const FrameReadFn& read, std::uint8_t* buffer, std::size_t size,
                            std::uint64_t limit_ms) {
  if (fd < 0 || !buffer || size == 0) return FrameResult::kFailed;
  const std::uint64_t deadline = core::NowMs() + limit_ms;
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0 && static_cast<std::size_t>(got) == size) return FrameResult::kRead;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return FrameResult::kFailed;
    // Nothing yet, or a short read (a frame not whole): wait for more.
    if (core::NowMs() >= deadline) return FrameResult::kTimedOut;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kPollSliceMs);
    if (polled < 0 && errno != EINTR) return FrameResult::kFailed;
    if (polled > 0 && (ready.revents & (POLLERR | POLLNVAL))) return FrameResult::kFailed;
    if (polled > 0 && (ready.revents & POLLHUP) && !(ready.revents & POLLIN)) return FrameResult::kFailed;
  }
}

}  // namespace shell
