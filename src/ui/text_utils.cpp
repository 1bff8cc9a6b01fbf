#include "ui/text_utils.h"

#include <algorithm>
#include <vector>

#include "afx/cwnd.h"
#include "gdi/text_layout.h"
#include "ui/screen_metrics.h"

namespace text_wrap {

int FitCharCount(const Measure& measure, std::u16string_view text, int width, int avgWidth, int maxWidth) {
  const int length = static_cast<int>(text.size());
  if (measure(text) <= width) return length;
  // A font without widths must not divide by zero or stall the shrinking.
  const int a = std::max(avgWidth, 1), m = std::max(maxWidth, 1);
  int n = std::min(width / a, length);
  while (n > 0) {
    const int excess = measure(text.substr(0, static_cast<std::size_t>(n))) - width;
    if (excess <= 0) break;
    n -= (excess + m - 1) / m;
  }
  return std::max(n, 1);
}

int FindLineBreak(const Measure& measure, std::u16string_view text, int width, int avgWidth, int maxWidth) {
  const int c = FitCharCount(measure, text, width, avgWidth, maxWidth);
  const int length = static_cast<int>(text.size());
  if (c <= 1) return 1;
  if (c >= length) return length;
  if (text[static_cast<std::size_t>(c)] == u' ' || text[static_cast<std::size_t>(c - 1)] == u' ') return c;
  const std::size_t blank = text.substr(0, static_cast<std::size_t>(c)).rfind(u' ');
  if (blank == std::u16string_view::npos) return c;
  std::size_t from = blank;
  while (from < text.size() && text[from] == u' ') ++from;
  std::size_t to = from;
  while (to < text.size() && text[to] != u' ') ++to;
  if (to > from && measure(text.substr(from, to - from)) <= width) return static_cast<int>(blank) + 1;
  return c;
}

int NeedsWrapping(const Measure& measure, std::u16string_view text, int width, int avgWidth, int maxWidth) {
  const int count = FindLineBreak(measure, text, width, avgWidth, maxWidth);
  if (count >= static_cast<int>(text.size())) return 0;
  int run = 0;
  for (char16_t ch : text) {
    if (ch == u' ' || ch == u'\n') {
      run = 0;
      continue;
    }
    if (++run >= count) return 1;
  }
  return 0;
}

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The running widths of one text, so that the extent of any run of it costs
// O(1) instead of a measure of the run. prefix[i] is the extent of the first
// i characters, a surrogate pair's width counted at its first half. A run
// that starts or ends between the halves of a pair measures that half alone,
// as the measuring function would.
class RunWidths {
 public:
  RunWidths(std::u16string_view text, std::vector<int> prefix, const Measure& measure)
      : text_(text), prefix_(std::move(prefix)), measure_(measure) {}

  int Of(std::size_t from, std::size_t to) const {
    if (to <= from) return 0;
    int extent = prefix_[to] - prefix_[from];
    if (SplitsPair(from)) extent += measure_(text_.substr(from, 1));
    if (SplitsPair(to)) extent += measure_(text_.substr(to - 1, 1)) - (prefix_[to] - prefix_[to - 1]);
    return extent;
  }

 private:
  bool SplitsPair(std::size_t at) const {
    return at > 0 && at < text_.size() && IsHighSurrogate(text_[at - 1]) && IsLowSurrogate(text_[at]);
  }

  std::u16string_view text_;
  std::vector<int> prefix_;
  const Measure& measure_;
};

// The running widths from the measuring function, one character (or pair)
// at a time.
std::vector<int> PrefixWidths(const Measure& measure, std::u16string_view text) {
  std::vector<int> prefix(text.size() + 1, 0);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    prefix[i + 1] = prefix[i] + measure(text.substr(i, units));
    if (units == 2) prefix[i + 2] = prefix[i + 1];
    i += units;
  }
  return prefix;
}

// FitCharCount and FindLineBreak over the text from a given index on, in
// O(1) per line apart from the blank tables built once for the text.
class LineBreaker {
 public:
  LineBreaker(std::u16string_view text, const RunWidths& widths, int width, int avgWidth, int maxWidth)
      : text_(text),
        widths_(widths),
        width_(width),
        avg_(std::max(avgWidth, 1)),
        max_(std::max(maxWidth, 1)),
        lastBlankBefore_(text.size() + 1),
        nextBlankFrom_(text.size() + 1) {
    // lastBlankBefore_[i]: 1 + index of the last blank before i (0: none).
    for (std::size_t i = 0; i < text.size(); ++i)
      lastBlankBefore_[i + 1] = text[i] == u' ' ? i + 1 : lastBlankBefore_[i];
    // nextBlankFrom_[i]: index of the first blank at or after i (or the end).
    nextBlankFrom_[text.size()] = text.size();
    for (std::size_t i = text.size(); i-- > 0;) nextBlankFrom_[i] = text[i] == u' ' ? i : nextBlankFrom_[i + 1];
  }

