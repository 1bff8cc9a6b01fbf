// The edit control's text model and key handling, without windows.

#include <gtest/gtest.h>

#include <string>

#include "afx/cedit_keys.h"
#include "afx/cedit_model.h"
#include "core/message.h"

namespace {

using afx::edit::CaretNavigator;
using afx::edit::CharFilter;
using afx::edit::EditBehaviour;
using afx::edit::EditModel;
using afx::edit::HandleBackHotKey;
using afx::edit::HandleChar;
using afx::edit::HandleKeyDown;
using afx::edit::KeyOutcome;
using afx::edit::LetterCase;

// Each UTF-16 unit goes through HandleChar, so filter, case and limit apply as they do to real
// typing; SetText skips the limit. The outcome is dropped, so a refused character shows only in
// the text.
void Type(EditModel& m, const EditBehaviour& b, std::u16string_view text) {
  for (char16_t c : text) HandleChar(m, b, c, CaretNavigator{});
}

TEST(EditModel, TypingFiltersAsTheStylesSay) {
  struct Case {
    const char* name;
    CharFilter filter;
    LetterCase letter_case;
    std::u16string typed;
    std::u16string expected;
  };
  // The minus is dropped by the digit filter but a leading plus stays. U+00D7, the multiplication
  // sign, sits among the Latin-1 capitals without being a letter: lowering by adding 0x20 would
  // wrongly turn it into the division sign U+00F7.
  const Case cases[] = {
      {"plain", CharFilter::Any, LetterCase::AsTyped, u"Ab 1!", u"Ab 1!"},
      {"number refuses letters", CharFilter::DigitsOnly, LetterCase::AsTyped, u"1a2-3 B", u"123"},
      {"number keeps a phone number's plus", CharFilter::DigitsOnly, LetterCase::AsTyped, u"+15550199", u"+15550199"},
      {"lower case", CharFilter::Any, LetterCase::Lower, u"HeLLo \u00C9T\u00D7", u"hello \u00E9t\u00D7"},
      {"control characters are not text", CharFilter::Any, LetterCase::AsTyped, u"a\tb\x1b", u"ab"},
  };
  for (const Case& c : cases) {
    EditModel m;
    EditBehaviour b;
    b.filter = c.filter;
    b.letter_case = c.letter_case;
    Type(m, b, c.typed);
    EXPECT_EQ(m.Text(), c.expected) << c.name;
    // Measured against the expected text, not the typed one, so a refused character must not move
    // the caret either.
    EXPECT_EQ(m.Caret(), c.expected.size()) << c.name;
  }
}

TEST(EditModel, LimitAppliesToTypingNotToSetText) {
  EditModel m;
  m.SetLimit(3);
  EditBehaviour b;
  Type(m, b, u"abcdef");
  EXPECT_EQ(m.Text(), u"abc");
  // A full text takes in place of a selection what the limit lets in.
  m.SetSel(0, 2);
  // Replacing the selected "ab" leaves "c", which gives room for two: x and y go in, z would be
  // the fourth character and is refused.
  Type(m, b, u"xyz");
  EXPECT_EQ(m.Text(), u"xyc");
  m.SetText(u"longer than three");
  EXPECT_EQ(m.Text(), u"longer than three");
  m.SetSel(0, 1);
  // The text has 17 characters; swapping one for another still leaves 17, well over 3.
  Type(m, b, u"L");  // still over the limit afterwards: refused
  EXPECT_EQ(m.Text(), u"longer than three");
  // Zero does not forbid typing, it brings back the default limit.
  m.SetLimit(0);
  EXPECT_EQ(m.Limit(), EditModel::kDefaultLimit);
}

TEST(EditModel, SetSelClampsAndMinusOneDeselects) {
  EditModel m;
  m.SetText(u"hello");
  m.SetSel(6, 6);  // length + 1, as the field control asks
  EXPECT_EQ(m.Caret(), 5u);
  EXPECT_FALSE(m.HasSelection());
  // An end of -1 stands for the end of the text, so this selects all five characters.
  m.SetSel(0, -1);
  EXPECT_EQ(m.SelStart(), 0u);
  EXPECT_EQ(m.SelEnd(), 5u);
  // A start of -1 drops the selection whatever the end says: the caret stays at 5 and does not go
  // to 0.
  m.SetSel(-1, 0);
  EXPECT_FALSE(m.HasSelection());
  EXPECT_EQ(m.Caret(), 5u);
}

TEST(EditModel, DeletingTakesWholeCharacters) {
  EditModel m;
  // Six UTF-16 units but four characters to delete: a, the line break, b and the emoji, which
  // takes two units.
  m.SetText(u"a\r\nb\U0001F600");
  m.SetSel(-1, -1);
  m.MoveCaret(m.Length());
  EXPECT_TRUE(m.DeleteBackward());  // the surrogate pair
  EXPECT_EQ(m.Text(), u"a\r\nb");
  EXPECT_TRUE(m.DeleteBackward());
  EXPECT_TRUE(m.DeleteBackward());  // "\r\n" together
  EXPECT_EQ(m.Text(), u"a");
  m.MoveCaret(0);
  // This removes the last character, so both calls after it find nothing on either side of the
  // caret and return false.
  EXPECT_TRUE(m.DeleteForward());
  EXPECT_FALSE(m.DeleteForward());
  EXPECT_FALSE(m.DeleteBackward());
}

TEST(EditKeys, CursorKeysAndBackspace) {
  EditModel m;
  EditBehaviour b;
  Type(m, b, u"abcd");
  EXPECT_EQ(HandleKeyDown(m, b, VK_LEFT, {}), KeyOutcome::Moved);
  EXPECT_EQ(HandleKeyDown(m, b, VK_LEFT, {}), KeyOutcome::Moved);
  // Two steps left of "abcd" put the caret at 2, so Backspace takes b and leaves the caret at 1,
  // where Delete then takes c.
  EXPECT_EQ(HandleChar(m, b, u'\b', {}), KeyOutcome::Changed);
  EXPECT_EQ(m.Text(), u"acd");
  EXPECT_EQ(HandleKeyDown(m, b, VK_DELETE, {}), KeyOutcome::Changed);
  EXPECT_EQ(m.Text(), u"ad");
  EXPECT_EQ(HandleKeyDown(m, b, VK_HOME, {}), KeyOutcome::Moved);
  // At the start there is nowhere to go, and the outcome says Ignored, not Moved.
  EXPECT_EQ(HandleKeyDown(m, b, VK_LEFT, {}), KeyOutcome::Ignored);
  EXPECT_EQ(HandleKeyDown(m, b, VK_END, {}), KeyOutcome::Moved);
  EXPECT_EQ(m.Caret(), 2u);
  // A single line leaves Up and Down alone, and Enter types nothing.
  EXPECT_EQ(HandleKeyDown(m, b, VK_UP, {}), KeyOutcome::Ignored);
  EXPECT_EQ(HandleKeyDown(m, b, VK_DOWN, {}), KeyOutcome::Ignored);
  EXPECT_EQ(HandleChar(m, b, u'\r', {}), KeyOutcome::Ignored);
}

TEST(EditKeys, EnterMakesANewLineOnlyWhenWanted) {
  EditModel m;
  EditBehaviour b;
  b.lines = afx::edit::Lines::Multi;
  // Being multi-line is not enough: Enter is refused until the enter setting asks for a new line,
  // which is then stored as the pair "\r\n".
  EXPECT_EQ(HandleChar(m, b, u'\r', {}), KeyOutcome::Ignored);
  b.enter = afx::edit::EnterKey::NewLine;
  EXPECT_EQ(HandleChar(m, b, u'\r', {}), KeyOutcome::Changed);
  EXPECT_EQ(m.Text(), u"\r\n");
}

TEST(EditKeys, BackKeyErasesOneAndAHoldClearsWhenAsked) {
  EditModel m;
  EditBehaviour b;
  Type(m, b, u"hello");
  EXPECT_EQ(HandleBackHotKey(m, b, 0), KeyOutcome::Changed);
  EXPECT_EQ(m.Text(), u"hell");
  // One press of the key also brings a key-up; ignoring it keeps a press from erasing two
  // characters.
  EXPECT_EQ(HandleBackHotKey(m, b, MOD_KEYUP), KeyOutcome::Ignored);
  EXPECT_EQ(HandleBackHotKey(m, b, MOD_HOLD), KeyOutcome::Ignored);
  EXPECT_EQ(m.Text(), u"hell");
  b.back_hold = afx::edit::BackHold::Clears;
  EXPECT_EQ(HandleBackHotKey(m, b, MOD_HOLD), KeyOutcome::Changed);
  EXPECT_EQ(m.Text(), u"");
  // With the text already empty nothing changes, so the outcome must not be Changed.
  EXPECT_EQ(HandleBackHotKey(m, b, 0), KeyOutcome::Ignored);
}

TEST(EditKeys, ReadOnlyTakesNoEdits) {
  EditModel m;
  m.SetText(u"fixed");
  // The caret stands after text, so the ignored Backspace and Back key are due to the read-only
  // setting and not to a lack of anything to erase.
  m.MoveCaret(5);
  EditBehaviour b;
  b.editable = afx::edit::Editable::ReadOnly;
  EXPECT_EQ(HandleChar(m, b, u'x', {}), KeyOutcome::Ignored);
  EXPECT_EQ(HandleChar(m, b, u'\b', {}), KeyOutcome::Ignored);
  EXPECT_EQ(HandleBackHotKey(m, b, 0), KeyOutcome::Ignored);
  EXPECT_EQ(HandleKeyDown(m, b, VK_LEFT, {}), KeyOutcome::Moved);
  EXPECT_EQ(m.Text(), u"fixed");
}

TEST(EditKeys, TypingThatWouldNotFitIsRefused) {
  EditModel m;
  EditBehaviour b;
  CaretNavigator nav;
  // The callback is given the text as it would be after the edit: "ab" passes with 2, "abc" fails
  // with 3 and c is dropped. The limit is left at its default, so only this check refuses.
  nav.fits = [](const std::u16string& t) { return t.size() <= 2; };
  for (char16_t c : std::u16string(u"abc")) HandleChar(m, b, c, nav);
  EXPECT_EQ(m.Text(), u"ab");
}

}  // namespace
