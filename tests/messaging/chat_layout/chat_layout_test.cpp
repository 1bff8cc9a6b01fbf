// The chat view's lines without a window: how messages become lines of
// segments, wrapping at the text width the way the edit control wraps,
// emoticon slots, the 100-message limit, and laying out again when the
// view gets narrower.

#include "messaging/chat_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/text_layout.h"

namespace {

// Every character is 6 px wide: widths in the tests are character counts.
constexpr int kChar = 6;
// Stands in for real font measuring, so expected line breaks can be worked out by counting
// characters.
int Measure(std::u16string_view text) { return static_cast<int>(text.size()) * kChar; }

// Joins a line's segments and puts emoticons in brackets, so a test can tell a picture slot from
// the same characters left as plain text.
std::u16string LineText(const ChatLine& line) {
  std::u16string out;
  for (const ChatSegment& s : line.segments)
    out += s.emoticon ? u"[" + std::u16string(s.text.view()) + u"]" : std::u16string(s.text.view());
  return out;
}

std::vector<std::u16string> Texts(const ChatLayout& layout) {
  std::vector<std::u16string> out;
  for (const ChatLine& line : layout.Lines()) out.push_back(LineText(line));
  return out;
}

// Builds the runs of one chat message: an optional header run ending in ": ", then the text split
// into text and emoticon runs by MessageRuns. A null header leaves that run out; empty keys is the
// default for tests without emoticons.
std::vector<ChatTextRun> Message(const char16_t* header, const char16_t* text, const char16_t* keys = u"") {
  std::vector<ChatTextRun> runs;
  if (header) runs.push_back({-1, CHAT_SEGMENT_PEER_HEADER, CString(header) + u": "});
  for (auto& r : ChatLayout::MessageRuns(text, keys, CHAT_MESSAGE_TEXT)) runs.push_back(r);
  return runs;
}

// Checks the rules that hold for any layout, whatever its text: line indexes run from 0 without
// gaps, message numbers stay in order and below the message count, and each line's width is the
// sum of its segments and fits the view.
void ExpectConsistent(const ChatLayout& layout) {
  int index = 0;
  int number = 0;
  for (const ChatLine& line : layout.Lines()) {
    EXPECT_EQ(index++, line.index);
    EXPECT_GE(line.messageNumber, number) << "message numbers never go down";
    number = line.messageNumber;
    EXPECT_LT(line.messageNumber, layout.MessageCount());
    int sum = 0;
    for (const ChatSegment& s : line.segments) sum += s.width;
    EXPECT_EQ(sum, line.width);
    EXPECT_LE(line.width, layout.GetTextWidth()) << "no line is wider than the view";
  }
}

// ---- Wrapping ----------------------------------------------------------------------------------

TEST(ChatLayout, MessagesWrapAtTheTextWidthLikeTheEditControl) {
  struct Case {
    const char* name;
    int widthChars;
    const char16_t* header;
    const char16_t* text;
    std::vector<std::u16string> lines;
  };
  // The header uses up room on the first line. At 12 characters "bob: aa bb" takes 10 and " cc"
  // would make 13, so cc moves down. At 6, "al: " leaves room for 2, so the 13-letter word starts
  // on a fresh line and is cut 6, 6, 1. The space at a wrap between words is not kept, but the
  // header's own trailing space is.
  const std::vector<Case> cases = {
      {"fits on the header's line", 20, u"bob", u"hi there", {u"bob: hi there"}},
      {"a word that does not fit the rest of the line moves down",
       12,
       u"bob",
       u"hi wonderful",
       {u"bob: hi", u"wonderful"}},
      {"text starting mid-line breaks where the line's room ends",
       12,
       u"bob",
       u"aa bb cc dd ee ff",
       {u"bob: aa bb", u"cc dd ee ff"}},
      {"a word longer than a line is cut where the line is full",
       6,
       u"al",
       u"abcdefghijklm",
       {u"al: ", u"abcdef", u"ghijkl", u"m"}},
      {"line breaks in the text start new lines", 20, u"bob", u"one\ntwo", {u"bob: one", u"two"}},
      {"an empty line between two", 20, u"bob", u"one\n\ntwo", {u"bob: one", u"", u"two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatLayout layout(Measure);
    layout.SetTextWidth(c.widthChars * kChar);
    layout.AddMessage(Message(c.header, c.text));
    EXPECT_EQ(c.lines, Texts(layout));
    ExpectConsistent(layout);
  }
}

TEST(ChatLayout, FullLinesBreakExactlyWhereTheEditControlBreaks) {
  const std::u16string text = u"the quick brown fox jumps over the lazy dog and a supercalifragilistic word";
  // The 20-letter word is longer than the first three widths and has to be cut there, while at 23
  // it fits whole, so both kinds of break are compared.
  for (int width : {7, 10, 16, 23}) {
    ChatLayout layout(Measure);
    layout.SetTextWidth(width * kChar);
    // A single run without a header starts at the left edge, so its breaks can be compared
    // directly with BreakLines over the same string.
    std::vector<ChatTextRun> runs = {{0, CHAT_SEGMENT_OWN_LINE_TEXT, CString(text)}};
    layout.AddMessage(runs);
    const auto spans = gdi::BreakLines(text, width * kChar, gdi::LongWords::Break, Measure);
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(spans.size(), layout.Lines().size()) << width;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(text.substr(spans[i].start, spans[i].visible), LineText(layout.Lines()[i])) << width;
      EXPECT_EQ(RGB(147, 73, 0), layout.Lines()[i].segments.at(0).color);
    }
  }
}

TEST(ChatLayout, EmoticonsTakeSixteenPixelSlotsAndStartALineWhenTheRoomIsShort) {
  ChatLayout layout(Measure);
  layout.SetTextWidth(60);  // ten characters
  // "al: " is 24 px; "abcde" 30 px leaves 6 px: the picture goes down.
  layout.AddMessage(Message(u"al", u"abcde:)x:)", u":)"));
  ASSERT_EQ(2u, layout.Lines().size());
  EXPECT_EQ(u"al: abcde", LineText(layout.Lines()[0]));
  // The second line holds 16 + 6 + 16 = 38 of the 60 pixels, so both pictures and the x stay
  // together.
  EXPECT_EQ(u"[:)]x[:)]", LineText(layout.Lines()[1]));
  const ChatSegment& slot = layout.Lines()[1].segments[0];
  EXPECT_TRUE(slot.emoticon);
  // The slot has the picture's width, not that of its code, which would measure 2 * 6 = 12.
  EXPECT_EQ(16, slot.width);
  EXPECT_EQ(RGB(0, 0, 0), slot.color);
  ExpectConsistent(layout);
}

TEST(ChatLayout, OverlappingEmoticonCodesKeepEveryCharacterOnce) {
  ChatLayout layout(Measure);
  layout.SetTextWidth(240);
  // Both codes match at the start of ":))". The longer one has to win although it is listed
  // second; taking the short one would leave a stray bracket, and taking both would repeat
  // characters.
  layout.AddMessage(Message(u"al", u"hi :)) there :)", u":) :))"));
  EXPECT_EQ(std::vector<std::u16string>{u"al: hi [:))] there [:)]"}, Texts(layout));
}

TEST(ChatLayout, HeadersAreColouredByKindAndAMessageWithoutHeaderContinuesTheLine) {
  ChatLayout layout(Measure);
  layout.SetTextWidth(240);
  struct Row {
    int kind;
    COLORREF color;
  };
  const Row rows[] = {{CHAT_SEGMENT_ERROR_HEADER, RGB(255, 0, 0)},  {CHAT_SEGMENT_OWN_HEADER, RGB(0, 128, 0)},
                      {CHAT_SEGMENT_PEER_HEADER, RGB(64, 64, 255)}, {CHAT_SEGMENT_STATUS_INFO, RGB(255, 0, 0)},
                      {CHAT_SEGMENT_INCOMING_INFO, RGB(255, 0, 0)}, {CHAT_SEGMENT_NOTICE_HEADER, RGB(255, 0, 0)}};
  // Each message brings its own header run, which starts a new line, so line i belongs to rows[i]
  // with the header as segment 0 and the text as segment 1.
  for (const Row& row : rows) layout.AddMessage({{-1, row.kind, u"h: "}, {0, CHAT_SEGMENT_TEXT, u"t"}});
  ASSERT_EQ(6u, layout.Lines().size());
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].color, layout.Lines()[i].segments[0].color) << i;
    EXPECT_EQ(RGB(0, 0, 0), layout.Lines()[i].segments[1].color);
  }
  // A scrapbook item has no header: its text goes on the last line.
  layout.AddMessage(ChatLayout::MessageRuns(u" more", u"", CHAT_MESSAGE_SCRAPBOOK));
  // The count stays at 6 because the new text was joined to the last line instead of opening a
  // seventh.
  EXPECT_EQ(6u, layout.Lines().size());
  EXPECT_EQ(u"h: t more", LineText(layout.Lines()[5]));
}

