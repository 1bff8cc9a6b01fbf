#pragma once

// UTF-8 <-> UTF-16, the one conversion every layer uses. Malformed input
// never fails: each bad sequence (cut, overlong, an encoded surrogate, a
// stray byte) becomes U+FFFD, and a lone surrogate becomes U+FFFD on the way
// out.

#include <string>
#include <string_view>

namespace utf {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view bytes);

}  // namespace utf
