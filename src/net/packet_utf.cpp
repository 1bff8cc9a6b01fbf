/*
 * Guards the utf converters against a null pointer, which gives an empty string whatever the
 * length; the forms with a length convert exactly that many units and need no terminator.
 */
#include "net/packet_utf.h"

#include "core/utf.h"

namespace packet_utf {

std::string Utf16ToUtf8(const char16_t* text) {
  if (!text) return {};
  return utf::Utf16ToUtf8(text);
}

std::string Utf16ToUtf8(const char16_t* text, std::size_t length) {
  if (!text) return {};
  return utf::Utf16ToUtf8(std::u16string_view(text, length));
}

std::u16string Utf8ToUtf16(const unsigned char* data, std::size_t length) {
  if (!data) return {};
  return utf::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), length));
}

}  // namespace packet_utf