TEST(ChatLayout, AHeaderlessFirstMessageIsShownNotDropped) {
  ChatLayout layout(Measure);
  layout.SetTextWidth(240);
  // There is no earlier line for the text to continue here, so the layout has to open one itself.
  layout.AddMessage(ChatLayout::MessageRuns(u"item", u"", CHAT_MESSAGE_SCRAPBOOK));
  EXPECT_EQ(std::vector<std::u16string>{u"item"}, Texts(layout));
}

// ---- The message limit --------------------------------------------------------------------------

TEST(ChatLayout, TheHundredAndFirstMessageDropsTheOldestThirty) {
  ChatLayout layout(Measure);
  layout.SetTextWidth(60);
  for (int i = 0; i < 100; ++i) {
    // At ten characters per line each of these messages takes exactly two lines: "b: m30 two"
    // fills all 60 pixels and "lines" goes below. That makes the line totals easy to predict.
    const std::u16string text = u"m" + std::u16string(CString::FromUtf8(std::to_string(i)).view()) + u" two lines";
    layout.AddMessage(Message(u"b", text.c_str()));
  }
  EXPECT_EQ(100, layout.MessageCount());
  EXPECT_EQ(200, layout.TotalLines());
  layout.AddMessage(Message(u"b", u"new"));
  // 100 messages less the oldest 30, plus the new one, leave 71. The 70 kept ones have two lines
  // each and "b: new" has one, which gives 141 lines.
  EXPECT_EQ(71, layout.MessageCount());
  EXPECT_EQ(70 * 2 + 1, layout.TotalLines());
  EXPECT_EQ(u"b: m30 two", LineText(layout.Lines()[0])) << "message 30 is the oldest kept, whole";
  EXPECT_EQ(u"lines", LineText(layout.Lines()[1]));
  // Numbers are counted again from 0 after the drop, so what was message 30 is now 0 and the
  // newest is 70.
  EXPECT_EQ(0, layout.Lines()[0].messageNumber);
  EXPECT_EQ(70, layout.Lines().back().messageNumber);
  EXPECT_EQ(u"b: new", LineText(layout.Lines().back()));
  ExpectConsistent(layout);
}