  std::size_t FitFrom(std::size_t s) const {
    const std::size_t length = text_.size() - s;
    if (widths_.Of(s, text_.size()) <= width_) return length;
    long n = std::min<long>(width_ / avg_, static_cast<long>(length));
    while (n > 0) {
      const int excess = widths_.Of(s, s + static_cast<std::size_t>(n)) - width_;
      if (excess <= 0) break;
      n -= (excess + max_ - 1) / max_;
    }
    return static_cast<std::size_t>(std::max<long>(n, 1));
  }

  std::size_t BreakFrom(std::size_t s) const {
    const std::size_t c = FitFrom(s);
    const std::size_t length = text_.size() - s;
    if (c <= 1) return 1;
    if (c >= length) return length;
    if (text_[s + c] == u' ' || text_[s + c - 1] == u' ') return c;
    const std::size_t blankPlusOne = lastBlankBefore_[s + c];
    if (blankPlusOne <= s) return c;
    const std::size_t blank = blankPlusOne - 1;
    std::size_t from = blank;
    while (from < text_.size() && text_[from] == u' ') ++from;
    const std::size_t to = nextBlankFrom_[from];
    if (to > from && widths_.Of(from, to) <= width_) return blank - s + 1;
    return c;
  }

 private:
  std::u16string_view text_;
  const RunWidths& widths_;
  int width_, avg_, max_;
  std::vector<std::size_t> lastBlankBefore_;
  std::vector<std::size_t> nextBlankFrom_;
};

// One pass over the text: every line is found from the running widths, so
// the cost grows with the text's length, not with its square. The breaks
// are those of FindLineBreak applied line after line.
std::u16string WrapWithWidths(std::u16string_view text, const RunWidths& widths, int width, int avgWidth,
                              int maxWidth) {
  const LineBreaker breaker(text, widths, width, avgWidth, maxWidth);
  const std::size_t length = text.size();
  // NeedsWrapping: is there a word at least as long as the first line?
  const std::size_t count = breaker.BreakFrom(0);
  if (count >= length) return std::u16string(text);
  std::size_t run = 0;
  bool needed = false;
  for (char16_t ch : text) {
    if (ch == u' ' || ch == u'\n') {
      run = 0;
      continue;
    }
    if (++run >= count) {
      needed = true;
      break;
    }
  }
  if (!needed) return std::u16string(text);
  std::u16string result;
  result.reserve(length + length / 8 + 1);
  result.append(text.substr(0, count));
  for (std::size_t n = count; n < length;) {
    const std::size_t k = breaker.BreakFrom(n);
    result += u'\n';
    result.append(text.substr(n, k));
    n += k;
  }
  return result;
}

}  // namespace

std::u16string WrapTextToWidth(const Measure& measure, std::u16string_view text, int width, int avgWidth,
                               int maxWidth) {
  const RunWidths widths(text, PrefixWidths(measure, text), measure);
  return WrapWithWidths(text, widths, width, avgWidth, maxWidth);
}

std::u16string WrapTextToWidth(const Measure& measure, std::u16string_view text, std::vector<int> prefix, int width,
                               int avgWidth, int maxWidth) {
  const RunWidths widths(text, std::move(prefix), measure);
  return WrapWithWidths(text, widths, width, avgWidth, maxWidth);
}

bool WrapsWithEdit(const Measure& measure, std::u16string_view text, int width) {
  // gdi::BreakLines over the edit's width less its margins, told from the
  // first line alone. A line break always makes a second line (the text
  // after it, empty or not).
  if (text.find_first_of(u"\r\n") != std::u16string_view::npos) return true;
  // Blanks at the end hang on the last line and take no room.
  const std::size_t last = text.find_last_not_of(u' ');
  if (last == std::u16string_view::npos) return false;
  const std::u16string_view body = text.substr(0, last + 1);
  // A line is never emptier than one character (a surrogate pair, or a
  // character and a stray low surrogate, as one): alone, it is the one line
  // however wide it is.
  if (body.size() == 1 || (body.size() == 2 && IsLowSurrogate(body[1]))) return false;
  // Otherwise the text is one line exactly when it fits the room, leading
  // blanks included. Its characters are measured one by one, as the rule
  // measures them, and only until the room is full.
  const long long room = std::max(width - 2, 1);
  long long used = 0;
  for (std::size_t i = 0; i < body.size();) {
    const std::size_t units = IsHighSurrogate(body[i]) && i + 1 < body.size() && IsLowSurrogate(body[i + 1]) ? 2 : 1;
    used += measure(body.substr(i, units));
    if (used > room) return true;
    i += units;
  }
  return false;
}

