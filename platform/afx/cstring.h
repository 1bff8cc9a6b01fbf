#pragma once

// CString: the program's text type. UTF-16 inside (char16_t), with the
// conversions the program needs at its edges: UTF-8 (wire, files), the ANSI
// code page (Windows-1252; characters outside it become '?') and the OEM
// code page used for file paths (UTF-8 on this platform).

#include <cstdarg>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/win_types.h"

class CString {
 public:
  CString() = default;
  CString(const char16_t* text);  // NOLINT: implicit like the class it stands for
  CString(const char16_t* text, int length);
  CString(char16_t ch, int repeat = 1);
  // By reference, not by value: a by-value string moved on into the member
  // makes GCC 12 warn (-Wmaybe-uninitialized) in optimised builds.
  CString(const std::u16string& text) : text_(text) {}        // NOLINT
  CString(std::u16string&& text) : text_(std::move(text)) {}  // NOLINT
  CString(std::u16string_view text) : text_(text) {}          // NOLINT

  // Length in UTF-16 code units.
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }

  char16_t GetAt(int index) const;
  void SetAt(int index, char16_t ch);
  char16_t operator[](int index) const { return GetAt(index); }
  operator LPCTSTR() const { return text_.c_str(); }  // NOLINT
  LPCTSTR GetString() const { return text_.c_str(); }
  const std::u16string& str() const { return text_; }
  std::u16string_view view() const { return text_; }

  CString& operator=(const char16_t* text);
  CString& operator=(char16_t ch);
  CString& operator+=(const CString& other);
  CString& operator+=(const char16_t* text);
  CString& operator+=(char16_t ch);
  void Append(const char16_t* text, int length);
  void AppendChar(char16_t ch) { text_.push_back(ch); }

  // Comparisons: Compare is ordinal; CompareNoCase folds ASCII and Latin-1
  // letters, so "Émile" and "émile" are equal.
  int Compare(const char16_t* other) const;
  int CompareNoCase(const char16_t* other) const;

  // Searches return -1 when nothing is found; a start past the end finds nothing.
  int Find(char16_t ch, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  int ReverseFind(char16_t ch) const;
  int FindOneOf(const char16_t* chars) const;

  // Out-of-range arguments are clamped, as the class library does.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const char16_t* chars) const;
  CString SpanExcluding(const char16_t* chars) const;
  // Next token after `start` separated by any of `separators`; start becomes
  // -1 at the end.
  CString Tokenize(const char16_t* separators, int& start) const;

  int Replace(char16_t old_ch, char16_t new_ch);
  int Replace(const char16_t* old_text, const char16_t* new_text);
  int Remove(char16_t ch);
  int Insert(int index, char16_t ch);
  int Insert(int index, const char16_t* text);
  int Delete(int index, int count = 1);

  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim(char16_t ch);
  CString& TrimLeft(char16_t ch);
  CString& TrimRight(char16_t ch);
  CString& Trim(const char16_t* chars);
  CString& TrimLeft(const char16_t* chars);
  CString& TrimRight(const char16_t* chars);

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  // printf-style formatting with UTF-16 format strings. %s and %c take
  // UTF-16 (char16_t* / int); %S takes a UTF-8 char*. Integer sizes: h, l,
  // ll, I64, z. Also %x %X %o %u %f %e %g %p %%, flags, width, precision, '*'.
  void Format(const char16_t* format, ...);
  void FormatV(const char16_t* format, va_list args);
  void AppendFormat(const char16_t* format, ...);

  // Direct buffer access. GetBuffer(n) makes room for at least n units; the
  // caller writes a terminated string and calls ReleaseBuffer(), which cuts
  // the text at the first terminator (or at `new_length` when given).
  char16_t* GetBuffer(int min_length);
  char16_t* GetBuffer() { return GetBuffer(GetLength()); }
  char16_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int new_length = -1);

  // Encodings. Malformed UTF-8 becomes U+FFFD; lone surrogates become U+FFFD
  // on the way out.
  static CString FromUtf8(std::string_view bytes);
  std::string ToUtf8() const;
  static CString FromAnsi(std::string_view bytes);
  std::string ToAnsi() const;
  static CString FromOem(std::string_view bytes) { return FromUtf8(bytes); }
  std::string ToOem() const { return ToUtf8(); }

  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  friend bool operator==(const CString& a, const char16_t* b) { return a.text_ == (b ? b : u""); }
  friend bool operator<(const CString& a, const CString& b) { return a.text_ < b.text_; }
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char16_t* b);
  friend CString operator+(const char16_t* a, const CString& b);
  friend CString operator+(const CString& a, char16_t b);
  friend CString operator+(char16_t a, const CString& b);

 private:
  std::u16string text_;
};

// Case folding used by CompareNoCase (ASCII and Latin-1 letters).
char16_t FoldCase(char16_t ch);

// Prints the text as UTF-8 (test output, logs).
std::ostream& operator<<(std::ostream& out, const CString& text);

// Length of a terminated UTF-16 string.
int StringLength(const char16_t* text);

template <>
struct std::hash<CString> {
  std::size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};
