#pragma once

// Widths of the toolkit's controls are given for the phone's font; ours may
// draw a caption wider. Such a control grows to the right until its caption
// fits (the given width stays the least), so no caption is ever cut. The
// controls fit themselves before they paint, so a width given later (a
// re-layout after a rotation) is widened again at once.

#include <vector>

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "afx/cwnd.h"

namespace caption_fit {

// The widest of the texts, each drawn as one line in the font (blanks at
// the end of a line are not counted: they draw nothing).
int WidestLine(CWnd& control, CFont& font, const std::vector<CString>& texts);
// The widest blank-separated word of the text in the font (what word
// wrapping cannot break).
int WidestWord(CWnd& control, CFont& font, const CString& text);
// Widens the control (keeping its left, top and height) until its client
// area is at least clientWidth wide. True when it grew.
bool GrowToClientWidth(CWnd& control, int clientWidth);

}  // namespace caption_fit
