#pragma once

// The provisioning profile as the SIP stack reads it: the XML text the
// engine builds, parsed with a real XML parser. Only what registration
// needs is kept; anything malformed or incomplete is refused. The text
// carries the account's password: the reader leaves no copy of it behind,
// and a SipProfile wipes its password wherever it goes (moved from,
// destroyed).

#include <optional>
#include <string>
#include <string_view>

namespace rtc {

struct SipProfile {
  SipProfile() = default;
  SipProfile(const SipProfile&) = default;
  SipProfile& operator=(const SipProfile&) = default;
  // The source's password is wiped: a short one stays in the string itself
  // (small-string storage), which a move copies and leaves behind.
  SipProfile(SipProfile&& other) noexcept;
  SipProfile& operator=(SipProfile&& other) noexcept;
  ~SipProfile();

  std::string key;
  std::string account;   // digest user name
  std::string password;  // digest password
  std::string uri;       // "sip:user@host:port", as the profile gives it
  std::string displayName;
  std::string registrarHost;  // host of the registrar's address
  int registrarPort = 5060;
  std::string protocol;  // "udp"
};

// Overwrites every byte `text` holds (its whole capacity, so also what a
// move left in its small-string storage), then empties it.
void WipeText(std::string& text);

// Parses a profile (UTF-8). Empty when the text is not well-formed XML, has
// no user uri, no registrar or a protocol other than UDP, or a port out of
// range. The parser's own buffers are wiped before they are freed. Also
// reachable from the fuzz target.
std::optional<SipProfile> ParseSipProfile(std::string_view xml);

}  // namespace rtc
