#pragma once

// Line breaking shared by text drawing and the multi-line edit control, so
// that a text wraps the same way wherever it is shown.
//
// Lines end at "\r\n", "\n" or "\r" (the break characters belong to no
// line) and, when a width is given, at blanks (U+0020): a line holds as many
// whole words as fit, the blanks after its last word stay on it without
// counting towards its width, and the next line starts with the next word.
// A word that is too long for a line by itself is kept whole (text drawing)
// or cut where the line is full (the edit control). An empty text, and the
// text after a final line break, form one empty line.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace gdi {

// Extent of a run of text in pixels. Extents must add up (the extent of a
// text is the sum of the extents of its parts), as they do for our fonts.
using MeasureFn = std::function<int(std::u16string_view)>;

enum class LongWords { Keep, Break };

struct LineSpan {
  std::size_t start = 0;    // index of the line's first character
  std::size_t length = 0;   // characters on the line, hanging blanks included
  std::size_t visible = 0;  // the same without the blanks hanging at a wrap
};

// width < 0 means no limit: lines end only at line breaks.
std::vector<LineSpan> BreakLines(std::u16string_view text, int width, LongWords mode, const MeasureFn& measure);

// How many leading characters of text fit in width (at least 1 when the
// text is not empty; a surrogate pair is never split).
std::size_t FitPrefix(std::u16string_view text, int width, const MeasureFn& measure);

}  // namespace gdi
