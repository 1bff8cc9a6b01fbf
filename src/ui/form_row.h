#pragma once

// A form's row table: one FormRow per row, in row order, saying which
// control the row makes, where, with which control id and text.
// CFormScreen::AddRows makes the table's controls. A row's rectangle is
// either written out by the screen (a fixed place), or only its left and
// right edges are (Across) and LayRowsTopDown (ui/form_flow.h) stacks the
// rows from the top, each as tall as its text.

#include <optional>
#include <vector>

#include "afx/cstring.h"
#include "afx/cstring_list.h"
#include "core/win_types.h"
#include "ui/form_item.h"
#include "ui/form_layout.h"

// The control a row of a form's row table creates.
enum class RowWidget {
  kLabel,     // CTextLabel, wrapped text
  kEdit,      // CInputBox in edit mode, with a starting text
  kCheckBox,  // CCheckBox with its caption (over `lines` when it was broken into some)
  kButton,    // CInputBox in button mode
  kFramed,    // CInputBox as a framed label showing its text: focusable, not editable
  kLines      // CTextLabel showing its text in the lines it was broken into beforehand
};

// One row of a form's row table. The row's kind is what the focus and the
// scrolling see: an edit shown but not edited is a FORM_LABEL row.
struct FormRow {
  FormItemKind kind;
  RowWidget widget;
  int id;
  RECT rect;  // client coordinates
  CString text;
  bool focused = false;             // starts focused: an edit with the caret, a button or check box highlighted
  bool checked = false;             // a check box that starts ticked
  int inputType = 0;                // an edit's INPUT_* type
  bool lowerCase = false;           // an edit that turns what is typed to lower case
  bool hidden = false;              // made but not shown (its rectangle takes no room)
  std::vector<CString> lines = {};  // a kLines row's lines; a check box's caption lines when it wraps
  // Laid from the top down: the pixels from this row's bottom to the next
  // row's top, when not the usual gap (LayRowsTopDown).
  std::optional<int> gapBelow = std::nullopt;

  // An edit row the focus passes over: its text is shown, not edited.
  FormRow& ShownNotEdited() {
    kind = FORM_LABEL;
    return *this;
  }
  FormRow& LowerCase() {
    lowerCase = true;
    return *this;
  }
  FormRow& Hidden() {
    hidden = true;
    return *this;
  }
  // A button or check box that starts with the focus look.
  FormRow& StartsFocused() {
    focused = true;
    return *this;
  }
  FormRow& GapBelow(int pixels) {
    gapBelow = pixels;
    return *this;
  }
};

// A right edge at the form's width (GetFormWidth), which follows the
// screen when it turns.
inline constexpr LONG kToFormRight = -1;

// The rectangle of a row laid from the top down (LayRowsTopDown): from
// `left` to `right`; its top and bottom are the layout's to give.
inline RECT Across(int left, LONG right = kToFormRight) { return {left, 0, right, 0}; }

// Whether an edit row starts with the caret.
enum class Caret { kNone, kHere };

inline FormRow LabelRow(RECT rect, const CString& text, int id = kUnaddressedId) {
  return {.kind = FORM_LABEL, .widget = RowWidget::kLabel, .id = id, .rect = rect, .text = text};
}
// A label whose text the screen broke into lines itself (to measure it).
inline FormRow LinesRow(RECT rect, const CString& text, const CStringList& lines, int id = kUnaddressedId) {
  FormRow row{.kind = FORM_LABEL, .widget = RowWidget::kLines, .id = id, .rect = rect, .text = text};
  for (const CString& line : lines) row.lines.push_back(line);
  return row;
}
inline FormRow EditRow(UINT id, RECT rect, const CString& text, int inputType, Caret caret = Caret::kNone) {
  return {.kind = FORM_EDIT,
          .widget = RowWidget::kEdit,
          .id = static_cast<int>(id),
          .rect = rect,
          .text = text,
          .focused = caret == Caret::kHere,
          .inputType = inputType};
}
// A text in an edit's frame that the focus stops on but nobody edits.
inline FormRow FramedRow(UINT id, RECT rect, const CString& text) {
  return {.kind = FORM_EDIT, .widget = RowWidget::kFramed, .id = static_cast<int>(id), .rect = rect, .text = text};
}
inline FormRow CheckBoxRow(UINT id, RECT rect, const CString& caption, bool checked) {
  return {.kind = FORM_CHECKBOX,
          .widget = RowWidget::kCheckBox,
          .id = static_cast<int>(id),
          .rect = rect,
          .text = caption,
          .checked = checked};
}
inline FormRow ButtonRow(UINT id, RECT rect, const CString& text) {
  return {.kind = FORM_BUTTON, .widget = RowWidget::kButton, .id = static_cast<int>(id), .rect = rect, .text = text};
}
