#pragma once

// The provisioning profile as the SIP stack reads it: the XML text the
// engine builds, parsed with a real XML parser. Only what registration
// needs is kept; anything malformed or incomplete is refused.

#include <optional>
#include <string>

namespace rtc {

struct SipProfile {
  std::string key;
  std::string account;   // digest user name
  std::string password;  // digest password
  std::string uri;       // "sip:user@host:port", as the profile gives it
  std::string displayName;
  std::string registrarHost;  // host of the registrar's address
  int registrarPort = 5060;
  std::string protocol;  // "udp"
};

// Parses a profile (UTF-8). Empty when the text is not well-formed XML, has
// no user uri, no registrar or a protocol other than UDP, or a port out of
// range. Also reachable from the fuzz target.
std::optional<SipProfile> ParseSipProfile(const std::string& xml);

}  // namespace rtc
