#include "contacts/contact_form_rows.h"

#include <algorithm>

#include "afx/cdc.h"
#include "afx/cstring_list.h"
#include "ui/check_box.h"
#include "ui/form_layout.h"
#include "ui/form_screen.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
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

}  // namespace

void BuildContactFormRows(CFormScreen& form, CWnd* parent, const std::vector<ContactFormRow>& rows, int focusRow) {
  const int formRight = GetFormWidth();
  form.SetRowCount(static_cast<int>(rows.size()));
  std::vector<int> ids;
  int y = kTop;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const ContactFormRow& row = rows[static_cast<std::size_t>(i)];
    ids.push_back(row.id);
    const int right = row.right == ContactFormRow::kFormRight ? formRight : row.right;
    const BOOL focused = i == focusRow ? TRUE : FALSE;
    switch (row.kind) {
      case FORM_LABEL: {
        int bottom = y + row.height;
        if (row.height == 0) {
          RECT bounds{};
          CStringList lines;
          WrapLines(parent, row.text, row.left, y, right - row.left, &bounds, &lines);
          bottom = std::max(y + 17, static_cast<int>(bounds.bottom));
        }
        auto* label = form.Make<CTextLabel>();
        const RECT rect = form.PlaceRow(i, FORM_LABEL, row.left, y, right, bottom, label);
        CreateWrappedLabel(label, rect, parent, row.id, row.text, FALSE, FALSE, kChildStyle);
        y = bottom + row.gap;
        break;
      }
      case FORM_EDIT: {
        auto* box = form.Make<CInputBox>();
        const RECT rect = form.PlaceRow(i, FORM_EDIT, row.left, y, right, y + row.height, box);
        if (row.framed) {
          CreateFramedLabel(box, rect, parent, row.id, focused, kChildStyle);
          box->SetText(row.text, 0, 0);
        } else {
          CreateEditFieldWithText(box, rect, parent, row.id, row.text, focused, row.inputType, FALSE, kChildStyle);
        }
        y += row.height + row.gap;
        break;
      }
      case FORM_CHECKBOX: {
        RECT bounds{};
        CStringList lines;
        const int count = WrapLines(parent, row.text, row.left + kCheckCaptionIndent, y,
                                    right - row.left - kCheckCaptionInset, &bounds, &lines);
        const int height = row.height + kCheckLineHeight * (count - 1);
        auto* box = form.Make<CCheckBox>();
        const RECT rect = form.PlaceRow(i, FORM_CHECKBOX, row.left, y, right, y + height, box);
        CreateCheckBox(box, rect, parent, row.id, row.text, row.checked ? TRUE : FALSE, focused, kChildStyle);
        if (count > 1) {
          box->SetMultiLine(TRUE);
          box->SetLines(lines);
        }
        y += height + row.gap;
        break;
      }
      default: {
        auto* button = form.Make<CInputBox>();
        const RECT rect = form.PlaceRow(i, FORM_BUTTON, row.left, y, right, y + row.height, button);
        CreateButton(button, rect, parent, row.id, row.text, focused, kChildStyle);
        y += row.height + row.gap;
        break;
      }
    }
  }
  form.SetRowIds(std::move(ids));
  form.UpdateArrows();
  form.StartFocus(focusRow);
}
