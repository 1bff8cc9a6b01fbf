#pragma once

// Name resolution for the sockets layer and the HTTP client, with an
// override for tests.
//
// Normally a host name resolves through the system resolver. A test turns the
// override on and maps the names it uses to loopback peers:
//
//   NetResolverReset();
//   NetResolverSetOverride(true);                  // unknown names now fail
//   NetResolverMap("gw.example", 25, gatewayPort);  // gw.example:25 -> 127.0.0.1:gatewayPort
//
// With the override on, a mapped name resolves to a synthetic loopback
// address of its own (127.77.x.y), and a connect to that address and a
// mapped port goes to 127.0.0.1 on the mapped loopback port; an unmapped
// port is refused. Names never mapped fail like a failed lookup, so no test
// reaches the real network. Dotted addresses are never resolved or mapped.

#include <cstdint>
#include <optional>
#include <string>

struct NetEndpoint {
  std::string address;  // dotted IPv4
  std::uint16_t port = 0;
};

// Test control.
void NetResolverSetOverride(bool enabled);
bool NetResolverOverrideEnabled();
void NetResolverMap(const std::string& host, std::uint16_t port, std::uint16_t loopbackPort);
// Forgets every mapping and turns the override off.
void NetResolverReset();

// Where a connection to host:port goes: the mapped loopback endpoint, the
// address itself when host is dotted, or the first IPv4 address of the name.
// nullopt when the name does not resolve (or is unknown to the override).
std::optional<NetEndpoint> NetResolve(const std::string& host, std::uint16_t port);

// The IPv4 address (host byte order) a name resolves to, synthetic for
// mapped names under the override. nullopt when it does not resolve.
std::optional<std::uint32_t> NetResolveAddress(const std::string& host);
// Applied by connect: a synthetic address and port become the mapped
// loopback endpoint. Returns false when the address is synthetic but the
// port is not mapped (the connect is refused). Other addresses pass through.
bool NetRedirectConnect(std::uint32_t& address, std::uint16_t& port);
