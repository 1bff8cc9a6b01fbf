#pragma once

// Where the SIP client turns a registrar's host name into an IPv4 address.
// The lookup may take long (a slow or absent name server), so the client
// calls it on a thread of its own, never on the UI thread or the stack's.
// Tests put a resolver of their own in its place.

#include <functional>
#include <string>

namespace rtc {

using SipResolver = std::function<bool(const std::string& host, std::string* ip)>;

// The address text of `host` (a name or an IPv4 address); false when it
// does not resolve. Any thread.
bool ResolveSipHost(const std::string& host, std::string* ip);

// Replaces the system's resolver; null restores it.
void SetSipResolver(SipResolver resolver);

}  // namespace rtc
