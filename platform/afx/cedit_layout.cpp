/*
 * Keeps one span per line and converts between text positions, line numbers and pixel offsets.
 * Build must run again whenever the text, width or font changes, since the queries trust the
 * stored spans.
 */
#include "afx/cedit_layout.h"

#include <algorithm>
#include <cstdlib>

namespace afx::edit {

void EditLayout::Build(std::u16string_view text, LineMode mode, int wrap_width, const gdi::MeasureFn& measure) {
  if (mode == LineMode::Single) {
    lines_.assign(1, gdi::LineSpan{0, text.size(), text.size()});
    return;
  }
  lines_ = gdi::BreakLines(text, wrap_width, gdi::LongWords::Break, measure);
  // Keeps Line(0) valid for empty text, and PosAtX's clamp range non-empty.
  if (lines_.empty()) lines_.push_back(gdi::LineSpan{});
}

int EditLayout::LineFromChar(std::size_t pos) const {
  int found = 0;
  for (int i = 0; i < LineCount(); ++i) {
    if (Line(i).start <= pos)
      found = i;
    else
      break;
  }
  return found;
}

int EditLayout::XOf(std::size_t pos, const gdi::MeasureFn& measure, std::u16string_view text) const {
  const gdi::LineSpan& line = Line(LineFromChar(pos));
  // Positions beyond the line's length, such as in its line break, get the line's full width.
  const std::size_t end = std::min(pos, line.start + line.length);
  if (end <= line.start || line.start >= text.size()) return 0;
  return measure(text.substr(line.start, end - line.start));
}

// Ties keep the earlier position: with widths 10 and 20, x = 15 gives the position after the first
// character.
std::size_t EditLayout::PosAtX(int line_index, int x, const gdi::MeasureFn& measure, std::u16string_view text) const {
  const gdi::LineSpan& line = Line(std::clamp(line_index, 0, LineCount() - 1));
  std::size_t best = line.start;
  int best_distance = std::abs(x);
  for (std::size_t n = 1; n <= line.length; ++n) {
    const int d = std::abs(measure(text.substr(line.start, n)) - x);
    if (d < best_distance) {
      best = line.start + n;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace afx::edit
