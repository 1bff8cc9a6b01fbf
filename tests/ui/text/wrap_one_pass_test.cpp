// The one-pass WrapTextToWidth against the line-by-line rule it replaced:
// FindLineBreak on the whole remaining text for every line. Both must put
// the breaks in exactly the same places, with a test font and with the
// real font on a DC.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "afx/cdc.h"
#include "ui/text_utils.h"

namespace {

// The rule as it was: NeedsWrapping, then FindLineBreak of the rest of the
// text for each line. Quadratic, but plainly right.
std::u16string ReferenceWrap(const text_wrap::Measure& measure, std::u16string_view text, int width, int avg, int max) {
  if (!text_wrap::NeedsWrapping(measure, text, width, avg, max)) return std::u16string(text);
  const std::size_t length = text.size();
  std::size_t n = static_cast<std::size_t>(text_wrap::FindLineBreak(measure, text, width, avg, max));
  if (n >= length) return std::u16string(text);
  std::u16string result(text.substr(0, n));
  while (n < length) {
    const std::size_t k = static_cast<std::size_t>(text_wrap::FindLineBreak(measure, text.substr(n), width, avg, max));
    result += u'\n';
    result += text.substr(n, k);
    n += k;
  }
  return result;
}

// 5 pixels a character, "W" 10, and a lone half of a surrogate pair 3
// while a whole pair is 12: runs that split a pair measure differently.
int TestFont(std::u16string_view s) {
  int w = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      w += 12;
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      w += 3;
    } else {
      w += c == u'W' ? 10 : 5;
    }
  }
  return w;
}

// Words of 1 to 30 letters (some W), blanks (sometimes two), line feeds and
// pairs, from a fixed seed.
std::u16string LongText(std::size_t length, unsigned seed) {
  std::mt19937 rng(seed);
  std::u16string text;
  while (text.size() < length) {
    const int word = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < word; ++i) {
      const unsigned r = rng() % 20;
      if (r == 0) {
        text += u"\U0001F600";
      } else {
        text += r == 1 ? u'W' : static_cast<char16_t>(u'a' + r);
      }
    }
    const unsigned gap = rng() % 10;
    text += gap == 0 ? u"\n" : gap == 1 ? u"  " : u" ";
  }
  return text;
}

std::vector<std::u16string> Texts() {
  return {
      u"",
      u"fits",
      u"ab cd ef gh ij kl",
      u"averyveryverylongwordthatneedscutting and some more",
      u"ab cdefghijklmnopqrstuvwxyz end",
      u"http://example.com/a/very/long/address?x=1&y=2 tail",
      u"  leading blanks and  double  blanks kept",
      u"abc defghij",
      u"abc WWWWWWW",
      u" abcd",
      u"aa bbbWW",
      u"abcdefgh\nab",
      u"abcd\nabcd\nab",
      u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600 x",
      u"ab\U0001F600cdefghijklmnop\U0001F600qrstuvwxyz\U0001F600",
      std::u16string(300, u'x'),
      LongText(2000, 1),
      LongText(5000, 2),
  };
}

TEST(WrapOnePass, SameBreaksAsTheLineByLineRule) {
  const text_wrap::Measure font = TestFont;
  struct Metrics {
    int width, avg, max;
  };
  const Metrics metrics[] = {{23, 5, 5}, {40, 5, 5}, {61, 5, 10}, {120, 7, 12}, {4, 5, 5}, {200, 3, 1}};
  for (const std::u16string& text : Texts()) {
    for (const Metrics& m : metrics) {
      EXPECT_EQ(text_wrap::WrapTextToWidth(font, text, m.width, m.avg, m.max),
                ReferenceWrap(font, text, m.width, m.avg, m.max))
          << "length " << text.size() << " w=" << m.width << " a=" << m.avg << " m=" << m.max;
    }
  }
}

TEST(WrapOnePass, SameBreaksWithTheRealFontOnADc) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  TEXTMETRIC tm{};
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  const text_wrap::Measure measure = text_wrap::DcMeasure(&dc);
  for (const std::u16string& text : Texts()) {
    for (int width : {30, 77, 160}) {
      const CString wrapped = WrapTextToWidth(&dc, CString(text), width);
      EXPECT_EQ(std::u16string(wrapped.view()),
                ReferenceWrap(measure, text, width, tm.tmAveCharWidth + tm.tmInternalLeading, tm.tmMaxCharWidth))
          << "length " << text.size() << " w=" << width;
    }
  }
}

}  // namespace
