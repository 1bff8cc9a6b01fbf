/*
 * Measures text, scrolls and paints for an edit control. TextMeasurer supplies pixel widths and
 * the line height from a memory DC, and EditView keeps a horizontal offset in pixels and the index
 * of the first line in view. ScrollToCaret and Clamp update those two values; CaretRect and Paint
 * only read them, so scrolling has to be settled before painting. The layout, the shown text and
 * the measurer passed together must belong to the same text and font.
 */
#include "afx/cedit_view.h"

#include <algorithm>

#include "afx/cedit_model.h"
#include "core/window.h"

namespace afx::edit {
namespace {

constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(128, 128, 128);
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kSelection = RGB(0, 0, 128);
constexpr COLORREF kSelectedText = RGB(255, 255, 255);

// Counts whole lines only: a height of 50 with lines of 16 gives 3. The minimum of 1 keeps
// ScrollToCaret from putting the first line below the caret's line.
int VisibleLines(const RECT& format, int line_height) {
  return std::max(1, static_cast<int>((format.bottom - format.top) / line_height));
}

}  // namespace

TextMeasurer::TextMeasurer(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
  if (dc_ && font) old_font_ = SelectObject(dc_, font);
}

TextMeasurer::~TextMeasurer() {
  if (!dc_) return;
  // The font has to leave the DC before the DC is deleted. The font itself isn't deleted here and
  // remains the caller's.
  if (old_font_) SelectObject(dc_, old_font_);
  DeleteDC(dc_);
}

int TextMeasurer::Extent(std::u16string_view text) const {
  if (text.empty()) return 0;
  SIZE size{};
  GetTextExtentExPoint(dc_, text.data(), static_cast<int>(text.size()), 0, nullptr, nullptr, &size);
  return static_cast<int>(size.cx);
}

gdi::MeasureFn TextMeasurer::Fn() const {
  // The function holds a pointer to this measurer and must not outlive it.
  return [this](std::u16string_view s) { return Extent(s); };
}

int TextMeasurer::LineHeight() const {
  TEXTMETRIC tm{};
  GetTextMetrics(dc_, &tm);
  // At least 1, because VisibleLines divides by it.
  return std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
}

RECT EditView::FormatRect(const RECT& client, const Margins& margins) {
  RECT r = client;
  r.left += margins.left;
  r.right -= margins.right;
  // Margins wider than the client area leave an empty rectangle, not a negative width.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Scrolls by the least that brings the caret into view. With width 100, offset 0 and the caret at
// 130, the offset becomes 31 and the caret shows at pixel 99.
void EditView::ScrollToCaret(const EditLayout& layout, std::u16string_view shown, std::size_t caret, const RECT& format,
                             const TextMeasurer& measurer) {
  const gdi::MeasureFn measure = measurer.Fn();
  const int width = format.right - format.left;
  const int x = layout.XOf(caret, measure, shown);
  // The caret is a pixel wide: keep it inside the format rectangle.
  if (x - x_scroll_ > width - 1) x_scroll_ = x - std::max(width - 1, 0);
  if (x < x_scroll_) x_scroll_ = x;
  const int line = layout.LineFromChar(caret);
  const int visible = VisibleLines(format, measurer.LineHeight());
  if (line < first_line_) first_line_ = line;
  if (line >= first_line_ + visible) first_line_ = line - visible + 1;
  Clamp(layout, shown, format, measurer);
}

// Pulls the scroll back when the text has shrunk or the area has grown. A widest line of 150 in a
// width of 100 allows offsets up to 51; one of 80 allows only 0. This measures every line.
void EditView::Clamp(const EditLayout& layout, std::u16string_view shown, const RECT& format,
                     const TextMeasurer& measurer) {
  const int width = format.right - format.left;
  int widest = 0;
  for (int i = 0; i < layout.LineCount(); ++i) {
    const gdi::LineSpan& s = layout.Line(i);
    widest = std::max(widest, measurer.Extent(shown.substr(s.start, s.length)));
  }
  // Room for the caret after the last character.
  x_scroll_ = std::clamp(x_scroll_, 0, std::max(0, widest + 1 - width));
  const int visible = VisibleLines(format, measurer.LineHeight());
  first_line_ = std::clamp(first_line_, 0, std::max(0, layout.LineCount() - visible));
}

// The result is in client coordinates and may lie outside the client area when the caret is
// scrolled out of view.
RECT EditView::CaretRect(const EditLayout& layout, std::u16string_view shown, std::size_t caret, const RECT& format,
                         const TextMeasurer& measurer) const {
  const int lh = measurer.LineHeight();
  const int x = format.left + layout.XOf(caret, measurer.Fn(), shown) - x_scroll_;
  const int y = format.top + (layout.LineFromChar(caret) - first_line_) * lh;
  return RECT{x, y, x + 1, y + lh};
}

void EditView::Paint(HDC dc, HFONT font, const RECT& client, const RECT& format, const EditLayout& layout,
                     std::u16string_view shown, const EditModel& model, Focus focus, bool enabled,
                     const TextMeasurer& measurer) const {
  // Filled before the clip is set, so the margins are painted too.
  FillSolidRect(dc, &client, kBackground);
  const int saved = SaveDC(dc);
  if (font) SelectObject(dc, font);
  // Otherwise the text calls would fill their own background behind the characters.
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, format.left, format.top, format.right, format.bottom);
  const int lh = measurer.LineHeight();
  const std::size_t sel_start = model.SelStart(), sel_end = model.SelEnd();
  // The selection shows only while the control has the focus.
  const bool show_selection = focus == Focus::With && sel_start != sel_end;
  for (int i = first_line_; i < layout.LineCount(); ++i) {
    const int y = format.top + (i - first_line_) * lh;
    // Tests the line's top, so a line cut off by the bottom edge is still drawn, clipped.
    if (y >= format.bottom) break;
    const gdi::LineSpan& s = layout.Line(i);
    const int x0 = format.left - x_scroll_;
    SetTextColor(dc, enabled ? kText : kGrayText);
    if (s.length > 0) TextOut(dc, x0, y, shown.data() + s.start, static_cast<int>(s.length));
    if (!show_selection) continue;
    const std::size_t a = std::max(sel_start, s.start), b = std::min(sel_end, s.start + s.length);
    if (a >= b) continue;
    // Both edges are measured from the line's start, to match where the full line was drawn. The
    // band then covers that part and its characters are drawn again in the selection colour.
    const int xa = x0 + measurer.Extent(shown.substr(s.start, a - s.start));
    const int xb = x0 + measurer.Extent(shown.substr(s.start, b - s.start));
    const RECT band{xa, y, xb, y + lh};
    FillSolidRect(dc, &band, kSelection);
    SetTextColor(dc, kSelectedText);
    TextOut(dc, xa, y, shown.data() + a, static_cast<int>(b - a));
  }
  // Lifts the clip before the caret is drawn, so it can show outside the format rectangle.
  RestoreDC(dc, saved);
  if (focus == Focus::With) {
    RECT caret = CaretRect(layout, shown, model.Caret(), format, measurer);
    // A caret at the very edge of the text area stays visible.
    if (caret.left >= client.right) OffsetRect(&caret, client.right - 1 - caret.left, 0);
    // Tested after the right edge, so the left edge wins in a client area without width.
    if (caret.left < client.left) OffsetRect(&caret, client.left - caret.left, 0);
    caret.bottom = std::min(caret.bottom, client.bottom);
    if (caret.top < client.bottom) FillSolidRect(dc, &caret, kText);
  }
}

}  // namespace afx::edit
