#pragma once

// A small HTTP/1.1 server on one loopback port, for tests and the demo
// gateway: it serves pages, images and gateway exchanges through handlers,
// records every request it reads, and misbehaves on demand (redirect,
// not found, reset, a stalled body). It knows nothing of the client code.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gateway {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string target;  // as on the request line, query included
  std::string path;    // target without the query
  std::string version;
  HttpHeaders headers;  // in the order received, names as sent
  std::string body;

  // First value of a header, names compared without case; nullopt when absent.
  std::optional<std::string> Header(const std::string& name) const;
};

// How a response body is delimited on the wire.
enum class BodyFraming { kContentLength, kChunked, kClose };

struct HttpResponse {
  int status = 200;
  std::string reason;  // empty: the usual phrase for the status
  HttpHeaders headers;
  std::string body;
  BodyFraming framing = BodyFraming::kContentLength;
  std::size_t chunkSize = 0;  // chunked: bytes per chunk; 0 = one chunk

  static HttpResponse Ok(std::string body, std::string contentType = "text/html");
  static HttpResponse Status(int status);
};

// A misbehaviour applied to the next requests until cleared.
enum class HttpFault {
  kNone,
  kRedirect,     // 302 to the fault's location
  kNotFound,     // 404
  kReset,        // read the request, then reset the connection (no answer)
  kResetInBody,  // answer the head and part of the body, then reset
  kStallBody,    // answer the head and part of the body, then wait for
                 // ReleaseStalled() (or the client hanging up) before the rest
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1 (port 0 = any free port) and starts serving.
  bool Start(std::uint16_t port = 0);
  // Closes the listener and every open connection, and joins the threads.
  void Stop();
  std::uint16_t Port() const { return port_; }

  // Exact path match ("/a/b.gif"); the fallback answers everything else
  // (404 when there is none).
  void Handle(const std::string& path, HttpHandler handler);
  void SetFallback(HttpHandler handler);
  // Shorthand: serve fixed content at a path with Content-Length framing.
  void Serve(const std::string& path, std::string body, std::string contentType = "text/html");

  void SetFault(HttpFault fault, std::string location = "http://elsewhere.test/");
  // For kResetInBody and kStallBody: body bytes sent before the fault.
  void SetFaultPrefix(std::size_t bytes);
  void ReleaseStalled();

  std::vector<HttpRequest> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();
  // Waits (real time, bounded) until at least n requests were read.
  bool WaitForRequests(std::size_t n, int maxMilliseconds = 60000) const;
  // Waits until a connection is stalled in kStallBody.
  bool WaitForStall(int maxMilliseconds = 60000) const;

 private:
  struct Connection;
  void AcceptLoop();
  void ServeConnection(std::shared_ptr<Connection> connection);
  HttpResponse Dispatch(const HttpRequest& request);
  bool SendResponse(Connection& connection, const HttpRequest& request, HttpResponse response, HttpFault fault,
                    std::size_t prefix, bool& keepOpen);
  bool WaitStallReleased(Connection& connection);
  void ReapFinished();

  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, HttpHandler> handlers_;
  HttpHandler fallback_;
  HttpFault fault_ = HttpFault::kNone;
  std::string faultLocation_;
  std::size_t faultPrefix_ = 16;
  std::uint64_t releaseCount_ = 0;
  std::size_t stalled_ = 0;
  std::vector<HttpRequest> requests_;
  std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace gateway
