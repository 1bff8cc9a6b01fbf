// The provisioning profile reader: any text is either refused or gives a
// profile whose registrar host and port are usable.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtc/sip_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto profile = rtc::ParseSipProfile(text);
  if (profile) {
    if (profile->registrarHost.empty() || profile->uri.empty()) std::abort();
    if (profile->registrarPort < 1 || profile->registrarPort > 65535) std::abort();
  }
  return 0;
}