Measure DcMeasure(CDC* dc) {
  return [dc](std::u16string_view s) {
    SIZE size{};
    GetTextExtentExPoint(dc ? dc->m_hDC : nullptr, s.data(), static_cast<int>(s.size()), 0, nullptr, nullptr, &size);
    return static_cast<int>(size.cx);
  };
}

}  // namespace text_wrap

namespace {

TEXTMETRIC MetricsOf(CDC* dc) {
  TEXTMETRIC tm{};
  if (dc) dc->GetTextMetrics(&tm);
  return tm;
}

}  // namespace

int FitCharCount(CDC* dc, const CString& text, int width, int avgWidth, int maxWidth) {
  return text_wrap::FitCharCount(text_wrap::DcMeasure(dc), text.view(), width, avgWidth, maxWidth);
}

int FindLineBreak(CDC* dc, const CString& text, int width, int avgWidth, int maxWidth) {
  return text_wrap::FindLineBreak(text_wrap::DcMeasure(dc), text.view(), width, avgWidth, maxWidth);
}

int NeedsWrapping(CDC* dc, const CString& text, int width) {
  const TEXTMETRIC tm = MetricsOf(dc);
  return text_wrap::NeedsWrapping(text_wrap::DcMeasure(dc), text.view(), width,
                                  tm.tmAveCharWidth + tm.tmInternalLeading, tm.tmMaxCharWidth);
}

CString WrapTextToWidth(CDC* dc, const CString& text, int width) {
  const TEXTMETRIC tm = MetricsOf(dc);
  const std::u16string_view view = text.view();
  // The running widths of the whole text in one measuring call.
  std::vector<int> prefix(view.size() + 1, 0);
  SIZE size{};
  if (!view.empty()) {
    GetTextExtentExPoint(dc ? dc->m_hDC : nullptr, view.data(), static_cast<int>(view.size()), 0, nullptr,
                         prefix.data() + 1, &size);
  }
  return CString(text_wrap::WrapTextToWidth(text_wrap::DcMeasure(dc), view, std::move(prefix), width,
                                            tm.tmAveCharWidth + tm.tmInternalLeading, tm.tmMaxCharWidth));
}

bool WrapsWithEdit(CDC* dc, const CString& text, int width) {
  return text_wrap::WrapsWithEdit(text_wrap::DcMeasure(dc), text.view(), width);
}

int WrapTextWithEdit(CWnd*, CDC* dc, RECT* rect, const CString& text, int x, int y, int width, CStringList* lines) {
  // The edit control's own rule, over its client width less the 1-pixel
  // margins on both sides.
  const text_wrap::Measure measure = text_wrap::DcMeasure(dc);
  const std::u16string_view view = text.view();
  const auto spans = gdi::BreakLines(view, std::max(width - 2, 1), gdi::LongWords::Break,
                                     [&measure](std::u16string_view s) { return measure(s); });
  const int count = std::max(1, static_cast<int>(spans.size()));
  if (rect) {
    const TEXTMETRIC tm = MetricsOf(dc);
    rect->left = x;
    rect->top = y;
    rect->right = count > 1 ? x + width : x + measure(view) + 1;
    rect->bottom = y + count * (tm.tmHeight + tm.tmExternalLeading);
  }
  if (lines) {
    for (const gdi::LineSpan& s : spans) lines->AddTail(CString(view.substr(s.start, s.length)));
  }
  return count;
}

void MeasureWrappedLabel(CDC* dc, RECT* rect, const CString& text, int left, int top, int width) {
  if (!rect) return;
  const CSize extent = dc ? dc->GetTextExtent(text) : CSize();
  rect->left = left;
  rect->top = top;
  rect->right = left + width;
  const int unit = width + 50;
  if (extent.cx > unit && unit > 0) {
    rect->bottom = top + (extent.cx / unit + 1) * (extent.cy + 3) - 3;
  } else {
    rect->bottom = top + extent.cy;
  }
}

RECT MeasureToolkitLabel(CWnd* window, const CString& text, int left, int top, int width) {
  RECT rect{};
  CClientDC dc(window);
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  MeasureWrappedLabel(&dc, &rect, text, left, top, width);
  dc.SelectObject(old);
  return rect;
}
