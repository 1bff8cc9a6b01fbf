#pragma once

// Laying a form's row table out from the top down: the rows follow one
// another below the title, each as tall as what it shows, so that nothing
// is clipped. The rows give their left and right edges (Across); this
// gives their tops and bottoms:
//  - a label is as tall as its text wrapped to the row's width (one line
//    at least); one whose text was broken into lines beforehand (LinesRow)
//    a line for each;
//  - a check box is one line tall plus a line for each further line its
//    caption wraps to, and keeps those lines (they stay as they are when
//    the screen turns, so a box across the form is wrapped for the
//    narrower orientation, where its caption then shows whole too);
//  - an edit (framed or not) and a button have their fixed heights.
// The next row starts 3 pixels below a label and 5 below anything else,
// unless the row says otherwise (FormRow::GapBelow).

#include <vector>

#include "ui/form_row.h"

class CWnd;

// Where the first row of a form laid from the top starts.
inline constexpr int kFormRowsTop = 20;
// The heights of the rows that do not wrap, and of a check box's lines.
inline constexpr int kLabelLineHeight = 17;
inline constexpr int kEditRowHeight = 24;
inline constexpr int kButtonRowHeight = 18;
inline constexpr int kCheckBoxLineHeight = 18;

// Places `rows` from `top` down, measuring their texts on `parent` (the
// form's dialog), and gives them back for CFormScreen::AddRows.
std::vector<FormRow> LayRowsTopDown(CWnd& parent, std::vector<FormRow> rows, int top = kFormRowsTop);
