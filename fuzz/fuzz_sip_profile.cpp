// The provisioning profile, both ways: the VoIP engine builds it from the
// login's SIP server and the account's user name and password, and the SIP
// stack's reader parses it. Whatever the three values, the engine refuses
// them or builds a profile that parses back to exactly those values (other
// credentials than the user's would fail to register, for reasons no one
// could see). Any text given to the reader is refused or gives a usable
// registrar.
//
// Input: byte 0 odd, the rest is a profile text for the reader; even, the
// rest is server, user name and password (UTF-8) separated by zero bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "afx/cstring.h"
#include "core/utf.h"
#include "rtc/sip_profile.h"
#include "voip/voip_engine.h"

namespace {

void CheckReader(const std::string& text) {
  const auto profile = rtc::ParseSipProfile(text);
  if (profile) {
    if (profile->registrarHost.empty() || profile->uri.empty()) std::abort();
    if (profile->registrarPort < 1 || profile->registrarPort > 65535) std::abort();
  }
}

std::string_view Take(std::string_view& rest) {
  const std::size_t zero = rest.find('\0');
  const std::string_view piece = rest.substr(0, zero);
  rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    CheckReader(std::string(rest));
    return 0;
  }
  const CString server = CString::FromUtf8(Take(rest));
  const CString user = CString::FromUtf8(Take(rest));
  const CString password = CString::FromUtf8(rest);
  SipIdentity identity;
  if (MakeSipIdentity(user, password, server, &identity) != SipIdentityResult::kOk) return 0;
  const CString xml = BuildProvisioningXml(0x1a2b3c4d, identity);
  // As the SIP stack gets it.
  const auto profile = rtc::ParseSipProfile(utf::Utf16ToUtf8(xml.str()));
  if (!profile) std::abort();
  const std::string account = user.ToUtf8();
  if (profile->account != account || profile->displayName != account) std::abort();
  if (profile->password != password.ToUtf8()) std::abort();
  if (profile->registrarHost != server.ToUtf8() || profile->registrarPort != CVoipEngine::kSipPort) std::abort();
  if (profile->uri != "sip:" + account + "@" + server.ToUtf8() + ":5099") std::abort();
  if (profile->key != "1a2b3c4d" || profile->protocol != "udp") std::abort();
  return 0;
}
