#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/text_layout.h"
#include "ui/text_utils.h"

namespace {

// A test font: 5 pixels a character, "W" 10.
int Fixed(std::u16string_view s) {
  int w = 0;
  for (char16_t c : s) w += c == u'W' ? 10 : 5;
  return w;
}

const text_wrap::Measure kFixed = Fixed;

TEST(FitCharCount, Table) {
  struct Case {
    std::u16string text;
    int width, avg, max, expected;
  };
  const Case cases[] = {
      {u"abcdef", 40, 5, 5, 6},                // the whole text fits
      {u"abcdef", 3, 5, 7, 1},                 // narrower than one character: at least 1
      {u"abcdefghijklmnopqrst", 42, 4, 7, 8},  // 10 chars = 50: shrink by ceil(8/7) = 2
      {u"abcdefghijklmnopqrst", 42, 6, 7, 7},  // 7 fit: the estimate only shrinks
      {u"WWWWWWWWWW", 25, 5, 10, 2},           // 5 W = 50, excess 25 -> -3 -> 2 W = 20
      {u"abc", 0, 0, 0, 1},                    // a font without widths does not divide by 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_wrap::FitCharCount(kFixed, c.text, c.width, c.avg, c.max), c.expected)
        << std::string(c.text.begin(), c.text.end()) << " w=" << c.width;
  }
}

TEST(FindLineBreak, Table) {
  struct Case {
    std::u16string text;
    int width, avg, max, expected;
  };
  const Case cases[] = {
      // Three letters, a blank, a seven-letter word; eight characters fit.
      {u"abc defghij", 40, 5, 5, 4},   // the word fits a line: the line ends after the blank
      {u"abc WWWWWWW", 60, 7, 10, 8},  // the word is wider than a line: cut where full
      {u" abcd", 20, 5, 5, 1},         // a leading blank alone forms the first line
      {u"abcdef", 100, 5, 5, 6},       // fits: the whole length
      {u"abcdef", 2, 5, 5, 1},         // never below 1
      {u"abcd efgh", 25, 5, 5, 5},     // a blank at c - 1
      {u"abcde fgh", 25, 5, 5, 5},     // a blank at c
      {u"abcdefghij", 25, 5, 5, 5},    // no blank: cut inside the word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_wrap::FindLineBreak(kFixed, c.text, c.width, c.avg, c.max), c.expected)
        << std::string(c.text.begin(), c.text.end()) << " w=" << c.width;
  }
}

TEST(NeedsWrapping, Table) {
  struct Case {
    std::u16string text;
    int width, expected;
  };
  const Case cases[] = {
      {u"ab cdefghijkl", 30, 1},   // the long word comes last
      {u"ab cd ef gh ij", 30, 0},  // ordinary words: DrawText wraps them itself
      {u"short", 30, 0},           // fits
      {u"", 30, 0},
      {u"abcdefgh\nab", 30, 1},
      {u"abc\nabc\nab", 20, 0},  // line feeds end runs
      {u"abcd\nabcd\nab", 20, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_wrap::NeedsWrapping(kFixed, c.text, c.width, 5, 5), c.expected)
        << std::string(c.text.begin(), c.text.end());
  }
}

TEST(NeedsWrapping, CountsTheRunUpToTheLastCharacter) {
  // count = FindLineBreak = 5 (the last word does not fit a line); the last
  // word's run reaches 5 only at its last character.
  const std::u16string text = u"aa bbbWW";
  ASSERT_EQ(text_wrap::FindLineBreak(kFixed, text, 25, 5, 5), 5);
  EXPECT_EQ(text_wrap::NeedsWrapping(kFixed, text, 25, 5, 5), 1);
}

TEST(WrapTextToWidth, InsertsBreaksOnlyAndEveryLineFits) {
  const std::u16string texts[] = {
      u"averyveryverylongwordthatneedscutting and some more",
      u"ab cdefghijklmnopqrstuvwxyz end",
      u"http://example.com/a/very/long/address?x=1&y=2 tail",
      u"  leading blanks and  double  blanks kept",
  };
  for (const auto& t : texts) {
    for (int width : {23, 40, 61}) {
      const std::u16string wrapped = text_wrap::WrapTextToWidth(kFixed, t, width, 5, 5);
      std::u16string joined;
      for (char16_t c : wrapped)
        if (c != u'\n') joined += c;
      EXPECT_EQ(joined, t);  // no blank removed or added
      std::size_t start = 0;
      while (start <= wrapped.size()) {
        std::size_t end = wrapped.find(u'\n', start);
        if (end == std::u16string::npos) end = wrapped.size();
        const std::u16string_view line(wrapped.data() + start, end - start);
        if (text_wrap::NeedsWrapping(kFixed, t, width, 5, 5)) {
          EXPECT_TRUE(Fixed(line) <= width || line.size() == 1)
              << std::string(line.begin(), line.end()) << " w=" << width;
        }
        start = end + 1;
      }
    }
  }
  // Texts that fit, or that hold only words shorter than a line, stay.
  EXPECT_EQ(text_wrap::WrapTextToWidth(kFixed, u"fits", 40, 5, 5), u"fits");
  EXPECT_EQ(text_wrap::WrapTextToWidth(kFixed, u"ab cd ef gh ij kl", 30, 5, 5), u"ab cd ef gh ij kl");
  EXPECT_EQ(text_wrap::WrapTextToWidth(kFixed, u"", 30, 5, 5), u"");
}

// The edit control's rule (shared with WrapTextWithEdit).
TEST(BreakLines, EditRuleTable) {
  struct Case {
    std::u16string text;
    int width;
    gdi::LongWords mode;
    std::vector<std::u16string> lines;  // with their hanging blanks
  };
  using gdi::LongWords;
  const Case cases[] = {
      {u"", 50, LongWords::Break, {u""}},
      {u"one two three", 50, LongWords::Break, {u"one two ", u"three"}},
      {u"one   two", 20, LongWords::Break, {u"one   ", u"two"}},  // blanks hang at the break
      {u"abcdefghijkl", 20, LongWords::Break, {u"abcd", u"efgh", u"ijkl"}},
      {u"ab abcdefghij", 20, LongWords::Break, {u"ab ", u"abcd", u"efgh", u"ij"}},
      {u"abcdefghij kl", 20, LongWords::Keep, {u"abcdefghij ", u"kl"}},
      {u"a\r\nb\nc\rd", 50, LongWords::Break, {u"a", u"b", u"c", u"d"}},
      {u"a\r\n", 50, LongWords::Break, {u"a", u""}},
      {u"\r\n\r\n", 50, LongWords::Break, {u"", u"", u""}},
      {u"   ", 10, LongWords::Break, {u"   "}},
      {u"ab", 1, LongWords::Break, {u"a", u"b"}},  // at least one character a line
  };
  for (const Case& c : cases) {
    const auto spans = gdi::BreakLines(c.text, c.width, c.mode, Fixed);
    std::vector<std::u16string> got;
    for (const auto& s : spans) got.push_back(c.text.substr(s.start, s.length));
    EXPECT_EQ(got, c.lines) << std::string(c.text.begin(), c.text.end()) << " w=" << c.width;
    for (const auto& s : spans) {
      if (s.visible > 1 && c.mode == LongWords::Break) {
        EXPECT_LE(Fixed(std::u16string_view(c.text).substr(s.start, s.visible)), c.width)
            << std::string(c.text.begin(), c.text.end());
      }
    }
  }
}

// Characters 4..10 px wide and blanks 3: widths differ but add up, as they
// do for the real fonts.
int Varied(std::u16string_view s) {
  int w = 0;
  for (char16_t c : s) w += c == u' ' ? 3 : 4 + c % 7;
  return w;
}

// The lines as one text: each line's visible part, a "~" for every blank
// hanging at its end, "|" between lines.
std::u16string Shown(std::u16string_view text, const std::vector<gdi::LineSpan>& spans) {
  std::u16string out;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) out += u'|';
    out += text.substr(spans[i].start, spans[i].visible);
    out.append(spans[i].length - spans[i].visible, u'~');
  }
  return out;
}

