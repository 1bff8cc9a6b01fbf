/*
 * Text rules for addresses, hosts and image file names that keep no state of their own, plus two
 * readers of the host settings. Letters are folded for A to Z only, whatever the locale.
 */
#include "net/downloads.h"

#include <string>

#include "store/settings_store.h"

namespace downloads {

bool SplitAddress(const CString& address, PageAddress* out) {
  constexpr int kPrefix = 7;  // "http://"
  if (address.GetLength() < kPrefix + 1) return false;
  const int slash = address.Find(u'/', kPrefix);
  if (slash < 0) return false;
  const int hostLength = slash - kPrefix;
  if (hostLength <= 0 || hostLength > kMaxHostChars) return false;
  out->host = address.Mid(kPrefix, hostLength);
  out->object = address.Mid(slash + 1);
  return true;
}

bool IsHttpAddress(const CString& address) {
  constexpr std::u16string_view kScheme = u"http://";
  const std::u16string_view view = address.view();
  if (view.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char16_t c = view[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

const char16_t* ImageExtension(std::string_view address) {
  static constexpr struct {
    std::string_view needle;
    const char16_t* extension;
  } kKnown[] = {{".gif", u".gif"}, {".jpeg", u".jpeg"}, {".png", u".png"}, {".jpg", u".jpg"}};
  bool first = true;
  std::size_t start = 0;
  // A start equal to the size is allowed and gives an empty last piece; start then becomes size +
  // 1 and the loop ends.
  while (start <= address.size()) {
    std::size_t end = address.find_first_of("/ ?", start);
    if (end == std::string_view::npos) end = address.size();
    const std::string_view piece = address.substr(start, end - start);
    // Empty pieces (two separators in a row) are no pieces.
    if (!piece.empty()) {
      if (!first) {
        for (const auto& k : kKnown) {
          if (piece.find(k.needle) != std::string_view::npos) return k.extension;
        }
      }
      first = false;
    }
    start = end + 1;
  }
  return u".png";
}

CString ImageFilePath(std::uint32_t number, const char16_t* extension) {
  CString path(kImageFolder);
  const std::string digits = std::to_string(number);
  for (char c : digits) path += static_cast<char16_t>(c);
  path += extension;
  return path;
}

bool IsPathSegmentText(std::string_view bytes) {
  for (const char c : bytes) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("-._~!$&'()*+,;=:@").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool SameHost(const CString& a, const CString& b) {
  // Equal lengths keep both indexes in range below. The whole text counts, so "h" and "h:80" are
  // different hosts.
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

CString ConfiguredGatewayHost() { return ReadServer(); }
CString ConfiguredPageHost() { return ReadPageHost(); }

}  // namespace downloads
