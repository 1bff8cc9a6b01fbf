// The replies of HTTP mode: a local web server answers each exchange with
// bytes from the input as they stand (status line, headers and body), and
// the client reads them as the transport does: the status and headers
// through the HTTP client, the body cut into packets by a stream kept from
// one exchange to the next (a packet may be split across exchanges; a
// failed read drops what was kept), every packet routed by the transport's
// HTTP routing. Nothing may crash, hang or keep more than the limit.
//
// Input: a count byte (1 to 4 exchanges), then per exchange a 2-byte length
// and that many bytes of raw reply.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inet/net_resolver.h"
#include "inet/wininet.h"
#include "net/packet.h"
#include "net/packet_stream.h"
#include "net/transport.h"

namespace {

constexpr std::size_t kBodyBytes = 16;  // every request's body

// Serves one reply per connection, in order, then closes the connection.
class ReplyServer {
 public:
  ReplyServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  std::uint16_t Port() const { return port_; }
  void SetReplies(std::vector<std::string> replies) {
    std::lock_guard lock(mutex_);
    replies_ = std::move(replies);
    next_ = 0;
  }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept(listen_, nullptr, nullptr);
      if (c < 0) continue;
      timeval limit{5, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      // The request head and its body (the client always sends kBodyBytes),
      // so closing leaves nothing unread (which would reset the connection).
      std::string request;
      std::array<char, 4096> buffer{};
      for (;;) {
        const std::size_t headEnd = request.find("\r\n\r\n");
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + kBodyBytes) break;
        const ssize_t n = ::recv(c, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        request.append(buffer.data(), static_cast<std::size_t>(n));
      }
      std::string reply;
      {
        std::lock_guard lock(mutex_);
        if (next_ < replies_.size()) reply = replies_[next_++];
      }
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      // The reply ends where the connection does; wait for the client to
      // hang up.
      ::shutdown(c, SHUT_WR);
      while (::recv(c, buffer.data(), buffer.size(), 0) > 0) {
      }
      ::close(c);
    }
  }

  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
};

struct World {
  ReplyServer server;
  CTransport transport;  // not started: only its routing and queue are used
  World() {
    NetResolverSetOverride(true);
    NetResolverMap("reply.test", 80, server.Port());
    // A client a little too slow is no finding; a reply that never ends is
    // cut by the server closing the connection.
  }
};

// One exchange as the transport runs it; false when it failed.
bool Exchange(CPacketStream& stream, CTransport& transport, std::size_t limit) {
  HINTERNET session = InternetOpen(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection =
      session ? InternetConnect(session, u"reply.test", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0) : nullptr;
  LPCTSTR accept[] = {u"*/*", nullptr};
  HINTERNET request =
      connection ? HttpOpenRequest(connection, u"POST", u"SID", u"HTTP/1.1", nullptr, accept, INTERNET_FLAG_RELOAD, 0)
                 : nullptr;
  bool ok = false;
  if (request) {
    HttpAddRequestHeaders(request, u"Content-Type:image/gif", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);
    BYTE body[kBodyBytes] = {};
    if (HttpSendRequest(request, nullptr, 0, body, sizeof body)) {
      TCHAR status[8] = {};
      DWORD length = sizeof status;
      TCHAR headers[512] = {};
      DWORD headersLength = sizeof headers;
      (void)HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers, &headersLength, nullptr);
      if (HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, status, &length, nullptr) && CString(status) == u"200") {
        ok = true;
        std::array<BYTE, 4096> buffer{};
        for (;;) {
          DWORD got = 0;
          if (!InternetReadFile(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
            stream.Reset();
            ok = false;
            break;
          }
          if (got == 0) break;
          stream.Append(buffer.data(), got);
          if (stream.Buffered() > limit + got) std::abort();
          bool more = true;
          while (more) {
            CPacket packet;
            switch (stream.Next(packet)) {
              case CPacketStream::Result::kPacket:
                transport.RouteHttpPacket(packet);
                break;
              case CPacketStream::Result::kNeedMore:
                more = false;
                break;
              default:
                more = false;
                ok = false;
                break;
            }
          }
          if (!ok) break;
        }
      }
    }
  }
  for (HINTERNET h : {request, connection, session}) {
    if (h) InternetCloseHandle(h);
  }
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World();  // lives for the whole run (its server thread too)
  if (size < 1) return 0;
  const std::size_t exchanges = 1 + data[0] % 4;
  std::vector<std::string> replies;
  std::size_t pos = 1;
  while (replies.size() < exchanges && pos < size) {
    std::size_t n = 0;
    if (pos + 2 <= size) {
      n = (static_cast<std::size_t>(data[pos]) << 8) | data[pos + 1];
      pos += 2;
    }
    n = std::min(n, size - pos);
    replies.emplace_back(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
  }
  world->server.SetReplies(replies);
  const std::size_t limit = 4096;  // small, so the input reaches it
  CPacketStream stream(limit);
  for (std::size_t i = 0; i < replies.size(); ++i) Exchange(stream, world->transport, limit);
  // What the routing queued is aged out, so nothing piles up between inputs.
  for (int tick = 0; tick < 3; ++tick) world->transport.AgeIncomingPackets();
  if (world->transport.IncomingCount() != 0) std::abort();
  return 0;
}
