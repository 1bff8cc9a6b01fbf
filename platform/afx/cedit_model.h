#pragma once

// The text of an edit control and its selection, without windows or
// drawing: what typing, deleting and the selection messages do to the text.
//
// Positions are UTF-16 indices. The caret is one end of the selection (the
// end that moves); the anchor is the other. Deleting one character removes
// a whole surrogate pair or a whole "\r\n".

#include <cstddef>
#include <string>
#include <string_view>

namespace afx::edit {

// What typing may put into the text: the styles that filter characters.
enum class CharFilter { Any, DigitsOnly };
enum class LetterCase { AsTyped, Lower };

class EditModel {
 public:
  // The limit a control has until EM_LIMITTEXT sets one.
  static constexpr std::size_t kDefaultLimit = 30000;

  const std::u16string& Text() const { return text_; }
  std::size_t Length() const { return text_.size(); }

  // Replaces the whole text; the caret goes to the start and nothing is
  // selected. The limit does not apply (it limits typing only).
  void SetText(std::u16string_view text);

  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  std::size_t SelStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  std::size_t SelEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  bool HasSelection() const { return caret_ != anchor_; }

  // EM_SETSEL: start -1 removes the selection (the caret stays); end -1
  // means the end of the text; both are clamped to the length. The caret
  // goes to end.
  void SetSel(long start, long end);
  // Moves the caret; with Extend::Yes the anchor stays (a selection grows).
  enum class Extend { No, Yes };
  void MoveCaret(std::size_t pos, Extend extend = Extend::No);

  std::size_t Limit() const { return limit_; }
  // 0 restores the default limit.
  void SetLimit(std::size_t limit);

  // Typing: the selection is replaced by as much of text as the limit lets
  // in. Returns true when the text changed.
  bool ReplaceSelection(std::u16string_view text);
  // Back: the selection, or the character before the caret.
  bool DeleteBackward();
  // Delete: the selection, or the character after the caret.
  bool DeleteForward();
  // Empties the text.
  bool Clear();

  // The position one character before or after pos (pairs and "\r\n" as one).
  std::size_t PrevPosition(std::size_t pos) const;
  std::size_t NextPosition(std::size_t pos) const;

  // Applies the typing filters to one typed character: 0 when it is refused.
  static char16_t FilterTyped(char16_t ch, CharFilter filter, LetterCase letter_case);

 private:
  std::u16string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  std::size_t limit_ = kDefaultLimit;
};

}  // namespace afx::edit
