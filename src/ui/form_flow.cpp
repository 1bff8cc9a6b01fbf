#include "ui/form_flow.h"

#include <algorithm>

#include "afx/cdc.h"
#include "afx/cstring_list.h"
#include "afx/cwnd.h"
#include "ui/screen_metrics.h"
#include "ui/text_utils.h"

namespace {

constexpr int kGapBelowLabel = 3;
constexpr int kGapBelowOthers = 5;
// A check box's caption starts right of the box.
constexpr int kCheckCaptionIndent = 17;
constexpr int kCheckCaptionInset = 22;

// Breaks `text` as the toolkit font shows it in `width` pixels: the lines
// (at least one), and the wrapped text's bounds when placed at (x, y).
int WrapLines(CWnd& parent, const CString& text, int x, int y, int width, RECT* bounds, CStringList* lines) {
  CClientDC dc(&parent);
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  const int count = WrapTextWithEdit(&parent, &dc, bounds, text, x, y, width, lines);
  dc.SelectObject(old);
  return std::max(1, count);
}

// The form's width on the screen turned to its narrower side.
int NarrowFormRight() { return std::min(GetScreenW(), GetScreenH()) * 9 / 10; }

bool IsLabel(const FormRow& row) { return row.widget == RowWidget::kLabel || row.widget == RowWidget::kLines; }

// Gives `row` its place from `top`; returns its height.
int PlaceFromTop(CWnd& parent, FormRow& row, int top) {
  const bool acrossForm = row.rect.right == kToFormRight;
  if (acrossForm) row.rect.right = GetFormWidth();
  if (row.hidden) {
    row.rect.top = row.rect.bottom = top;
    return 0;
  }
  const int left = row.rect.left;
  int height = 0;
  switch (row.widget) {
    case RowWidget::kLabel: {
      RECT bounds{};
      WrapLines(parent, row.text, left, top, row.rect.right - left, &bounds, nullptr);
      height = std::max(kLabelLineHeight, static_cast<int>(bounds.bottom) - top);
      break;
    }
    case RowWidget::kLines:
      height = kLabelLineHeight * std::max(1, static_cast<int>(row.lines.size()));
      break;
    case RowWidget::kCheckBox: {
      // A check box keeps its lines when the screen turns (only labels and
      // edits follow the new width), so one that spans the form is broken
      // for the narrower orientation: its caption shows whole in both.
      if (acrossForm) row.rect.right = std::min(row.rect.right, static_cast<LONG>(NarrowFormRight()));
      RECT bounds{};
      CStringList lines;
      const int count = WrapLines(parent, row.text, left + kCheckCaptionIndent, top,
                                  row.rect.right - left - kCheckCaptionInset, &bounds, &lines);
      height = kCheckBoxLineHeight * count;
      row.lines.clear();
      if (count > 1) {
        for (const CString& line : lines) row.lines.push_back(line);
      }
      break;
    }
    case RowWidget::kEdit:
    case RowWidget::kFramed:
      height = kEditRowHeight;
      break;
    case RowWidget::kButton:
      height = kButtonRowHeight;
      break;
  }
  row.rect.top = top;
  row.rect.bottom = top + height;
  return height;
}

}  // namespace

std::vector<FormRow> LayRowsTopDown(CWnd& parent, std::vector<FormRow> rows, int top) {
  int y = top;
  for (FormRow& row : rows) {
    y += PlaceFromTop(parent, row, y);
    // A hidden row takes no room.
    if (!row.hidden) y += row.gapBelow.value_or(IsLabel(row) ? kGapBelowLabel : kGapBelowOthers);
  }
  return rows;
}
