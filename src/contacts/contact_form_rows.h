#pragma once

// The rows of the contact form screens, laid from the top down from a
// table: labels (wrapped over as many lines as their text needs), edits,
// check boxes (their captions wrapped, 18 pixels per line) and buttons.
// Nothing is clipped: a row is as tall as its text. A check box across the
// form is wrapped for the narrower orientation, since its lines stay as they
// are when the screen turns.

#include <vector>

#include "afx/cstring.h"
#include "ui/form_item.h"

class CFormScreen;
class CWnd;

struct ContactFormRow {
  // A right edge at the form's width (9/10 of the screen).
  static constexpr int kFormRight = -1;

  FormItemKind kind = FORM_LABEL;
  int id = -1;  // control id; -1 for labels nobody addresses
  int left = 5;
  int right = kFormRight;
  int height = 0;     // 0 for a label: as tall as its wrapped text
  int gap = 3;        // pixels from this row's bottom to the next row's top
  CString text;       // label text, edit text, check-box caption, button caption
  int inputType = 2;  // edits: INPUT_TEXT
  bool checked = false;
  bool framed = false;  // an edit shown as a framed label: focusable, not editable
};

// Measures the rows' texts on `parent` (the form's dialog), lays them out
// from y = 20 and makes them through the form's row table (AddRows), which
// also sets the row count and control ids; `focusRow` starts focused.
void BuildContactFormRows(CFormScreen& form, CWnd* parent, const std::vector<ContactFormRow>& rows, int focusRow);
