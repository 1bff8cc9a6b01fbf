#pragma once

// Pieces of the HTTP exchange and of the page and image downloads that need
// no connection: splitting a page address, choosing an image file's name,
// checking a session id before it becomes a request path, and the hosts
// the transport talks to.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "afx/cstring.h"

namespace downloads {

// The page file every successful page request rewrites, and the folder of
// the image files (device paths).
inline constexpr const char16_t* kPageFile = u"..\\windows\\htmlcode.txt";
inline constexpr const char16_t* kImageFolder = u"..\\windows\\";

// Longest host name a download accepts (the device holds 260 characters
// with the terminator).
inline constexpr int kMaxHostChars = 259;

struct PageAddress {
  CString host;
  CString object;  // everything after the "/" that ends the host
};

// "http://host/path...": the first seven characters (the scheme prefix) are
// skipped, the host runs up to the next "/", the object is the rest. False
// for an address shorter than eight characters, without a "/" after the
// host, with an empty host or a host longer than kMaxHostChars.
bool SplitAddress(const CString& address, PageAddress* out);

// True when the address starts with "http://" (in any case).
bool IsHttpAddress(const CString& address);

// The extension of an image's file: the address split at "/", " " and "?";
// the first piece skipped; the first later piece containing ".gif",
// ".jpeg", ".png" or ".jpg" (tested in that order) gives it; ".png" when
// none does. Only ever one of these four texts.
const char16_t* ImageExtension(std::string_view addressBytes);

// "..\windows\<number><extension>": the number is the transport's own
// counter, never anything taken from the address.
CString ImageFilePath(std::uint32_t number, const char16_t* extension);

// True when every byte may stand in a URL path segment as it is: letters,
// digits, "-._~", "!$&'()*+,;=", ":" and "@". Percent signs, slashes,
// spaces, controls and bytes above ASCII are refused. An empty text passes.
bool IsPathSegmentText(std::string_view bytes);

// Host names compare without regard to ASCII case.
bool SameHost(const CString& a, const CString& b);

// The gateway host of HTTP mode and the service's page host, from the
// settings (the "Server" value and the "PageHost" value).
CString ConfiguredGatewayHost();
CString ConfiguredPageHost();

}  // namespace downloads
