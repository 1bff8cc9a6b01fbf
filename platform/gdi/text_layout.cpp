#include "gdi/text_layout.h"

#include <algorithm>
#include <optional>

namespace gdi {
namespace {

bool IsBlank(char16_t c) { return c == u' '; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The running widths of a text: at(i) is the extent of its first i
// characters. Each character (a surrogate pair as one) is measured once, so
// the extent of any run costs O(1); extents add up, so this is what
// measuring the run would give. A pair's width counts at its first half.
class RunningWidths {
 public:
  RunningWidths(std::u16string_view text, const MeasureFn& measure) : prefix_(text.size() + 1, 0) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
      prefix_[i + 1] = prefix_[i] + measure(text.substr(i, units));
      if (units == 2) prefix_[i + 2] = prefix_[i + 1];
      i += units;
    }
  }

  long long Of(std::size_t from, std::size_t to) const { return prefix_[to] - prefix_[from]; }

  // The longest run from `from` within [from, to) no wider than width, at
  // least one character (two when the second is a low surrogate), never
  // ending inside a surrogate pair.
  std::size_t FitFrom(std::u16string_view text, std::size_t from, std::size_t to, int width) const {
    if (from >= to) return 0;
    // Widths never shrink as a run grows: the longest fit is found by halving.
    std::size_t lo = 0, hi = to - from;
    while (lo < hi) {
      const std::size_t mid = (lo + hi + 1) / 2;
      if (Of(from, from + mid) <= width) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    std::size_t n = lo;
    if (n > 0 && from + n < to && IsLowSurrogate(text[from + n])) --n;
    if (n == 0) n = (to - from > 1 && IsLowSurrogate(text[from + 1])) ? 2 : 1;
    return n;
  }

 private:
  std::vector<long long> prefix_;
};

// The end of the run of blanks (or of non-blanks) that starts at or passes
// through a position. The last run found is remembered: a line cut inside a
// long run asks again from inside it, and must not scan it once more.
class RunEnds {
 public:
  RunEnds(std::u16string_view text, std::size_t end, bool blanks) : text_(text), end_(end), blanks_(blanks) {}

  std::size_t From(std::size_t i) {
    if (i >= start_ && i <= stop_) return stop_;
    std::size_t k = i;
    while (k < end_ && IsBlank(text_[k]) == blanks_) ++k;
    start_ = i;
    stop_ = k;
    return k;
  }

 private:
  std::u16string_view text_;
  std::size_t end_;
  bool blanks_;
  std::size_t start_ = 1, stop_ = 0;  // no run yet
};

// Breaks text[p, q), a stretch without line breaks, in one pass: every word
// and every blank run is scanned once, and every width is a difference of
// running widths.
void BreakParagraph(std::u16string_view text, std::size_t p, std::size_t q, int width, LongWords mode,
                    const RunningWidths* widths, std::vector<LineSpan>& out) {
  if (p == q) {
    out.push_back(LineSpan{p, 0, 0});
    return;
  }
  RunEnds blankEnd(text, q, true);
  RunEnds wordEnd(text, q, false);
  std::size_t pos = p;
  while (pos < q) {
    const std::size_t lineStart = pos;
    std::size_t fitEnd = lineStart;     // end of the last word that fits
    std::size_t nextStart = lineStart;  // after that word's blanks
    bool anyWord = false;
    std::size_t j = lineStart;
    bool broke = false;
    while (j < q) {
      const std::size_t a = blankEnd.From(j);
      const std::size_t k = wordEnd.From(a);
      if (k == a) {  // only blanks remain: they hang on this line
        nextStart = q;
        j = q;
        break;
      }
      // The line's leading blanks count towards its width.
      if (width < 0 || widths->Of(lineStart, k) <= width) {
        anyWord = true;
        fitEnd = k;
        nextStart = blankEnd.From(k);
        j = nextStart;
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
        const std::size_t m = blankEnd.From(k);
        out.push_back(LineSpan{lineStart, m - lineStart, k - lineStart});
        pos = m;
      } else {
        const std::size_t n = widths->FitFrom(text, lineStart, k, width);
        out.push_back(LineSpan{lineStart, n, n});
        pos = lineStart + n;
        // Blanks right after a cut hang on the cut line's end, as after a
        // word, so the next line starts with text.
        if (pos == k) {
          const std::size_t m = blankEnd.From(k);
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
  // Without a width nothing is measured: lines end only at line breaks.
  std::optional<RunningWidths> widths;
  if (width >= 0) widths.emplace(text, measure);
  const RunningWidths* w = widths ? &*widths : nullptr;
  std::size_t p = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size()) {
      BreakParagraph(text, p, i, width, mode, w, out);
      break;
    }
    const char16_t c = text[i];
    if (c == u'\n' || c == u'\r') {
      BreakParagraph(text, p, i, width, mode, w, out);
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      p = i + 1;
    }
  }
  return out;
}

}  // namespace gdi
