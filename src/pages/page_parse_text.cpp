/*
 * Turns page bytes into UTF-16 lines and supplies the comparisons, cuts and conversions the parser
 * applies to them. The tokenizer calls ReadLine in a loop, adding each answer to its position
 * until the end marker comes back. The functions share no state. TrimSpace and AttributeValue
 * answer views into the caller's text, so that text must outlive the result.
 */
#include "pages/page_parse_text.h"

#include <climits>
#include <cstring>

namespace page_text {

bool IsPageSpace(char16_t ch) {
  if (ch == u' ' || (ch >= 0x09 && ch <= 0x0D)) return true;
  switch (ch) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 to U+200A are the typographic spaces of fixed widths.
      return ch >= 0x2000 && ch <= 0x200A;
  }
}

std::u16string_view TrimSpace(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsPageSpace(text[begin])) ++begin;
  while (end > begin && IsPageSpace(text[end - 1])) --end;
  // Text of spaces alone leaves begin at the end, which gives an empty view.
  return text.substr(begin, end - begin);
}

namespace {

// Length of the valid UTF-8 sequence at data[0..avail) and its code point, or
// 0 when the bytes there are not one (overlong forms and surrogates refused).
std::size_t DecodeUtf8(const BYTE* data, std::size_t avail, char32_t& cp) {
  // Reads data[0] unchecked, so avail must be at least 1. On an answer of 0, cp may hold a partial
  // value and must not be used.
  const BYTE lead = data[0];
  std::size_t len;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (avail < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((data[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (data[i] & 0x3F);
  }
  // The lead byte alone does not rule out every bad form: E0 80 80 gives 0, below 0x800, ED A0 80
  // gives the surrogate D800, and F4 90 80 80 gives 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::size_t ReadLine(const BYTE* data, std::size_t size, std::size_t pos, std::u16string& line) {
  line.clear();
  if (data == nullptr || pos >= size) {
    line.assign(u"<EOF>");
    return size > pos ? size - pos : 0;
  }
  const BYTE* start = data + pos;
  const std::size_t avail = size - pos;
  // The last line need not end with a line feed: it is read all the same.
  const void* lf = std::memchr(start, 0x0A, avail);
  const std::size_t length = lf == nullptr ? avail : static_cast<std::size_t>(static_cast<const BYTE*>(lf) - start);
  // Enough for any line: no sequence yields more UTF-16 units than it has bytes.
  line.reserve(length);
  for (std::size_t i = 0; i < length;) {
    const BYTE b = start[i];
    if (b == 0x0D) {
      ++i;
      continue;
    }
    if (b < 0x80) {
      line.push_back(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(start + i, length - i, cp);
    // Only one byte is consumed, so decoding resumes at the very next one; a lone E9 becomes
    // U+00E9.
    if (n == 0) {
      line.push_back(static_cast<char16_t>(b));
      ++i;
    } else if (cp < 0x10000) {
      line.push_back(static_cast<char16_t>(cp));
      i += n;
    } else {
      // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      line.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      line.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      i += n;
    }
  }
  // Counts raw bytes, not characters: "AB", CR, LF yields "AB" and answers 4.
  return lf == nullptr ? length : length + 1;
}

char16_t FoldAscii(char16_t ch) { return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::u16string_view text, std::u16string_view suffix) {
  // The size test must come first, or the subtraction would wrap around.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<std::u16string_view> AttributeValue(std::u16string_view attribute, std::u16string_view name) {
  const std::size_t n = name.size();
  // The size test also guards the read of attribute[n].
  if (attribute.size() <= n || attribute[n] != u'=' || !EqualsNoCase(attribute.substr(0, n), name)) {
    return std::nullopt;
  }
  const std::u16string_view value = attribute.substr(n + 1);
  if (value.size() < 2) return std::u16string_view();
  return value.substr(1, value.size() - 2);
}

int ToInt(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsPageSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Once past INT_MAX + 1 the value stops growing while further digits are still skipped, so it
    // peaks at 21474836489 and cannot overflow before the clamping below.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - u'0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  // An empty pattern matches everywhere without advancing, so the loop would never end.
  if (from.empty()) return;
  std::size_t at = text.find(from);
  if (at == std::u16string::npos) return;
  std::u16string out;
  out.reserve(text.size());
  std::size_t last = 0;
  while (at != std::u16string::npos) {
    out.append(text, last, at - last);
    out.append(to);
    // The search goes on in the source, not the output: replacing "&amp;" by "&" turns "&amp;amp;"
    // into "&amp;" and no further.
    last = at + from.size();
    at = text.find(from, last);
  }
  out.append(text, last, std::u16string::npos);
  text = std::move(out);
}

}  // namespace page_text
