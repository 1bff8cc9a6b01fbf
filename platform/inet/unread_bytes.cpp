// How many received bytes wait unread on a socket's descriptor. Kept apart
// from winsock.cpp: <sys/ioctl.h> defines FIONBIO with the system's value,
// which there would take the place of the Winsock value its callers pass.

#include <sys/ioctl.h>

namespace winsock::detail {

unsigned long UnreadBytes(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<unsigned long>(n) : 0;
}

}  // namespace winsock::detail
