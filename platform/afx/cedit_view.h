#pragma once

// Drawing an edit control: which part of the text is in view (horizontal
// scrolling of a single line, the first visible line of several), and the
// text, selection and caret on a DC.

#include <memory>
#include <string_view>

#include "afx/cedit_layout.h"
#include "gdi/gdi.h"

namespace afx::edit {

class EditModel;

// A memory DC with a font selected, for measuring (the font null: the DC's
// default font).
class TextMeasurer {
 public:
  explicit TextMeasurer(HFONT font);
  ~TextMeasurer();
  TextMeasurer(const TextMeasurer&) = delete;
  TextMeasurer& operator=(const TextMeasurer&) = delete;

  int Extent(std::u16string_view text) const;
  gdi::MeasureFn Fn() const;
  // tmHeight + tmExternalLeading, at least 1.
  int LineHeight() const;

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_font_ = nullptr;
};

struct Margins {
  int left = 1;
  int right = 1;
};

enum class Focus { Without, With };

class EditView {
 public:
  // The rectangle text is drawn in: the client area less the margins.
  static RECT FormatRect(const RECT& client, const Margins& margins);

  int XScroll() const { return x_scroll_; }
  int FirstLine() const { return first_line_; }
  void ResetScroll() { x_scroll_ = 0, first_line_ = 0; }

  // Scrolls as little as possible to bring the caret into view.
  void ScrollToCaret(const EditLayout& layout, std::u16string_view shown, std::size_t caret, const RECT& format,
                     const TextMeasurer& measurer);
  // Takes back scrolling that shows empty space after the text.
  void Clamp(const EditLayout& layout, std::u16string_view shown, const RECT& format, const TextMeasurer& measurer);

  // Paints the whole client area: background, text, selection and, with
  // the focus, the caret.
  void Paint(HDC dc, HFONT font, const RECT& client, const RECT& format, const EditLayout& layout,
             std::u16string_view shown, const EditModel& model, Focus focus, bool enabled,
             const TextMeasurer& measurer) const;

  // The caret's rectangle in client coordinates (for tests and hit checks).
  RECT CaretRect(const EditLayout& layout, std::u16string_view shown, std::size_t caret, const RECT& format,
                 const TextMeasurer& measurer) const;

 private:
  int x_scroll_ = 0;
  int first_line_ = 0;
};

}  // namespace afx::edit
