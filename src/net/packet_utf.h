#pragma once

// UTF-8 <-> UTF-16 for packet text fields. Kept inside the codec so that the
// test gateway, which shares only the codec, converts exactly as the client
// does. Malformed input never fails: a bad sequence becomes U+FFFD.

#include <cstddef>
#include <string>

namespace packet_utf {

std::string Utf16ToUtf8(const char16_t* text);
std::string Utf16ToUtf8(const char16_t* text, std::size_t length);
std::u16string Utf8ToUtf16(const unsigned char* data, std::size_t length);

}  // namespace packet_utf
