// The system socket headers come first so the Winsock header sees their
// macros and defines its constants around them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "inet/net_resolver.h"
#include "inet/winsock.h"

namespace winsock {

namespace detail {
unsigned long UnreadBytes(int fd);  // unread_bytes.cpp
}  // namespace detail

namespace {

// Kept per thread, so a failure in one thread cannot overwrite the code another is about to read.
// Successful calls leave it as it was, so it means something only right after a call that failed.
thread_local int t_lastError = 0;

// Shared between the table and the calls in progress through shared_ptr; the destructor closes the
// descriptor when the last of them lets go.
struct SocketObject {
  explicit SocketObject(int descriptor) : fd(descriptor) {}
  ~SocketObject() {
    if (fd >= 0) ::close(fd);
  }
  // Set at construction and then only read, so calls use it without taking the mutex.
  int fd;
  std::mutex mutex;  // guards the flags below
  bool closed = false;
};

struct SocketTable {
  std::mutex mutex;
  std::unordered_map<SOCKET, std::shared_ptr<SocketObject>> sockets;
  SOCKET next = 0x100;  // never reused: a stale handle names nothing
  int startups = 0;
};

SocketTable& Table() {
  static SocketTable table;
  return table;
}

// Hands back a shared reference and drops the table lock on return. The caller can then block in
// the system without holding up other sockets, and a closesocket() meanwhile cannot destroy the
// object under it.
std::shared_ptr<SocketObject> Find(SOCKET s) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.sockets.find(s);
  if (it == t.sockets.end()) return nullptr;
  return it->second;
}

// Sets the error and yields the failure value in one statement. socket() and gethostbyname() set
// t_lastError themselves because they fail with a different value.
int Fail(int error) {
  t_lastError = error;
  return SOCKET_ERROR;
}

int MapErrno(int e) {
  switch (e) {
    case EINTR:
      return WSAEINTR;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
    case EAGAIN:
      return WSAEWOULDBLOCK;
    // A non-blocking connect that has only begun gives EINPROGRESS; Winsock callers know that
    // state as WSAEWOULDBLOCK.
    case EINPROGRESS:
      return WSAEWOULDBLOCK;
    case EBADF:
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case ENETDOWN:
      return WSAENETDOWN;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case EPIPE:
    case ECONNRESET:
      return WSAECONNRESET;
    case ENOTCONN:
      return WSAENOTCONN;
    case ESHUTDOWN:
      return WSAESHUTDOWN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTUNREACH:
    case ENETUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return WSAEINVAL;
  }
}

bool WasClosed(SocketObject& so) {
  std::lock_guard lock(so.mutex);
  return so.closed;
}

}  // namespace

int WSAStartup(WORD versionRequested, WSADATA* data) {
  // The major version is the low byte: 0x0101 is 1.1 and passes, 0x0001 is 1.0 and is refused. The
  // refusal is the return value itself and leaves the last error alone.
  const int major = versionRequested & 0xFF;
  const int minor = (versionRequested >> 8) & 0xFF;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (data) {
    *data = WSADATA{};
    data->wVersion = versionRequested;
    data->wHighVersion = 0x0202;
    // The block was zeroed above, so copying at most size - 1 bytes always leaves a terminator.
    std::strncpy(data->szDescription, "zintu sockets", sizeof data->szDescription - 1);
    std::strncpy(data->szSystemStatus, "Running", sizeof data->szSystemStatus - 1);
  }
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  ++t.startups;
  return 0;
}

// Only the count changes: open sockets stay open even when it reaches zero.
int WSACleanup() {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  if (t.startups == 0) return Fail(WSANOTINITIALISED);
  --t.startups;
  return 0;
}

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

