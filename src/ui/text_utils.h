#pragma once

// Measuring and wrapping text for the controls. Everything works on a DC
// with the font already selected, with widths in pixels; nothing keeps
// state.
//
// Two ways of wrapping live side by side:
//  - WrapTextWithEdit breaks where a multi-line edit control of that width
//    breaks (the rule of gdi::BreakLines, shared with the edit control):
//    at blanks, and inside words longer than a line.
//  - FitCharCount, FindLineBreak, NeedsWrapping and WrapTextToWidth cut
//    words that are longer than a line so that DrawText's word break, which
//    never breaks inside a word, can show the rest.
//
// The functions in namespace text_wrap take a measuring function instead of
// a DC, so the rules can be checked with any font.

#include <functional>
#include <string_view>
#include <vector>

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "afx/cstring_list.h"

class CWnd;

namespace text_wrap {

// The extent of a text in pixels.
using Measure = std::function<int(std::u16string_view)>;

int FitCharCount(const Measure& measure, std::u16string_view text, int width, int avgWidth, int maxWidth);
int FindLineBreak(const Measure& measure, std::u16string_view text, int width, int avgWidth, int maxWidth);
int NeedsWrapping(const Measure& measure, std::u16string_view text, int width, int avgWidth, int maxWidth);
// One pass over the text with running widths: the cost grows linearly with
// the text. The breaks are FindLineBreak's, applied line after line.
std::u16string WrapTextToWidth(const Measure& measure, std::u16string_view text, int width, int avgWidth, int maxWidth);
// The same with the running widths given: prefix[i] is the extent of the
// first i characters (size text.size() + 1), as GetTextExtentExPoint's
// partial extents give them; measure serves runs that split a surrogate pair.
std::u16string WrapTextToWidth(const Measure& measure, std::u16string_view text, std::vector<int> prefix, int width,
                               int avgWidth, int maxWidth);

// True when WrapTextWithEdit at this width breaks the text into more than
// one line. Only as much of the text as the first line holds is measured,
// so a long text costs no more to ask about than a short one.
bool WrapsWithEdit(const Measure& measure, std::u16string_view text, int width);

// The measuring function of a DC (its selected font).
Measure DcMeasure(CDC* dc);

}  // namespace text_wrap

// How many leading characters to put on a line (at least 1).
int FitCharCount(CDC* dc, const CString& text, int width, int avgWidth, int maxWidth);
// How many leading characters form the first line (at least 1).
int FindLineBreak(CDC* dc, const CString& text, int width, int avgWidth, int maxWidth);
// 1 when the text holds a word at least as long as a line, else 0.
int NeedsWrapping(CDC* dc, const CString& text, int width);
// The text with "\n" at every line break when NeedsWrapping says so, else
// the text unchanged.
CString WrapTextToWidth(CDC* dc, const CString& text, int width);
// Breaks the text as a multi-line edit control of the given width with
// 1-pixel margins and the DC's font shows it; appends the lines to lines and
// sets rect to their bounds at (x, y). Returns the line count (at least 1).
// parent is where the control's edit would live; it is not needed here.
int WrapTextWithEdit(CWnd* parent, CDC* dc, RECT* rect, const CString& text, int x, int y, int width,
                     CStringList* lines);
// True when WrapTextWithEdit at this width gives more than one line; only
// the first line's worth of the text is measured.
bool WrapsWithEdit(CDC* dc, const CString& text, int width);
// A quick height estimate: one line unless the text is more than 50 pixels
// wider than the label, then a line per (width + 50) pixels, cy + 3 apart.
void MeasureWrappedLabel(CDC* dc, RECT* rect, const CString& text, int left, int top, int width);
// The same for a label of the toolkit's normal font on `window`.
RECT MeasureToolkitLabel(CWnd* window, const CString& text, int left, int top, int width);
