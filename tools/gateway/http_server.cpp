/*
 * Accepts loopback connections and serves each on a thread of its own, reading requests, recording
 * them and answering through handlers or a chosen fault. AcceptLoop starts ServeConnection, which
 * parses a request, takes a snapshot of the fault settings, calls Dispatch where the fault allows
 * it and hands the result to SendResponse. mutex_ guards the handlers, fault settings, request log
 * and connection list; changed_ wakes those who wait for requests, stalls or releases. Stop ends
 * the accept thread first and the connection threads after it.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace gateway {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 32 * 1024 * 1024;

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as much of b as a is long. The casts
  // keep bytes above 127 from reaching tolower as negative values, which is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

const char* ReasonFor(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

std::optional<std::string> HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (EqualNoCase(key, name)) return value;
  return std::nullopt;
}

HttpResponse HttpResponse::Ok(std::string body, std::string contentType) {
  HttpResponse r;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(contentType));
  return r;
}

HttpResponse HttpResponse::Status(int status) {
  HttpResponse r;
  r.status = status;
  return r;
}

// One accepted socket and the thread that serves it. The descriptor is
// closed only under the connection's lock, so Stop() never shuts down a
// number that was reused by someone else.
struct HttpServer::Connection {
  std::mutex lock;
  int fd = -1;
  std::thread thread;
  std::atomic<bool> finished{false};
  std::string pending;  // bytes read past the previous request

  // Ends both directions but keeps the descriptor: a serving thread blocked in recv wakes with 0
  // bytes and closes the socket itself.
  void Shutdown() {
    std::lock_guard<std::mutex> g(lock);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  void Close(bool reset) {
    std::lock_guard<std::mutex> g(lock);
    if (fd < 0) return;
    if (reset) {
      linger l{1, 0};  // close with RST instead of FIN
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(fd);
    fd = -1;
  }
  bool SendAll(const char* data, std::size_t size) {
    while (size > 0) {
      // send may take only part of the data, so the loop moves on by what was taken. MSG_NOSIGNAL
      // turns a write to a closed peer into an error return; without it SIGPIPE could end the
      // process.
      ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool SendAll(const std::string& s) { return SendAll(s.data(), s.size()); }
  // Reads more bytes into pending; false on close, error or stop.
  bool ReadMore() {
    char buf[8192];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending.append(buf, static_cast<std::size_t>(n));
      return true;
    }
  }
  bool PeerGone() {
    char c;
    // MSG_PEEK leaves the byte in the socket for the next ReadMore, and MSG_DONTWAIT keeps the
    // check from blocking. 0 means the peer closed its side; "nothing to read yet" and an
    // interrupted call count as still there.
    ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return true;
    return false;
  }
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(std::uint16_t port) {
  // A second Start on a running server succeeds and ignores its port argument.
  if (listenFd_ >= 0) return true;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  // With port 0 the system picks the port at bind, so the real number is read back for Port().
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listenFd_ = fd;
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// Must not be called from a handler: handlers run on connection threads, and this joins them.
// Handlers, fault settings and recorded requests survive, so a later Start serves the same
// content.
void HttpServer::Stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  // The accept thread is joined before the listener is closed, as it still polls that descriptor.
  // After the join nobody adds to connections_, so the swap below catches every remaining
  // connection.
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> g(mutex_);
    connections.swap(connections_);
  }
  changed_.notify_all();
  // All sockets are shut down before the first join, so the threads wind down side by side. mutex_
  // is free by now, since a serving thread may still need it to record a request.
  for (auto& c : connections) c->Shutdown();
  for (auto& c : connections)
    if (c->thread.joinable()) c->thread.join();
}

void HttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 50 ms limit bounds how long the loop goes without looking at stopping_ again.
    int r = ::poll(&p, 1, 50);
    if (r <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    // Called before mutex_ is taken here, because ReapFinished locks the same non-recursive mutex.
    ReapFinished();
    std::lock_guard<std::mutex> g(mutex_);
    if (stopping_) {
      connection->Close(false);
      break;
    }
    connections_.push_back(connection);
    // The lambda's shared_ptr keeps the Connection alive after it leaves the list. finished is set
    // last, so a thread marked finished has nothing left to do but return.
    connection->thread = std::thread([this, connection] {
      ServeConnection(connection);
      connection->finished = true;
    });
  }
}

void HttpServer::ReapFinished() {
  std::vector<std::shared_ptr<Connection>> done;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Running connections move to the front in their old order; the finished tail is taken out
    // under the lock and joined after it.
    auto it = std::stable_partition(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return !c->finished.load(); });
    done.assign(it, connections_.end());
    connections_.erase(it, connections_.end());
  }
  for (auto& c : done)
    if (c->thread.joinable()) c->thread.join();
}

void HttpServer::Handle(const std::string& path, HttpHandler handler) {
  std::lock_guard<std::mutex> g(mutex_);
  handlers_[path] = std::move(handler);
}

void HttpServer::SetFallback(HttpHandler handler) {
  std::lock_guard<std::mutex> g(mutex_);
  fallback_ = std::move(handler);
}

void HttpServer::Serve(const std::string& path, std::string body, std::string contentType) {
  HttpResponse response = HttpResponse::Ok(std::move(body), std::move(contentType));
  Handle(path, [response](const HttpRequest&) { return response; });
}

void HttpServer::SetFault(HttpFault fault, std::string location) {
  std::lock_guard<std::mutex> g(mutex_);
  fault_ = fault;
  faultLocation_ = std::move(location);
}

void HttpServer::SetFaultPrefix(std::size_t bytes) {
  std::lock_guard<std::mutex> g(mutex_);
  faultPrefix_ = bytes;
}

void HttpServer::ReleaseStalled() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    ++releaseCount_;
  }
  changed_.notify_all();
}

std::vector<HttpRequest> HttpServer::Requests() const {
  std::lock_guard<std::mutex> g(mutex_);
  return requests_;
}

std::size_t HttpServer::RequestCount() const {
  std::lock_guard<std::mutex> g(mutex_);
  return requests_.size();
}

void HttpServer::ClearRequests() {
  std::lock_guard<std::mutex> g(mutex_);
  requests_.clear();
}

bool HttpServer::WaitForRequests(std::size_t n, int maxMilliseconds) const {
  std::unique_lock<std::mutex> g(mutex_);
  // The condition is tested before waiting, so requests that came earlier count too. ClearRequests
  // sets the count back to 0, and n is then measured from there. False means the time ran out.
  return changed_.wait_for(g, std::chrono::milliseconds(maxMilliseconds), [&] { return requests_.size() >= n; });
}

bool HttpServer::WaitForStall(int maxMilliseconds) const {
  std::unique_lock<std::mutex> g(mutex_);
  return changed_.wait_for(g, std::chrono::milliseconds(maxMilliseconds), [&] { return stalled_ > 0; });
}

HttpResponse HttpServer::Dispatch(const HttpRequest& request) {
  // The handler is copied under the lock and run without it, so it may call Handle or SetFault on
  // this server, and a slow one does not hold up other connections. Two connections can run the
  // same handler at once.
  HttpHandler handler;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = handlers_.find(request.path);
    if (it != handlers_.end())
      handler = it->second;
    else
      handler = fallback_;
  }
  if (!handler) return HttpResponse::Status(404);
  return handler(request);
}

namespace {

// Parses the head (request line and headers). False when malformed.
bool ParseHead(const std::string& head, HttpRequest& request) {
  std::size_t lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  std::size_t s1 = line.find(' ');
  std::size_t s2 = s1 == std::string::npos ? std::string::npos : line.find(' ', s1 + 1);
  if (s1 == std::string::npos || s2 == std::string::npos) return false;
  request.method = line.substr(0, s1);
  request.target = line.substr(s1 + 1, s2 - s1 - 1);
  request.version = line.substr(s2 + 1);
  if (request.method.empty() || request.target.empty() || request.version.rfind("HTTP/", 0) != 0) return false;
  // "GET /a?x=1 HTTP/1.1" gives the target "/a?x=1" and the path "/a", the key Dispatch looks up.
  // Without a '?', find returns npos and the whole target is the path.
  request.path = request.target.substr(0, request.target.find('?'));
  std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    std::size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string h = head.substr(pos, end - pos);
    pos = end + 2;
    if (h.empty()) continue;
    std::size_t colon = h.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    request.headers.emplace_back(h.substr(0, colon), Trim(h.substr(colon + 1)));
  }
  return true;
}

bool ParseSize(const std::string& text, int base, std::size_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, base);
  // Blanks may follow the number, anything else fails: in base 16 "1a " gives 26 and "1g" is
  // refused. errno catches values too large for the type, and the next line those above kMaxBody.
  if (errno != 0 || end == text.c_str() || Trim(end).size() != 0) return false;
  if (v > kMaxBody) return false;
  out = static_cast<std::size_t>(v);
  return true;
}

}  // namespace

void HttpServer::ServeConnection(std::shared_ptr<Connection> connection) {
  Connection& c = *connection;
  for (;;) {
    // The head.
    std::size_t headEnd;
    while ((headEnd = c.pending.find("\r\n\r\n")) == std::string::npos) {
      // The limit is checked before each read, so pending can pass it by less than one read
      // buffer. Between requests an idle connection waits here, and a client hanging up ends it
      // without an answer.
      if (c.pending.size() > kMaxHead || stopping_ || !c.ReadMore()) {
        c.Close(false);
        return;
      }
    }
    HttpRequest request;
    std::string head = c.pending.substr(0, headEnd);
    // Whatever follows the blank line stays in pending: it is the start of the body or of the next
    // request.
    c.pending.erase(0, headEnd + 4);
    if (!ParseHead(head, request)) {
      c.SendAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      c.Close(false);
      return;
    }
    // The body: by length or by chunks.
    if (auto te = request.Header("Transfer-Encoding"); te && EqualNoCase(Trim(*te), "chunked")) {
      for (;;) {
        std::size_t eol;
        while ((eol = c.pending.find("\r\n")) == std::string::npos)
          if (!c.ReadMore()) return c.Close(false);
        std::size_t size;
        std::string sizeText = c.pending.substr(0, eol);
        // Chunk extensions are cut off: "1a;name=v" leaves "1a", a chunk of 26 bytes.
        sizeText = sizeText.substr(0, sizeText.find(';'));
        if (!ParseSize(sizeText, 16, size) || request.body.size() + size > kMaxBody) return c.Close(false);
        c.pending.erase(0, eol + 2);
        // The 2 extra bytes are the line end after the chunk's data. For the closing chunk of size
        // 0 they are the blank line that ends the body.
        while (c.pending.size() < size + 2)
          if (!c.ReadMore()) return c.Close(false);
        request.body.append(c.pending, 0, size);
        c.pending.erase(0, size + 2);
        if (size == 0) break;  // (trailers are not used by our clients)
      }
    } else if (auto cl = request.Header("Content-Length")) {
      std::size_t size;
      if (!ParseSize(Trim(*cl), 10, size)) {
        c.SendAll("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return c.Close(false);
      }
      while (c.pending.size() < size)
        if (!c.ReadMore()) return c.Close(false);
      request.body = c.pending.substr(0, size);
      c.pending.erase(0, size);
    }

    HttpFault fault;
    std::string location;
    std::size_t prefix;
    {
      // The request is recorded and the fault read under one lock: once a waiting test sees the
      // request counted, a later SetFault no longer changes its answer.
      std::lock_guard<std::mutex> g(mutex_);
      requests_.push_back(request);
      fault = fault_;
      location = faultLocation_;
      prefix = faultPrefix_;
    }
    changed_.notify_all();

    HttpResponse response;
    // Reset, redirect and not-found are decided here without running a handler. The two body
    // faults take the default branch, since they need a real response to cut short.
    switch (fault) {
      case HttpFault::kReset:
        return c.Close(true);
      case HttpFault::kRedirect:
        response = HttpResponse::Status(302);
        response.headers.emplace_back("Location", location);
        response.body = "moved";
        break;
      case HttpFault::kNotFound:
        response = HttpResponse::Status(404);
        response.body = "not found";
        break;
      default:
        response = Dispatch(request);
        break;
    }
    bool keepOpen = true;
    if (!SendResponse(c, request, std::move(response), fault, prefix, keepOpen) || !keepOpen) {
      c.Close(fault == HttpFault::kResetInBody);
      return;
    }
  }
}

bool HttpServer::WaitStallReleased(Connection& connection) {
  std::unique_lock<std::mutex> g(mutex_);
  // Only a release that comes after this point counts, as the number is compared with the one seen
  // now. One ReleaseStalled call frees every connection stalled at that time.
  std::uint64_t seen = releaseCount_;
  ++stalled_;
  changed_.notify_all();
  bool released = false;
  while (!stopping_) {
    // The wait is cut into 20 ms steps because a client hanging up does not signal changed_;
    // PeerGone looks for that between steps, with mutex_ released.
    if (changed_.wait_for(g, std::chrono::milliseconds(20),
                          [&] { return releaseCount_ != seen || stopping_.load(); })) {
      released = !stopping_;
      break;
    }
    g.unlock();
    bool gone = connection.PeerGone();
    g.lock();
    if (gone) break;
  }
  --stalled_;
  return released;
}

bool HttpServer::SendResponse(Connection& c, const HttpRequest& request, HttpResponse response, HttpFault fault,
                              std::size_t prefix, bool& keepOpen) {
  auto connectionHeader = request.Header("Connection");
  // HTTP/1.1 stays open unless the client says "close"; other versions close unless it says
  // "keep-alive". With kClose framing the end of the connection marks the end of the body, so it
  // overrides both.
  keepOpen = request.version == "HTTP/1.1" ? !(connectionHeader && EqualNoCase(*connectionHeader, "close"))
                                           : (connectionHeader && EqualNoCase(*connectionHeader, "keep-alive"));
  if (response.framing == BodyFraming::kClose) keepOpen = false;

  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     (response.reason.empty() ? ReasonFor(response.status) : response.reason) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  switch (response.framing) {
    case BodyFraming::kContentLength:
      head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
      break;
    case BodyFraming::kChunked:
      head += "Transfer-Encoding: chunked\r\n";
      break;
    case BodyFraming::kClose:
      break;
  }
  if (!keepOpen) head += "Connection: close\r\n";
  head += "\r\n";

  // The body as it goes on the wire.
  std::string wire;
  // For HEAD wire stays empty, while the head above still gives the framing and length a GET would
  // get.
  if (request.method == "HEAD") {
  } else if (response.framing == BodyFraming::kChunked) {
    // A body of 10 bytes with chunkSize 4 goes out as chunks of 4, 4 and 2, then the closing 0. An
    // empty body skips the loop, so a step of 0 never runs in it.
    std::size_t step = response.chunkSize == 0 ? response.body.size() : response.chunkSize;
    char size[32];
    for (std::size_t at = 0; at < response.body.size(); at += step) {
      std::size_t n = std::min(step, response.body.size() - at);
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      wire += size;
      wire.append(response.body, at, n);
      wire += "\r\n";
    }
    wire += "0\r\n\r\n";
  } else {
    wire = response.body;
  }

  bool faulty = fault == HttpFault::kResetInBody || fault == HttpFault::kStallBody;
  if (!faulty) return c.SendAll(head + wire);

  // The prefix counts bytes of wire, so in a chunked response the size lines count as well. A body
  // shorter than the prefix is sent whole before the fault.
  std::size_t first = std::min(prefix, wire.size());
  if (!c.SendAll(head + wire.substr(0, first))) return false;
  if (fault == HttpFault::kResetInBody) {
    // Returning true with keepOpen false brings ServeConnection to its Close call, which resets
    // the connection for this fault.
    keepOpen = false;
    return true;
  }
  if (!WaitStallReleased(c)) return false;
  return c.SendAll(wire.substr(first));
}

}  // namespace gateway
