#include "gdi/text_layout.h"

namespace gdi {
namespace {

bool IsBlank(char16_t c) { return c == u' '; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void BreakParagraph(std::u16string_view text, std::size_t p, std::size_t q, int width, LongWords mode,
                    const MeasureFn& measure, std::vector<LineSpan>& out) {
  std::size_t pos = p;
  if (pos == q) {
    out.push_back(LineSpan{p, 0, 0});
    return;
  }
  while (pos < q) {
    const std::size_t lineStart = pos;
    std::size_t fitEnd = lineStart;     // end of the last word that fits
    std::size_t nextStart = lineStart;  // after that word's blanks
    bool anyWord = false;
    std::size_t j = lineStart;
    bool broke = false;
    while (j < q) {
      std::size_t a = j;
      while (a < q && IsBlank(text[a])) ++a;
      std::size_t k = a;
      while (k < q && !IsBlank(text[k])) ++k;
      if (k == a) {  // only blanks remain: they hang on this line
        nextStart = q;
        j = q;
        break;
      }
      const int w = width < 0 ? 0 : measure(text.substr(lineStart, k - lineStart));
      if (width < 0 || w <= width) {
        anyWord = true;
        fitEnd = k;
        std::size_t m = k;
        while (m < q && IsBlank(text[m])) ++m;
        nextStart = m;
        j = m;
        continue;
      }
      if (anyWord) {  // wrap before this word
        out.push_back(LineSpan{lineStart, nextStart - lineStart, fitEnd - lineStart});
        pos = nextStart;
        broke = true;
        break;
      }
      // The first word of the line does not fit by itself.
      if (mode == LongWords::Keep) {
        std::size_t m = k;
        while (m < q && IsBlank(text[m])) ++m;
        out.push_back(LineSpan{lineStart, m - lineStart, k - lineStart});
        pos = m;
      } else {
        const std::size_t n = FitPrefix(text.substr(lineStart, k - lineStart), width, measure);
        out.push_back(LineSpan{lineStart, n, n});
        pos = lineStart + n;
        // Blanks right after a cut hang on the cut line's end, as after a
        // word, so the next line starts with text.
        if (pos == k) {
          std::size_t m = k;
          while (m < q && IsBlank(text[m])) ++m;
          out.back().length = m - lineStart;
          pos = m;
        }
      }
      broke = true;
      break;
    }
    if (!broke) {
      out.push_back(LineSpan{lineStart, q - lineStart, (anyWord ? fitEnd : lineStart) - lineStart});
      pos = q;
    }
  }
}

}  // namespace

std::size_t FitPrefix(std::u16string_view text, int width, const MeasureFn& measure) {
  if (text.empty()) return 0;
  // Extents grow with the length, so the longest fitting prefix is found by
  // halving.
  std::size_t lo = 0, hi = text.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measure(text.substr(0, mid)) <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  std::size_t n = lo;
  if (n > 0 && n < text.size() && IsLowSurrogate(text[n])) --n;
  if (n == 0) n = (text.size() > 1 && IsLowSurrogate(text[1])) ? 2 : 1;
  return n;
}

std::vector<LineSpan> BreakLines(std::u16string_view text, int width, LongWords mode, const MeasureFn& measure) {
  std::vector<LineSpan> out;
  std::size_t p = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size()) {
      BreakParagraph(text, p, i, width, mode, measure, out);
      break;
    }
    const char16_t c = text[i];
    if (c == u'\n' || c == u'\r') {
      BreakParagraph(text, p, i, width, mode, measure, out);
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      p = i + 1;
    }
  }
  return out;
}

}  // namespace gdi
