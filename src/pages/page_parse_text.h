#pragma once

// Small text helpers of the page parser: reading lines from the page bytes,
// trimming, prefix tests and attribute values as the page dialect cuts them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/win_types.h"

namespace page_text {

// White space for trimming lines and tokens: the ASCII controls 0x09-0x0D,
// the blank, and the Unicode spaces (no-break space included).
bool IsPageSpace(char16_t ch);
std::u16string_view TrimSpace(std::u16string_view text);

// Reads one line starting at `pos`: bytes up to the next line feed (or to
// the end of the data for a last line without one), carriage returns
// dropped. Valid UTF-8 is decoded; any other byte of 0x80 or above becomes
// the character of the same number (U+0080-U+00FF). At the end of the data
// `line` is "<EOF>". Answers the number of bytes consumed, line feed included.
std::size_t ReadLine(const BYTE* data, std::size_t size, std::size_t pos, std::u16string& line);

char16_t FoldAscii(char16_t ch);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool StartsWith(std::u16string_view text, std::u16string_view prefix);
bool EndsWith(std::u16string_view text, std::u16string_view suffix);

// The value of a name=value attribute when `attribute` begins with `name` and
// "=" (ignoring case): the text after "=" without its first and last
// character (the quotes, or two characters of an unquoted value); empty when
// that text is shorter than two characters.
std::optional<std::u16string_view> AttributeValue(std::u16string_view attribute, std::u16string_view name);

// Decimal conversion that skips leading white space, takes one sign, and
// stops at the first non-digit; no digits give 0; out-of-range values stop at
// the int limits.
int ToInt(std::u16string_view text);

// Replaces every occurrence, left to right; replaced text is not searched again.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to);

}  // namespace page_text
