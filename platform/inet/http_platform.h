#pragma once

// What the HTTP client takes from the rest of the platform: the clock that
// its time-outs run on and the resolver (with the tests' override) that
// turns a host name into the address to connect to.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace http_client {

// Milliseconds on the platform clock (virtual in tests).
std::uint64_t NowMs();

// While a request waits for the network it shows its deadline to a
// virtual clock, so a test can see it blocked and advance to it.
class ClockWait {
 public:
  ClockWait() = default;
  ~ClockWait() { Set(0); }
  ClockWait(const ClockWait&) = delete;
  ClockWait& operator=(const ClockWait&) = delete;
  // 0 = no deadline shown.
  void Set(std::uint64_t deadline);

 private:
  std::uint64_t deadline_ = 0;
  std::shared_ptr<void> clock_;  // the virtual clock the deadline was shown to
  std::uint64_t shownAt_ = 0;    // its time then: shown again once time moves
};

struct Endpoint {
  std::string address;  // dotted IPv4 address
  std::uint16_t port = 0;
};

// Where to connect for host:port; nullopt when the name does not resolve.
std::optional<Endpoint> Resolve(const std::string& host, std::uint16_t port);

}  // namespace http_client