SOCKET socket(int af, int type, int protocol) {
  if (af != AF_INET) {
    t_lastError = WSAEAFNOSUPPORT;
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM) {
    t_lastError = WSAEINVAL;
    return INVALID_SOCKET;
  }
  const int fd = ::socket(PF_INET, ::SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    t_lastError = MapErrno(errno);
    return INVALID_SOCKET;
  }
  // Turns off Nagle's algorithm so small sends are not held back to be joined. The result is not
  // checked; a failure leaves a working socket.
  int one = 1;
  ::setsockopt(fd, ::IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  // Taken under the same lock as the insertion, so two threads cannot get one number. The first
  // handles are 0x100 and 0x101.
  const SOCKET handle = t.next++;
  t.sockets.emplace(handle, std::make_shared<SocketObject>(fd));
  return handle;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
  auto so = Find(s);
  if (!so) return Fail(WSAENOTSOCK);
  if (!name || nameLength < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
  const auto* in = reinterpret_cast<const sockaddr_in*>(name);
  if (in->sin_family != AF_INET) return Fail(WSAEAFNOSUPPORT);
  // NetRedirectConnect works on host order values. The target is built from these two variables
  // after that call, not from the caller's structure.
  std::uint32_t address = ntohl(in->sin_addr.s_addr);
  std::uint16_t port = ntohs(in->sin_port);
  if (!NetRedirectConnect(address, port)) return Fail(WSAECONNREFUSED);
  ::sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(address);
  int r;
  do {
    r = ::connect(so->fd, reinterpret_cast<::sockaddr*>(&target), sizeof target);
  } while (r < 0 && errno == EINTR && !WasClosed(*so));
  // The closed flag is asked first because the shutdown in closesocket() may surface here as some
  // other errno.
  if (r < 0) return Fail(WasClosed(*so) ? WSAEINTR : MapErrno(errno));
  return 0;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  auto so = Find(s);
  if (!so) return Fail(WSAENOTSOCK);
  // A null buffer is accepted only with a length of zero.
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  ssize_t r;
  // A signal alone restarts the call; once the socket has been closed the loop ends instead of
  // going back to wait.
  do {
    r = ::send(so->fd, buffer, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR && !WasClosed(*so));
  if (WasClosed(*so)) return Fail(WSAEINTR);
  if (r < 0) return Fail(MapErrno(errno));
  // This can be less than length, so the caller has to send the remainder itself.
  return static_cast<int>(r);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  auto so = Find(s);
  if (!so) return Fail(WSAENOTSOCK);
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  ssize_t r;
  do {
    r = ::recv(so->fd, buffer, static_cast<std::size_t>(length), 0);
  } while (r < 0 && errno == EINTR && !WasClosed(*so));
  // A close from another thread shut the socket down to wake us: that is a
  // failed call, not the peer's orderly close.
  if (WasClosed(*so)) return Fail(WSAEINTR);
  if (r < 0) return Fail(MapErrno(errno));
  // Zero for a positive length means the end of the stream, not an error, and t_lastError is left
  // alone.
  return static_cast<int>(r);
}

int PeerHasEnded(SOCKET s, u_long* unread) {
  auto so = Find(s);
  if (!so) return Fail(WSAENOTSOCK);
  if (unread) *unread = static_cast<u_long>(detail::UnreadBytes(so->fd));
  // The close shows once the peer's last byte is in, whether or not it was
  // read (the system takes the close in order, not when it is read).
  ::pollfd p{so->fd, POLLRDHUP, 0};
  // The zero timeout makes poll report the present state and return at once.
  if (::poll(&p, 1, 0) < 0) return Fail(MapErrno(errno));
  // The system reports POLLHUP and POLLERR without being asked for them, which is how a reset
  // counts as an end too.
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 ? 1 : 0;
}

// The handle stays in the table, so closesocket() is still needed afterwards.
int shutdown(SOCKET s, int how) {
  auto so = Find(s);
  if (!so) return Fail(WSAENOTSOCK);
  int h;
  switch (how) {
    case SD_RECEIVE:
      h = SHUT_RD;
      break;
    case SD_SEND:
      h = SHUT_WR;
      break;
    case SD_BOTH:
      h = SHUT_RDWR;
      break;
    default:
      return Fail(WSAEINVAL);
  }
  if (::shutdown(so->fd, h) < 0) return Fail(MapErrno(errno));
  return 0;
}

// The order matters. Leaving the table first stops new calls from finding the socket, and the flag
// is set before the shutdown so that a woken call sees it and reports WSAEINTR rather than an
// orderly end. A second close of the same handle gets WSAENOTSOCK.
int closesocket(SOCKET s) {
  std::shared_ptr<SocketObject> so;
  {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.sockets.find(s);
    if (it == t.sockets.end()) return Fail(WSAENOTSOCK);
    so = std::move(it->second);
    t.sockets.erase(it);
  }
  {
    std::lock_guard lock(so->mutex);
    so->closed = true;
  }
  // Wake any call blocked on it; the descriptor itself is closed when the
  // last user lets go of the object, so its number cannot be reused under a
  // call still running.
  ::shutdown(so->fd, SHUT_RDWR);
  return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  auto so = Find(s);
  if (!so) return Fail(WSAENOTSOCK);
  if (cmd != FIONBIO || !argp) return Fail(WSAEINVAL);
  int fl = ::fcntl(so->fd, F_GETFL, 0);
  if (fl < 0) return Fail(MapErrno(errno));
  // Changes the one bit and keeps the other status flags: if O_NONBLOCK is 0x800, 0x002 becomes
  // 0x802 and back.
  fl = *argp ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK);
  if (::fcntl(so->fd, F_SETFL, fl) < 0) return Fail(MapErrno(errno));
  return 0;
}

u_long inet_addr(const char* text) {
  if (!text) return INADDR_NONE;
  ::in_addr a{};
  if (::inet_pton(AF_INET, text, &a) != 1) return INADDR_NONE;
  return a.s_addr;
}

hostent* gethostbyname(const char* name) {
  struct Result {
    std::string name;
    u_long address = 0;
    char* list[2] = {nullptr, nullptr};
    char* aliases[1] = {nullptr};
    hostent entry;
  };
  // The entry points into this same object, so the whole of it has to outlive the call. A failed
  // lookup leaves the previous result untouched.
  thread_local Result result;
  if (!name) {
    t_lastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  auto address = NetResolveAddress(name);
  if (!address) {
    t_lastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  result.name = name;
  result.address = htonl(*address);
  // The list holds a pointer to the four raw address bytes, not to text.
  result.list[0] = reinterpret_cast<char*>(&result.address);
  result.list[1] = nullptr;
  result.entry.h_name = result.name.data();
  result.entry.h_aliases = result.aliases;
  result.entry.h_addrtype = AF_INET;
  result.entry.h_length = 4;
  result.entry.h_addr_list = result.list;
  return &result.entry;
}

// Counts handles in the table: a closed socket whose descriptor is still held by a running call is
// not included.
int OpenSocketCount() {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  return static_cast<int>(t.sockets.size());
}

}  // namespace winsock
