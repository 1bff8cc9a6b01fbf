#pragma once

// One HTTP exchange over libcurl, driven step by step by the caller's
// thread: Send() puts the request on the wire and waits for the response
// head; Read() hands out body bytes as they come. Time-outs are measured on
// the platform clock. Errors are Internet error codes (wininet.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/win_types.h"

namespace http_client {

struct TransferRequest {
  std::string verb = "GET";
  std::string host;  // as the caller named it (Host header)
  std::uint16_t port = 80;
  std::string target = "/";
  bool http10 = false;
  std::vector<std::string> headers;  // "Name:value" lines, in order
  std::string body;
  bool hasBody = false;
  DWORD connectTimeoutMs = 0;
  DWORD receiveTimeoutMs = 0;
};

class Transfer {
 public:
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // 0 when the response head was read; else an Internet error code.
  DWORD Send(const TransferRequest& request, const std::atomic<bool>& cancelled);
  // 0 with got = 0 at the end of the body; else an Internet error code.
  DWORD Read(void* buffer, std::size_t size, std::size_t& got, const std::atomic<bool>& cancelled);

  int Status() const;
  const std::string& StatusLine() const;
  const std::vector<std::pair<std::string, std::string>>& Headers() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace http_client
