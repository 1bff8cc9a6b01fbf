/*
 * Listens on a system-chosen loopback port from construction on, so a client can connect before
 * Accept picks it up; Send needs that accepted connection.
 */
#include "deaf_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

DeafPeer::DeafPeer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener_, 4);
  // The bind was to port 0, so the real port is known only by asking the socket.
  socklen_t len = sizeof a;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

DeafPeer::~DeafPeer() {
  if (connection_ >= 0) ::close(connection_);
  if (listener_ >= 0) ::close(listener_);
}

bool DeafPeer::Accept(int timeoutMs) {
  pollfd p{listener_, POLLIN, 0};
  // Bounds the wait: accept4 alone would block until a client came.
  if (::poll(&p, 1, timeoutMs) != 1) return false;
  connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  return connection_ >= 0;
}

bool DeafPeer::Send(const std::string& bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    // May take only part of the bytes, hence the loop; MSG_NOSIGNAL makes a closed connection
    // return an error instead of raising SIGPIPE.
    const ssize_t r = ::send(connection_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (r <= 0) return false;
    off += static_cast<std::size_t>(r);
  }
  return true;
}
