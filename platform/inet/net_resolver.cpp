#include "inet/net_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <map>
#include <utility>

#include "core/guarded.h"

namespace {

constexpr std::uint32_t kSyntheticBase = 0x7F4D0000;  // 127.77.0.0
constexpr std::uint32_t kSyntheticMask = 0xFFFF0000;

struct ResolverState {
  bool enabled = false;
  std::map<std::string, std::uint32_t> hosts;  // lower-case name -> synthetic address
  // Keyed by synthetic address and original port, because one name may have several mapped ports.
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint16_t> ports;
};

Guarded<ResolverState>& State() {
  static Guarded<ResolverState> state;
  return state;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Takes only a full dotted quad; other text goes on to name lookup. The result is in host byte
// order.
std::optional<std::uint32_t> ParseDotted(const std::string& host) {
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) return ntohl(a.s_addr);
  return std::nullopt;
}

std::string Dotted(std::uint32_t address) {
  in_addr a{};
  a.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

void NetResolverSetOverride(bool enabled) { State().Lock()->enabled = enabled; }

bool NetResolverOverrideEnabled() { return State().Lock()->enabled; }

void NetResolverMap(const std::string& host, std::uint16_t port, std::uint16_t loopbackPort) {
  auto s = State().Lock();
  const std::string key = Lower(host);
  auto it = s->hosts.find(key);
  std::uint32_t address;
  if (it == s->hosts.end()) {
    address = kSyntheticBase + 1 + static_cast<std::uint32_t>(s->hosts.size());
    s->hosts.emplace(key, address);
  } else {
    address = it->second;
  }
  s->ports[{address, port}] = loopbackPort;
}

void NetResolverReset() {
  auto s = State().Lock();
  s->enabled = false;
  s->hosts.clear();
  s->ports.clear();
}

std::optional<std::uint32_t> NetResolveAddress(const std::string& host) {
  if (host.empty()) return std::nullopt;
  if (auto dotted = ParseDotted(host)) return dotted;
  {
    // The block releases the table before getaddrinfo, which may take long.
    auto s = State().Lock();
    if (s->enabled) {
      auto it = s->hosts.find(Lower(host));
      if (it == s->hosts.end()) return std::nullopt;
      return it->second;
    }
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return std::nullopt;
  const std::uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(result);
  return address;
}

bool NetRedirectConnect(std::uint32_t& address, std::uint16_t& port) {
  if ((address & kSyntheticMask) != kSyntheticBase) return true;
  auto s = State().Lock();
  // After a reset the table is empty, so a synthetic address a caller still holds is refused.
  auto it = s->ports.find({address, port});
  if (it == s->ports.end()) return false;
  address = INADDR_LOOPBACK;
  port = it->second;
  return true;
}

std::optional<NetEndpoint> NetResolve(const std::string& host, std::uint16_t port) {
  auto address = NetResolveAddress(host);
  if (!address) return std::nullopt;
  std::uint32_t a = *address;
  std::uint16_t p = port;
  if (!NetRedirectConnect(a, p)) return std::nullopt;
  return NetEndpoint{Dotted(a), p};
}