// Where ordinary text breaks, in both modes, at widths of a few characters
// to a screen's width: pinned so that a faster breaker keeps every break.
TEST(BreakLines, OrdinaryTextBreaksStay) {
  struct Case {
    std::u16string text;
    int width;
    std::u16string cut;   // LongWords::Break
    std::u16string kept;  // LongWords::Keep
  };
  const Case cases[] = {
      {u"The quick brown fox jumps over the lazy dog.", 30, u"The~|quick~|brow|n~|fox~|jump|s~|ove|r~|the~|lazy~|dog|.",
       u"The~|quick~|brown~|fox~|jumps~|over~|the~|lazy~|dog."},
      {u"The quick brown fox jumps over the lazy dog.", 57, u"The quick~|brown~|fox~|jumps~|over~|the~|lazy~|dog.",
       u"The quick~|brown~|fox~|jumps~|over~|the~|lazy~|dog."},
      {u"The quick brown fox jumps over the lazy dog.", 143, u"The quick brown fox~|jumps over the lazy~|dog.",
       u"The quick brown fox~|jumps over the lazy~|dog."},
      {u"Hello, are you coming to the party tonight? Bring some friends along!", 30,
       u"Hell|o,~|are~|you~|comi|ng~|to~|the~|part|y~|ton|igh|t?~|Brin|g~|som|e~|frie|nds~|alo|ng!",
       u"Hello,~|are~|you~|coming~|to~|the~|party~|tonight?~|Bring~|some~|friends~|along!"},
      {u"Hello, are you coming to the party tonight? Bring some friends along!", 57,
       u"Hello,~|are you~|coming~|to the~|party~|tonigh|t? Bring~|some~|friends~|along!",
       u"Hello,~|are you~|coming~|to the~|party~|tonight?~|Bring~|some~|friends~|along!"},
      {u"Hello, are you coming to the party tonight? Bring some friends along!", 143,
       u"Hello, are you~|coming to the party~|tonight? Bring some~|friends along!",
       u"Hello, are you~|coming to the party~|tonight? Bring some~|friends along!"},
      {u"  two leading blanks, and  double  blanks inside  ", 30,
       u"  two~|lead|ing~|blan|ks,~|and~~|doub|le~~|blan|ks~|insid|e~~",
       u"  two~|leading~|blanks,~|and~~|double~~|blanks~|inside~~"},
      {u"  two leading blanks, and  double  blanks inside  ", 57,
       u"  two~|leading~|blanks,~|and~~|double~~|blanks~|inside~~",
       u"  two~|leading~|blanks,~|and~~|double~~|blanks~|inside~~"},
      {u"  two leading blanks, and  double  blanks inside  ", 143,
       u"  two leading blanks,~|and  double  blanks~|inside~~",
       u"  two leading blanks,~|and  double  blanks~|inside~~"},
      {u"a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh", 30, u"a bb~|ccc~|dddd~|eeee|e~|fff|fff~|ggg|ggg|g~|hhh|hhh|hh",
       u"a bb~|ccc~|dddd~|eeeee~|ffffff~|ggggggg~|hhhhhhhh"},
      {u"a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh", 57, u"a bb ccc~|dddd~|eeeee~|ffffff~|gggggg|g~|hhhhh|hhh",
       u"a bb ccc~|dddd~|eeeee~|ffffff~|ggggggg~|hhhhhhhh"},
      {u"a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh", 143, u"a bb ccc dddd eeeee~|ffffff ggggggg~|hhhhhhhh",
       u"a bb ccc dddd eeeee~|ffffff ggggggg~|hhhhhhhh"},
      {u"see http://example.com/a/very/long/address?x=1&y=2 for details", 30,
       u"see~|http|://|exam|ple.|com|/a/|very|/lo|ng/|addr|ess?x|=1&y|=2~|for~|det|ails",
       u"see~|http://example.com/a/very/long/address?x=1&y=2~|for~|details"},
      {u"see http://example.com/a/very/long/address?x=1&y=2 for details", 57,
       u"see~|http://|example.|com/a/|very/lo|ng/addr|ess?x=1&y|=2 for~|details",
       u"see~|http://example.com/a/very/long/address?x=1&y=2~|for~|details"},
      {u"see http://example.com/a/very/long/address?x=1&y=2 for details", 143,
       u"see~|http://example.com/|a/very/long/addres|s?x=1&y=2 for details",
       u"see~|http://example.com/a/very/long/address?x=1&y=2~|for details"},
      {u"first line\nsecond line is a bit longer\r\nthird\r\rlast", 30,
       u"firs|t~|line|seco|nd~|line~|is a~|bit~|lon|ger|thir|d||las|t",
       u"first~|line|second~|line~|is a~|bit~|longer|third||last"},
      {u"first line\nsecond line is a bit longer\r\nthird\r\rlast", 57,
       u"first~|line|second~|line is a~|bit~|longer|third||last",
       u"first~|line|second~|line is a~|bit~|longer|third||last"},
      {u"first line\nsecond line is a bit longer\r\nthird\r\rlast", 143,
       u"first line|second line is a bit~|longer|third||last", u"first line|second line is a bit~|longer|third||last"},
      {u"smile \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600 ok", 30,
       u"smil|e~|\U0001F600\U0001F600|\U0001F600\U0001F600|\U0001F600\U0001F600~|ok",
       u"smile~|\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600~|ok"},
      {u"smile \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600 ok", 57,
       u"smile~|\U0001F600\U0001F600\U0001F600|\U0001F600\U0001F600\U0001F600~|ok",
       u"smile~|\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600~|ok"},
      {u"smile \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600 ok", 143,
       u"smile \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600~|ok",
       u"smile \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600~|ok"},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.text.begin(), c.text.end()) + " w=" + std::to_string(c.width);
    EXPECT_EQ(Shown(c.text, gdi::BreakLines(c.text, c.width, gdi::LongWords::Break, Varied)), c.cut) << name;
    EXPECT_EQ(Shown(c.text, gdi::BreakLines(c.text, c.width, gdi::LongWords::Keep, Varied)), c.kept) << name;
  }
}

}  // namespace
