/*
 * Implements a UTF-16 text type over a single std::u16string: indexed access, searching, slicing,
 * editing, printf-style formatting and conversion to and from UTF-8 and Windows-1252. Indexes and
 * lengths count UTF-16 code units, so a surrogate pair counts as two. The slicing methods all end
 * in Mid with clamped arguments, and Format and AppendFormat leave the parsing to FormatV. A
 * caller that writes terminated text into GetBuffer must call ReleaseBuffer afterwards, because
 * until then the length covers the whole buffer.
 */
#include "afx/cstring.h"

#include "core/utf.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A null set matches nothing, so SpanExcluding(nullptr) returns the whole text and
// SpanIncluding(nullptr) an empty one. The loop stops at the terminator, so a zero unit is never a
// member.
bool IsIn(char16_t ch, const char16_t* set) {
  if (!set) return false;
  for (; *set; ++set) {
    if (*set == ch) return true;
  }
  return false;
}

bool IsSpace(char16_t ch) {
  return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\v' || ch == u'\f';
}

// Formats one printf conversion of a number through the C library, with the
// flags, width and precision the caller gave.
template <typename T>
void AppendNumber(std::u16string& out, const std::string& spec, T value) {
  char buffer[512];
  int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
  if (n < 0) return;
  // snprintf returns the length it wanted to write, not what fitted. 1e308 with "%.256f" needs 309
  // + 1 + 256 = 566 characters, so only the 511 in the buffer may be read.
  n = std::min<int>(n, sizeof buffer - 1);
  for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(buffer[i]));
}

// The width is a minimum: "ab" in width 5 gets 3 blanks, while longer text is never cut. Padding
// is always blanks, even when the format has the 0 flag.
void AppendPadded(std::u16string& out, std::u16string_view text, int width, bool left) {
  int pad = width - static_cast<int>(text.size());
  if (!left && pad > 0) out.append(pad, u' ');
  out.append(text);
  if (left && pad > 0) out.append(pad, u' ');
}

}  // namespace

// Capitals lie 32 below their small letters in both ranges: 0xC0 becomes 0xE0. 0xD7 is the
// multiplication sign in the middle of the Latin-1 capitals and must stay as it is.
char16_t FoldCase(char16_t ch) {
  if (ch >= u'A' && ch <= u'Z') return ch + 32;
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 32;
  return ch;
}

int StringLength(const char16_t* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

CString::CString(const char16_t* text) : text_(text ? text : u"") {}

// Copies exactly `length` units without looking for a terminator, so that many must be readable.
// Null or a length of zero or less gives an empty text.
CString::CString(const char16_t* text, int length) {
  if (text && length > 0) text_.assign(text, length);
}

CString::CString(char16_t ch, int repeat) {
  if (repeat > 0) text_.assign(repeat, ch);
}

// Reading at the length gives 0, like the terminator of a C string, so loops that run until 0 end
// properly. Other indexes outside the text give 0 as well.
char16_t CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return 0;
  return text_[index];
}

void CString::SetAt(int index, char16_t ch) {
  if (index >= 0 && index < GetLength()) text_[index] = ch;
}

CString& CString::operator=(const char16_t* text) {
  text_ = text ? text : u"";
  return *this;
}

CString& CString::operator=(char16_t ch) {
  text_.assign(1, ch);
  return *this;
}

CString& CString::operator+=(const CString& other) {
  text_ += other.text_;
  return *this;
}

CString& CString::operator+=(const char16_t* text) {
  if (text) text_ += text;
  return *this;
}

CString& CString::operator+=(char16_t ch) {
  text_.push_back(ch);
  return *this;
}

void CString::Append(const char16_t* text, int length) {
  if (text && length > 0) text_.append(text, length);
}

