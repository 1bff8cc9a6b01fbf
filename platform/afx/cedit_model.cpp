/*
 * Holds the text with a caret and an anchor, and carries out every edit on them. Both positions
 * stay within the text's length, which the replace and erase calls rely on, so each edit sets them
 * along with the text. Deleting a selection goes through ReplaceSelection with empty text, and
 * single deletions use PrevPosition and NextPosition to find how much to remove.
 */
#include "afx/cedit_model.h"

#include <algorithm>

namespace afx::edit {
namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

char16_t ToLower(char16_t c) {
  // Only ASCII and Latin-1 capitals change, by adding 0x20: 0xC4 becomes 0xE4.
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
  // Latin-1 capitals (but not the multiplication sign).
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  return c;
}

}  // namespace

void EditModel::SetText(std::u16string_view text) {
  text_.assign(text);
  // Old positions could lie beyond a shorter new text.
  caret_ = anchor_ = 0;
}

void EditModel::SetSel(long start, long end) {
  const std::size_t n = text_.size();
  // Negative values are caught before the cast, which would turn them into huge unsigned numbers.
  auto clamp = [n](long v) { return v < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(v), n); };
  if (start == -1) {
    anchor_ = caret_;
    return;
  }
  // The order is kept, so start may exceed end: SetSel(4, 1) puts the anchor at 4 and the caret at
  // 1, with 1..4 selected.
  anchor_ = clamp(start);
  caret_ = clamp(end);
}

void EditModel::MoveCaret(std::size_t pos, Extend extend) {
  caret_ = std::min(pos, text_.size());
  if (extend == Extend::No) anchor_ = caret_;
}

void EditModel::SetLimit(std::size_t limit) { limit_ = limit == 0 ? kDefaultLimit : limit; }

bool EditModel::ReplaceSelection(std::u16string_view text) {
  const std::size_t start = SelStart(), end = SelEnd();
  const std::size_t kept = text_.size() - (end - start);
  // With limit 10, 8 characters and 3 selected, 5 are kept and 5 more fit. SetText can exceed the
  // limit, and the comparison stops the unsigned subtraction from wrapping.
  std::size_t room = kept >= limit_ ? 0 : limit_ - kept;
  std::size_t take = std::min(room, text.size());
  // Never keep half of a surrogate pair.
  if (take > 0 && take < text.size() && IsHigh(text[take - 1])) --take;
  // Empty text with a selection passes both tests and deletes the selection.
  if (take == 0 && start == end) return false;
  if (take == 0 && !text.empty()) return false;  // nothing fits: the selection stays
  text_.replace(start, end - start, text.substr(0, take));
  caret_ = anchor_ = start + take;
  return true;
}

bool EditModel::DeleteBackward() {
  if (HasSelection()) return ReplaceSelection({});
  if (caret_ == 0) return false;
  const std::size_t from = PrevPosition(caret_);
  text_.erase(from, caret_ - from);
  caret_ = anchor_ = from;
  return true;
}

bool EditModel::DeleteForward() {
  if (HasSelection()) return ReplaceSelection({});
  if (caret_ >= text_.size()) return false;
  const std::size_t to = NextPosition(caret_);
  text_.erase(caret_, to - caret_);
  anchor_ = caret_;
  return true;
}

bool EditModel::Clear() {
  if (text_.empty()) return false;
  text_.clear();
  caret_ = anchor_ = 0;
  return true;
}

std::size_t EditModel::PrevPosition(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  if (pos == 0) return 0;
  std::size_t p = pos - 1;
  // In "a\r\nb", position 3 steps back to 1, over the whole line break.
  if (p > 0 && IsLow(text_[p]) && IsHigh(text_[p - 1]))
    --p;
  else if (p > 0 && text_[p] == u'\n' && text_[p - 1] == u'\r')
    --p;
  return p;
}

std::size_t EditModel::NextPosition(std::size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  std::size_t p = pos + 1;
  if (p < text_.size() && IsHigh(text_[pos]) && IsLow(text_[p]))
    ++p;
  else if (p < text_.size() && text_[pos] == u'\r' && text_[p] == u'\n')
    ++p;
  return p;
}

char16_t EditModel::FilterTyped(char16_t ch, CharFilter filter, LetterCase letter_case) {
  if (ch < 0x20 || ch == 0x7F) return 0;  // control characters are keys, not text
  // A number field takes "+" too: phone numbers start with it, as the
  // keypad's number mode types it.
  if (filter == CharFilter::DigitsOnly && !(ch >= u'0' && ch <= u'9') && ch != u'+') return 0;
  if (letter_case == LetterCase::Lower) ch = ToLower(ch);
  return ch;
}

}  // namespace afx::edit
