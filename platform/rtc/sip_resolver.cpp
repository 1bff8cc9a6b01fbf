/*
 * Turns a SIP host name into IPv4 text, through a replaceable resolver if one is set and the
 * system's lookup otherwise. The system path takes the first address found and writes the output
 * only on success.
 */
#include "rtc/sip_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "core/guarded.h"

namespace rtc {
namespace {

Guarded<SipResolver> g_resolver;

bool SystemResolve(const std::string& host, std::string* ip) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  char text[INET_ADDRSTRLEN] = {0};
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) != nullptr;
  freeaddrinfo(found);
  if (ok) *ip = text;
  return ok;
}

}  // namespace

bool ResolveSipHost(const std::string& host, std::string* ip) {
  // Copied out in one statement, so the lock is not held during a lookup that may block.
  const SipResolver resolver = *g_resolver.Lock();
  return resolver ? resolver(host, ip) : SystemResolve(host, ip);
}

void SetSipResolver(SipResolver resolver) { *g_resolver.Lock() = std::move(resolver); }

}  // namespace rtc
