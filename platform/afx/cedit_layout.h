#pragma once

// Where the lines of an edit control's text begin and end, and where a
// character sits on its line. A multi-line edit breaks its lines with the
// platform's one line-break rule (gdi::BreakLines: at blanks, inside words
// longer than a line, blanks hanging at the end of a line), over the width
// between its margins. The layout never depends on the control's height.

#include <cstddef>
#include <string_view>
#include <vector>

#include "gdi/text_layout.h"

namespace afx::edit {

enum class LineMode { Single, Multi };

class EditLayout {
 public:
  // text is what is shown (for a password, one "*" per character), so its
  // indices are those of the real text. wrap_width < 0: no wrapping.
  void Build(std::u16string_view text, LineMode mode, int wrap_width, const gdi::MeasureFn& measure);

  int LineCount() const { return static_cast<int>(lines_.size()); }
  const gdi::LineSpan& Line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
  // The line holding the character at pos; a position where a wrapped line
  // ends and the next begins belongs to the next line.
  int LineFromChar(std::size_t pos) const;
  // Pixels from the line's start to pos.
  int XOf(std::size_t pos, const gdi::MeasureFn& measure, std::u16string_view text) const;
  // The position on line that is nearest to x pixels from the line's start.
  std::size_t PosAtX(int line, int x, const gdi::MeasureFn& measure, std::u16string_view text) const;

 private:
  std::vector<gdi::LineSpan> lines_{gdi::LineSpan{}};
};

}  // namespace afx::edit