// ---- Width changes --------------------------------------------------------------------------------

TEST(ChatLayout, NarrowingLaysEveryLineOutAgainSoAllFit) {
  ChatLayout layout(Measure);
  layout.SetTextWidth(40 * kChar);
  layout.AddMessage(Message(u"alice", u"http://example.com/a/very/long/address and the rest of the words"));
  layout.AddMessage(Message(u"bob", u"ok :)", u":)"));
  std::u16string before;
  for (const auto& t : Texts(layout)) before += t;

  EXPECT_TRUE(layout.Rewrap(15 * kChar));
  ExpectConsistent(layout);
  EXPECT_EQ(15 * kChar, layout.GetLaidOutWidth());
  std::u16string after;
  for (const auto& t : Texts(layout)) after += t;
  // A space at a wrap point is not part of either line, so the two layouts can differ in spaces
  // alone. Removing them all leaves just the characters that must survive.
  auto strip = [](std::u16string s) {
    std::erase(s, u' ');
    return s;
  };
  EXPECT_EQ(strip(before), strip(after)) << "nothing lost, nothing doubled";
  // The 38-character address needs at least three lines of 15 by itself, and bob's message starts
  // another, so the total must be above 3.
  EXPECT_GT(layout.TotalLines(), 3);

  // Wider again: the lines stay as they are.
  const auto narrow = Texts(layout);
  // False means no line was changed. The laid-out width still moves to the new value, as the check
  // after it shows.
  EXPECT_FALSE(layout.Rewrap(40 * kChar));
  EXPECT_EQ(narrow, Texts(layout));
  EXPECT_EQ(40 * kChar, layout.GetLaidOutWidth());
  // Narrower than before, but every line still fits: nothing moves.
  EXPECT_FALSE(layout.Rewrap(15 * kChar));
  EXPECT_EQ(narrow, Texts(layout));
}

}  // namespace
