#include "contacts/contact_form_rows.h"

#include <algorithm>
#include <utility>

#include "afx/cdc.h"
#include "afx/cstring_list.h"
#include "ui/check_box.h"
#include "ui/form_screen.h"
#include "ui/screen_metrics.h"
#include "ui/text_utils.h"

namespace {

constexpr int kTop = 20;
constexpr int kCheckLineHeight = 18;
// A check box's caption starts right of the box.
constexpr int kCheckCaptionIndent = 17;
constexpr int kCheckCaptionInset = 22;

// Breaks `text` as the toolkit font shows it in `width` pixels.
int WrapLines(CWnd* parent, const CString& text, int x, int y, int width, RECT* bounds, CStringList* lines) {
  CClientDC dc(parent);
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  const int count = WrapTextWithEdit(parent, &dc, bounds, text, x, y, width, lines);
  dc.SelectObject(old);
  return std::max(1, count);
}

// The form's width on the screen turned to its narrower side.
int NarrowFormRight() { return std::min(GetScreenW(), GetScreenH()) * 9 / 10; }

}  // namespace

void BuildContactFormRows(CFormScreen& form, CWnd* parent, const std::vector<ContactFormRow>& rows, int focusRow) {
  const int formRight = GetFormWidth();
  // The rows flow from the top: each one's height is known once its text
  // is measured, and the next starts its gap below it.
  std::vector<FormRow> table;
  std::vector<std::pair<int, CStringList>> wrappedBoxes;  // check boxes whose captions take lines
  int y = kTop;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const ContactFormRow& row = rows[static_cast<std::size_t>(i)];
    const int right = row.right == ContactFormRow::kFormRight ? formRight : row.right;
    const bool focused = i == focusRow;
    switch (row.kind) {
      case FORM_LABEL: {
        int bottom = y + row.height;
        if (row.height == 0) {
          RECT bounds{};
          CStringList lines;
          WrapLines(parent, row.text, row.left, y, right - row.left, &bounds, &lines);
          bottom = std::max(y + 17, static_cast<int>(bounds.bottom));
        }
        table.push_back(LabelRow({row.left, y, right, bottom}, row.text, row.id));
        y = bottom + row.gap;
        break;
      }
      case FORM_EDIT: {
        const RECT rect{row.left, y, right, y + row.height};
        FormRow entry =
            EditRow(static_cast<UINT>(row.id), rect, row.text, row.inputType, focused ? Caret::kHere : Caret::kNone);
        if (row.framed) entry.widget = RowWidget::kFramed;
        table.push_back(entry);
        y += row.height + row.gap;
        break;
      }
      case FORM_CHECKBOX: {
        // A check box keeps its lines when the screen turns (only labels and
        // edits follow the new width), so one that spans the form is broken
        // for the narrower orientation: its caption shows whole in both.
        const int boxRight = row.right == ContactFormRow::kFormRight ? std::min(right, NarrowFormRight()) : right;
        RECT bounds{};
        CStringList lines;
        const int count = WrapLines(parent, row.text, row.left + kCheckCaptionIndent, y,
                                    boxRight - row.left - kCheckCaptionInset, &bounds, &lines);
        const int height = row.height + kCheckLineHeight * (count - 1);
        FormRow entry =
            CheckBoxRow(static_cast<UINT>(row.id), {row.left, y, boxRight, y + height}, row.text, row.checked);
        if (focused) entry.StartsFocused();
        table.push_back(entry);
        // Moved, never copied: a copied list's positions still point into the original.
        if (count > 1) wrappedBoxes.emplace_back(i, std::move(lines));
        y += height + row.gap;
        break;
      }
      default: {
        FormRow entry = ButtonRow(static_cast<UINT>(row.id), {row.left, y, right, y + row.height}, row.text);
        if (focused) entry.StartsFocused();
        table.push_back(entry);
        y += row.height + row.gap;
        break;
      }
    }
  }
  form.AddRows(table);
  for (const auto& [index, lines] : wrappedBoxes) {
    auto* box = static_cast<CCheckBox*>(form.RowControl(index));
    box->SetMultiLine(TRUE);
    box->SetLines(lines);
  }
  form.UpdateArrows();
  form.StartFocus(focusRow);
}