// Reduces the library's result, of which only the sign is specified, to -1, 0 or 1.
int CString::Compare(const char16_t* other) const {
  int r = text_.compare(other ? other : u"");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char16_t* other) const {
  if (!other) other = u"";
  std::size_t i = 0;
  for (;; ++i) {
    // The end of this text reads as 0 to match the other string's terminator, so a shorter text
    // sorts before a longer one with the same start. "abc" against "ABD" first differs at c and d
    // and gives -1.
    char16_t a = i < text_.size() ? FoldCase(text_[i]) : 0;
    char16_t b = FoldCase(other[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

int CString::Find(char16_t ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  auto pos = text_.find(ch, start);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char16_t* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // Unlike the single-character search, a start equal to the length is allowed, so an empty `sub`
  // is found there.
  if (start > GetLength()) return -1;
  auto pos = text_.find(sub, start);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char16_t ch) const {
  auto pos = text_.rfind(ch);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char16_t* chars) const {
  for (int i = 0; i < GetLength(); ++i) {
    if (IsIn(text_[i], chars)) return i;
  }
  return -1;
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "hello" is "hel".
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first >= GetLength()) return CString();
  // Subtracting from the length, instead of adding first and count, cannot overflow even for a
  // very large count.
  count = std::min(count, GetLength() - first);
  return CString(std::u16string(text_, first, count));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  if (count < 0) count = 0;
  count = std::min(count, GetLength());
  // For "hello" and 2 this is Mid(3, 2), "lo".
  return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(const char16_t* chars) const {
  int i = 0;
  while (i < GetLength() && IsIn(text_[i], chars)) ++i;
  return Left(i);
}

CString CString::SpanExcluding(const char16_t* chars) const {
  int i = 0;
  while (i < GetLength() && !IsIn(text_[i], chars)) ++i;
  return Left(i);
}

// Runs of separators count as one, so no empty token comes out between them. For "a,b" the calls
// give "a" with start 2, then "b" with start 4, then an empty text with start -1. Loop until start
// is negative, since the last token itself still leaves it positive.
CString CString::Tokenize(const char16_t* separators, int& start) const {
  if (start < 0) return CString();
  int i = start;
  while (i < GetLength() && IsIn(text_[i], separators)) ++i;
  if (i >= GetLength()) {
    start = -1;
    return CString();
  }
  int end = i;
  while (end < GetLength() && !IsIn(text_[end], separators)) ++end;
  // Steps over the separator that ended the token. After a last token this points past the end,
  // which the bounds checks of the next call handle.
  start = end + 1;
  return Mid(i, end - i);
}

int CString::Replace(char16_t old_ch, char16_t new_ch) {
  int count = 0;
  for (auto& c : text_) {
    if (c == old_ch) {
      c = new_ch;
      ++count;
    }
  }
  return count;
}

int CString::Replace(const char16_t* old_text, const char16_t* new_text) {
  int old_len = StringLength(old_text);
  // An empty search text would match at every position without advancing, so the loop below would
  // never end.
  if (old_len == 0) return 0;
  std::u16string_view replacement = new_text ? new_text : u"";
  std::u16string result;
  int count = 0;
  std::size_t pos = 0;
  for (;;) {
    // The search runs over the original text and resumes behind the hit, so inserted text is not
    // searched again. Replacing "aa" by "b" in "aaa" gives "ba" and a count of 1. The result is
    // built apart, so `new_text` may point into this string.
    auto hit = text_.find(old_text, pos, old_len);
    if (hit == std::u16string::npos) break;
    result.append(text_, pos, hit - pos);
    result.append(replacement);
    pos = hit + old_len;
    ++count;
  }
  if (count) {
    result.append(text_, pos, std::u16string::npos);
    text_ = std::move(result);
  }
  return count;
}

int CString::Remove(char16_t ch) {
  auto old = text_.size();
  // std::remove only moves the kept units to the front; erase then cuts off the leftover tail.
  text_.erase(std::remove(text_.begin(), text_.end(), ch), text_.end());
  return static_cast<int>(old - text_.size());
}

int CString::Insert(int index, char16_t ch) {
  index = std::clamp(index, 0, GetLength());
  text_.insert(text_.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, const char16_t* text) {
  index = std::clamp(index, 0, GetLength());
  if (text) text_.insert(index, text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    count = std::min(count, GetLength() - index);
    text_.erase(index, count);
  }
  return GetLength();
}

// Trimming the right end first leaves fewer units to shift when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
  std::size_t i = 0;
  while (i < text_.size() && IsSpace(text_[i])) ++i;
  text_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  while (!text_.empty() && IsSpace(text_.back())) text_.pop_back();
  return *this;
}

CString& CString::Trim(char16_t ch) { return TrimRight(ch).TrimLeft(ch); }

CString& CString::TrimLeft(char16_t ch) {
  std::size_t i = 0;
  while (i < text_.size() && text_[i] == ch) ++i;
  text_.erase(0, i);
  return *this;
}

CString& CString::TrimRight(char16_t ch) {
  while (!text_.empty() && text_.back() == ch) text_.pop_back();
  return *this;
}

CString& CString::Trim(const char16_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft(const char16_t* chars) {
  std::size_t i = 0;
  while (i < text_.size() && IsIn(text_[i], chars)) ++i;
  text_.erase(0, i);
  return *this;
}

CString& CString::TrimRight(const char16_t* chars) {
  while (!text_.empty() && IsIn(text_.back(), chars)) text_.pop_back();
  return *this;
}

CString& CString::MakeUpper() {
  for (auto& c : text_) {
    // 0xF7 is the division sign, not a letter. 0xFF is left alone because its capital, U+0178,
    // lies outside Latin-1, and 0xDF falls below the range.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 32;
  }
  return *this;
}

CString& CString::MakeLower() {
  for (auto& c : text_) c = FoldCase(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(text_.begin(), text_.end());
  return *this;
}

void CString::Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char16_t* format, ...) {
  // Formatting into a separate string keeps text_ intact meanwhile, so an argument may point into
  // this very string.
  CString tail;
  va_list args;
  va_start(args, format);
  tail.FormatV(format, args);
  va_end(args);
  text_ += tail.text_;
}

void CString::FormatV(const char16_t* format, va_list args) {
  // Output collects here and replaces text_ only at the end, so arguments may point into the
  // current text, as in s.Format(u"%s!", s.GetString()).
  std::u16string out;
  if (!format) {
    text_.clear();
    return;
  }
  for (const char16_t* p = format; *p;) {
    if (*p != u'%') {
      out.push_back(*p++);
      continue;
    }
    ++p;
    if (*p == u'%') {
      out.push_back(u'%');
      ++p;
      continue;
    }
    // The conversion is rebuilt as a narrow specification for snprintf, while width, precision and
    // left are also kept as values for the string cases, which pad and cut by themselves. "%-6.2f"
    // gives left = true, width 6, precision 2 and the same text in spec.
    std::string spec = "%";
    bool left = false;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
      if (*p == u'-') left = true;
      spec.push_back(static_cast<char>(*p++));
    }
    int width = 0;
    if (*p == u'*') {
      width = va_arg(args, int);
      // As in C, a negative '*' width means left alignment: -6 for "%*d" turns spec into "%-6d".
      if (width < 0) {
        left = true;
        spec.push_back('-');
        width = -width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
    }
    width = std::min(width, 256);
    if (width) spec += std::to_string(width);
    int precision = -1;
    if (*p == u'.') {
      ++p;
      // A point without digits means precision 0, so "%.s" prints nothing.
      precision = 0;
      if (*p == u'*') {
        // A negative '*' precision counts as none given: it is not written to spec, and the string
        // cases skip their cut.
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
      precision = std::min(precision, 256);
      if (precision >= 0) spec.append(".").append(std::to_string(precision));
    }
    // The size decides which type va_arg reads for the integer conversions; a mismatch with the
    // passed argument would upset every later one. The other conversions skip over the prefix
    // without using it.
    enum class Size { kInt, kShort, kLong, kLongLong, kSize } size = Size::kInt;
    if (*p == u'h') {
      size = Size::kShort;
      ++p;
    } else if (*p == u'l') {
      ++p;
      size = Size::kLong;
      if (*p == u'l') {
        size = Size::kLongLong;
        ++p;
      }
    } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
      // The Windows form is translated for the C library: "%I64d" reaches snprintf as "%lld".
      size = Size::kLongLong;
      p += 3;
    } else if (*p == u'z') {
      size = Size::kSize;
      ++p;
    }
    char16_t conv = *p;
    // The format ended inside a conversion, so formatting stops and the unfinished part is
    // dropped: "100%" gives "100".
    if (!conv) break;
    ++p;
    switch (conv) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        bool is_signed = conv == u'd' || conv == u'i';
        switch (size) {
          case Size::kLongLong:
            spec += "ll";
            spec.push_back(static_cast<char>(conv));
            if (is_signed)
              AppendNumber(out, spec, va_arg(args, long long));
            else
              AppendNumber(out, spec, va_arg(args, unsigned long long));
            break;
          case Size::kLong:
            spec += "l";
            spec.push_back(static_cast<char>(conv));
            if (is_signed)
              AppendNumber(out, spec, va_arg(args, long));
            else
              AppendNumber(out, spec, va_arg(args, unsigned long));
            break;
          case Size::kSize:
            spec += "z";
            spec.push_back(static_cast<char>(conv));
            AppendNumber(out, spec, va_arg(args, std::size_t));
            break;
          // A short is promoted to int when passed through "...", so it is read as an int below;
          // the h in spec makes snprintf narrow it again.
          case Size::kShort:
            spec += "h";
            [[fallthrough]];
          case Size::kInt:
            spec.push_back(static_cast<char>(conv));
            if (is_signed)
              AppendNumber(out, spec, va_arg(args, int));
            else
              AppendNumber(out, spec, va_arg(args, unsigned int));
            break;
        }
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
        spec.push_back(static_cast<char>(conv));
        AppendNumber(out, spec, va_arg(args, double));
        break;
      case u'p':
        spec.push_back('p');
        AppendNumber(out, spec, va_arg(args, void*));
        break;
      case u'c': {
        // char16_t is also promoted to int in a variable argument list, so reading it as char16_t
        // would be undefined.
        char16_t ch = static_cast<char16_t>(va_arg(args, int));
        AppendPadded(out, std::u16string_view(&ch, 1), width, left);
        break;
      }
      case u's': {
        const char16_t* s = va_arg(args, const char16_t*);
        // The length is measured up to the terminator before the precision cuts it, so the
        // argument must be terminated even for "%.3s".
        std::u16string_view v = s ? std::u16string_view(s) : std::u16string_view(u"(null)");
        if (precision >= 0 && static_cast<std::size_t>(precision) < v.size()) v = v.substr(0, precision);
        AppendPadded(out, v, width, left);
        break;
      }
      case u'S': {
        const char* s = va_arg(args, const char*);
        std::string_view v = s ? std::string_view(s) : std::string_view("(null)");
        // The cut comes before the conversion, so the precision counts UTF-8 bytes here, while the
        // width counts UTF-16 units of the converted text.
        if (precision >= 0 && static_cast<std::size_t>(precision) < v.size()) v = v.substr(0, precision);
        AppendPadded(out, FromUtf8(v).text_, width, left);
        break;
      }
      default:
        // An unknown conversion is copied as it stands rather than reading
        // an argument of unknown size.
        out.push_back(u'%');
        out.push_back(conv);
        break;
    }
  }
  text_ = std::move(out);
}

// The pointer stays valid only until the text is next changed in a way that may reallocate it.
// After GetBuffer(10) on "ab" the length is 10, and writing "xyz" plus a terminator leaves it so
// until ReleaseBuffer cuts it to 3.
char16_t* CString::GetBuffer(int min_length) {
  if (min_length < GetLength()) min_length = GetLength();
  // Keep the text and make room for min_length units plus the terminator;
  // resize() fills with zeros so ReleaseBuffer() finds a terminator.
  text_.resize(min_length, u'\0');
  return text_.data();
}

char16_t* CString::GetBufferSetLength(int length) {
  if (length < 0) length = 0;
  text_.resize(length, u'\0');
  return text_.data();
}

void CString::ReleaseBuffer(int new_length) {
  if (new_length < 0) {
    auto end = text_.find(u'\0');
    // A caller that filled the whole buffer leaves no zero inside the text; the full length is
    // then kept.
    if (end != std::u16string::npos) text_.resize(end);
  } else if (new_length <= GetLength()) {
    // Only ever shortens: a length beyond the buffer is ignored, as no units were written there.
    text_.resize(new_length);
  }
}

CString CString::FromUtf8(std::string_view bytes) { return CString(utf::Utf8ToUtf16(bytes)); }

std::string CString::ToUtf8() const { return utf::Utf16ToUtf8(text_); }

CString CString::FromAnsi(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // char may be signed; without the cast a byte such as 0xE9 could be negative and turn into
    // 0xFFE9 instead of U+00E9.
    unsigned char b = static_cast<unsigned char>(ch);
    // Only 0x80 to 0x9F differ from Latin-1. Other bytes equal their code point, and the
    // unassigned ones are passed on with their own value.
    if (b >= 0x80 && b < 0xA0) {
      char16_t mapped = kCp1252High[b - 0x80];
      out.push_back(mapped ? mapped : b);
    } else {
      out.push_back(b);
    }
  }
  return CString(std::move(out));
}

std::string CString::ToAnsi() const {
  std::string out;
  out.reserve(text_.size());
  for (std::size_t i = 0; i < text_.size(); ++i) {
    char16_t c = text_[i];
    // These ranges have the same values in Windows-1252 and need no lookup.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char result = '?';
    // Searches the table backwards from character to byte: U+20AC stands at index 0 and becomes
    // 0x80. Without a match the '?' remains.
    for (int k = 0; k < 32; ++k) {
      if (kCp1252High[k] && kCp1252High[k] == c) {
        result = static_cast<char>(0x80 + k);
        break;
      }
    }
    // A surrogate pair is one character: one '?'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF) ++i;
    out.push_back(result);
  }
  return out;
}

CString operator+(const CString& a, const CString& b) { return CString(a.text_ + b.text_); }
// Works on a copy, so `a` is unchanged, and a null `b` adds nothing.
CString operator+(const CString& a, const char16_t* b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const char16_t* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, char16_t b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(char16_t a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

std::ostream& operator<<(std::ostream& out, const CString& text) { return out << text.ToUtf8(); }
