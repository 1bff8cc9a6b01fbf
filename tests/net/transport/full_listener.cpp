/*
 * Fills the accept queue by connecting a second socket to the listener, and keeps both open until
 * destruction.
 */
#include "full_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

FullListener::FullListener() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A backlog of 0 holds one finished connection; the filler takes it.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 0) != 0) {
    return;
  }
  // Bind was given port 0, so the system chose one; the filler's connect needs it.
  socklen_t len = sizeof a;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Succeeds without an accept, because the kernel completes the handshake itself.
  ready_ = filler_ >= 0 && ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

FullListener::~FullListener() {
  if (filler_ >= 0) ::close(filler_);
  if (listener_ >= 0) ::close(listener_);
}
