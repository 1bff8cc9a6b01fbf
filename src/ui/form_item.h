#pragma once

// One row of a form: the control and its rectangle in the dialog's client
// coordinates (the scrolling helpers move top and bottom), and what kind of
// row it is.

#include <cstdint>

class CWnd;

enum FormItemKind : std::int32_t {
  FORM_BUTTON = 0,       // CInputBox in button mode
  FORM_EDIT = 1,         // CInputBox in edit mode
  FORM_CHECKBOX = 2,     // CCheckBox
  FORM_LABEL = 3,        // CTextLabel, static text
  FORM_DROPDOWN = 4,     // CInputBox in drop-down mode
  FORM_LINK = 5,         // CTextLabel with the link style
  FORM_PICTURE = 6,      // CInputBox in picture mode
  FORM_ACTION_LINK = 7,  // CTextLabel, a link with an action code
};

struct FormItem {
  CWnd* control = nullptr;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t kind = FORM_LABEL;
};

// Rows that take the focus: buttons, edits, check boxes, drop-downs, links.
bool IsFocusableKind(std::int32_t kind);
