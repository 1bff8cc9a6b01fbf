#include "ui/text_utils.h"

#include <algorithm>

#include "gdi/text_layout.h"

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

std::u16string WrapTextToWidth(const Measure& measure, std::u16string_view text, int width, int avgWidth,
                               int maxWidth) {
  if (!NeedsWrapping(measure, text, width, avgWidth, maxWidth)) return std::u16string(text);
  const std::size_t length = text.size();
  std::size_t n = static_cast<std::size_t>(FindLineBreak(measure, text, width, avgWidth, maxWidth));
  if (n >= length) return std::u16string(text);
  std::u16string result(text.substr(0, n));
  while (n < length) {
    const std::size_t k = static_cast<std::size_t>(FindLineBreak(measure, text.substr(n), width, avgWidth, maxWidth));
    result += u'\n';
    result += text.substr(n, k);
    n += k;
  }
  return result;
}

Measure DcMeasure(CDC* dc) {
  return [dc](std::u16string_view s) {
    SIZE size{};
    GetTextExtentExPoint(dc ? dc->m_hDC : nullptr, s.data(), static_cast<int>(s.size()), 0, nullptr, nullptr,
                         &size);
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
  return CString(text_wrap::WrapTextToWidth(text_wrap::DcMeasure(dc), text.view(), width,
                                            tm.tmAveCharWidth + tm.tmInternalLeading, tm.tmMaxCharWidth));
}

int WrapTextWithEdit(CWnd*, CDC* dc, RECT* rect, const CString& text, int x, int y, int width,
                     CStringList* lines) {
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
