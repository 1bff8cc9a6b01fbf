// The page flow: where each kind of element starts, how text continues on
// a line, wraps and flows beside a picture, the widths of fields, the
// centring of "<center>" content, the first focus, and the flow again
// after a rotation.

#include <functional>
#include <string>

#include "core/screen.h"
#include "gdi/font_engine.h"
#include "pages/layout/layout_fixture.h"
#include "ui/check_box.h"
#include "ui/input_box.h"
#include "ui/text_label.h"

namespace layout_test {
namespace {

constexpr int kW = 240;
constexpr int kF = kW * 9 / 10;

struct Case {
  const char* name;
  std::string page;
  std::function<void(const PageLayout&)> check;
};

TEST_F(LayoutTest, ElementsFlowByTheirKind) {
  const std::string img30x40 = "<img src=\"http://pages.test/a.gif\" width=\"30\" height=\"40\">";
  const Case cases[] = {
      {"a page starting with text", "Hello\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 1);
         EXPECT_EQ(l.At(0).left, 5);
         EXPECT_EQ(l.At(0).top, 20);
       }},
      {"a page starting with a link", "<a href=\"x.html\">Go</a>\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 1);
         EXPECT_EQ(l.At(0).kind, FORM_LINK);
         EXPECT_EQ(l.At(0).left, 2);
         EXPECT_EQ(l.At(0).top, 20);
       }},
      {"two runs continue one line", "One <b>Two</b>\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 2);
         EXPECT_EQ(l.At(1).left, l.At(0).right + 1);
         EXPECT_EQ(l.At(1).top, l.At(0).top);
       }},
      {"a line break beside a picture", img30x40 + "Alpha<br>Beta\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 3);
         EXPECT_EQ(l.At(1).left, 35);
         EXPECT_EQ(l.At(1).top, l.At(0).top);
         EXPECT_EQ(l.At(2).left, 35);
         EXPECT_EQ(l.At(2).top, l.At(1).bottom + 3);
       }},
      {"a paragraph end below the picture", img30x40 + "Alpha</p>Beta\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 3);
         EXPECT_EQ(l.At(2).left, 5);
         EXPECT_EQ(l.At(2).top, std::max(l.At(0).bottom, l.At(1).bottom) + 3);
       }},
      {"a link on the picture's line, then text beside it", img30x40 + "<a href=\"x\">L</a>Text\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 3);
         EXPECT_EQ(l.At(1).kind, FORM_LINK);
         EXPECT_EQ(l.At(1).left, 35);
         EXPECT_EQ(l.At(1).top, l.At(0).top);
         EXPECT_EQ(l.At(2).left, 35);
         EXPECT_EQ(l.At(2).top, l.At(1).bottom + 3);
       }},
      {"text after text beside a picture continues it", img30x40 + "One <b>Two</b>\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 3);
         EXPECT_EQ(l.At(1).left, 35);
         EXPECT_EQ(l.At(2).left, l.At(1).right + 1) << "the second run must not cover the first";
       }},
      {"a short text that would wrap starts the next line",
       "<img src=\"http://pages.test/a.gif\" width=\"200\" height=\"10\">Two words\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 2);
         EXPECT_EQ(l.At(1).left, 5);
         EXPECT_EQ(l.At(1).top, 20 + 10 + 3);
       }},
      {"selects by their size code",
       "<select name=\"a\"><option>A</option></select><select name=\"b\" size=\"10\"><option>B</option></select>"
       "<select name=\"c\" size=\"3\"><option>C</option></select>\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 3);
         EXPECT_EQ(l.At(0).right - l.At(0).left, kW / 2);
         // Screen wide, but never into the scroll arrows' column at the right edge.
         EXPECT_EQ(l.At(1).right, kW - 14);
         EXPECT_EQ(l.At(2).right, kF);
         EXPECT_EQ(l.At(0).bottom - l.At(0).top, 24);
       }},
      {"a text area without rows", "<textarea name=\"t\"></textarea>\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 1);
         EXPECT_EQ(l.At(0).kind, FORM_EDIT);
         EXPECT_EQ(l.At(0).bottom, l.At(0).top);
         EXPECT_EQ(l.At(0).right, kF);
       }},
      {"a text area's rows are bounded", "<textarea rows=\"2147483647\"></textarea><textarea rows=\"-3\"></textarea>\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 2);
         EXPECT_EQ(l.At(0).bottom - l.At(0).top, PageLayout::kMaxTextAreaRows * PageLayout::kRowHeight);
         EXPECT_EQ(l.At(1).bottom, l.At(1).top);
       }},
      // A page's numbers never overflow the flow's sums: each is held to the
      // screen (the sums overflowed before).
      {"a picture wider and taller than any screen", "<img width=88888888888d>>Text<br><img height=\"2147483647\">\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 3);
         EXPECT_EQ(l.At(0).left, 0);
         EXPECT_EQ(l.At(0).right, kW);
         EXPECT_LE(l.At(1).right, kW);  // the text moved below it
         EXPECT_EQ(l.At(2).bottom - l.At(2).top, core::GetScreenSize().cy);
       }},
      {"pictures spaced by the smallest int", "<img hspace=\"-2147483648\">\n<img hspace=\"-2147483648\">\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 2);
         EXPECT_EQ(l.At(0).left, 0);
         EXPECT_EQ(l.At(1).left, l.At(0).right + 1);
       }},
      {"buttons and check boxes", "<input type=\"checkbox\" name=\"c\">Tick<input type=\"submit\" value=\"Go\">\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 2);
         EXPECT_EQ(l.At(0).kind, FORM_CHECKBOX);
         EXPECT_EQ(l.At(0).left, 6);
         EXPECT_EQ(l.At(0).right, kF);
         EXPECT_EQ(l.At(0).bottom - l.At(0).top, 18);
         EXPECT_EQ(l.At(1).kind, FORM_BUTTON);
         EXPECT_EQ(l.At(1).right - l.At(1).left, 88);
         EXPECT_EQ(l.At(1).top, l.At(0).bottom + 3);  // the check box's gap
       }},
      {"a select without options is still built", "<select name=\"e\"></select>Next\n",
       [](const PageLayout& l) {
         ASSERT_EQ(l.Count(), 2);
         auto* box = l.ControlAt<CInputBox>(0);
         ASSERT_NE(box, nullptr);
         EXPECT_EQ(box->GetText(), CString());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Lay(c.page));
  }
}

// Text, links and special links that come when their line has no room left
// (after a picture as wide as the screen, a picture far out by its spacing,
// many pictures on one line, or text that filled its line) start the next
// line and are measured there, whole: no line of one character, no window
// of no width. A word wider than the whole line is still broken, there.
TEST_F(LayoutTest, TextWithNoRoomLeftOnItsLineStartsTheNextLineWhole) {
  const std::string wide = "<img src=\"http://pages.test/w.gif\" width=\"240\" height=\"30\">";
  const std::string spaced = "<img src=\"http://pages.test/s.gif\" width=\"10\" height=\"30\" hspace=\"235\">";
  std::string many;
  for (int i = 0; i < 30; ++i) many += "<img src=\"http://pages.test/m.gif\" width=\"20\" height=\"30\">";
  const std::string full_line = "A text that fills the whole of its first line and goes on";
  const std::string long_word(60, 'w');
  struct Row {
    const char* name;
    std::string page;
    std::int32_t kind;    // of the last element, the one that must start the next line
    std::string text;     // its text
    bool broken = false;  // a word wider than the line: broken over several lines
  };
  const Row rows[] = {
      {"text after a picture as wide as the screen", wide + "Hello there\n", FORM_LABEL, "Hello there"},
      {"a link after a picture as wide as the screen", wide + "<a href=\"x.html\">Mira's profile</a>\n", FORM_LINK,
       "Mira's profile"},
      {"a special link after a picture as wide as the screen", wide + "<tag id=\"42\" type=\"2\">Choose Mira</tag>\n",
       FORM_ACTION_LINK, "Choose Mira"},
      {"text after a picture far out by its spacing", spaced + "Hello there\n", FORM_LABEL, "Hello there"},
      {"a special link after a picture far out by its spacing", spaced + "<tag id=\"1\" type=\"2\">Choose</tag>\n",
       FORM_ACTION_LINK, "Choose"},
      {"text after many pictures on one line", many + "Hello there\n", FORM_LABEL, "Hello there"},
      {"a special link after many pictures on one line", many + "<tag id=\"1\" type=\"2\">Choose</tag>\n",
       FORM_ACTION_LINK, "Choose"},
      {"text after text that filled its line", full_line + "<b>and more</b>\n", FORM_LABEL, "and more"},
      {"a special link after text that filled its line", full_line + "<tag id=\"1\" type=\"2\">Choose</tag>\n",
       FORM_ACTION_LINK, "Choose"},
      {"a word wider than the line after a wide picture", wide + long_word + "\n", FORM_LABEL, long_word, true},
      {"a special link wider than the line after a wide picture",
       wide + "<tag id=\"1\" type=\"2\">" + long_word + "</tag>\n", FORM_ACTION_LINK, long_word, true},
  };
  const int full = kW * 57 / 60;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PageLayout& l = Lay(row.page);
    ASSERT_GE(l.Count(), 2);
    const int last = l.Count() - 1;
    const FormItem& it = l.At(last);
    const FormItem& before = l.At(last - 1);
    ASSERT_EQ(it.kind, row.kind);
    auto* label = l.ControlAt<CTextLabel>(last);
    ASSERT_NE(label, nullptr);
    EXPECT_LE(it.left, 5) << "at the start of the next line";
    EXPECT_GE(it.top, before.bottom) << "below the line that had no room";
    EXPECT_GT(it.right, it.left) << "a window with a width";
    EXPECT_LE(it.right, kW);
    CString joined;
    for (int i = 0; i < label->GetLineCount(); ++i) joined += label->GetLine(i);
    EXPECT_EQ(joined, CString::FromUtf8(row.text)) << "every character shown";
    if (row.broken) {
      EXPECT_GT(label->GetLineCount(), 1);
      EXPECT_LT(label->GetLineCount(), static_cast<int>(row.text.size()) / 4) << "broken at the line's width";
      EXPECT_EQ(it.right, it.left + full);
    } else {
      EXPECT_EQ(label->GetLineCount(), 1) << "whole on one line";
    }
  }
}

// A long text that comes where its line has a narrow room left (one that
// holds its first character but not the text, or its first character
// measures nothing) wraps there and so starts the next line. Telling that
// costs the first line's measuring only: laying out such a page looks up
// no more glyphs than laying out the same text alone, where before the text
// was first broken into lines of a character or two and thrown away.
TEST_F(LayoutTest, ALongTextInANarrowRoomCostsWhatTheTextAloneCosts) {
  auto picture = [](int width) {
    return "<img src=\"http://pages.test/p.gif\" width=\"" + std::to_string(width) + "\" height=\"12\">";
  };
  std::string words;
  while (words.size() < 20000) words += "ab ";
  words += "end";
  struct Row {
    const char* name;
    std::string picture;  // leaves the narrow room
    std::string open, close;
    std::string first;  // the text's first character, UTF-8
    std::int32_t kind;
    int line_x;
  };
  const Row rows[] = {
      {"text in a room for a few characters", picture(203), "", "", "", FORM_LABEL, 5},
      {"text starting with a zero-width space", picture(220), "", "", "\xE2\x80\x8B", FORM_LABEL, 5},
      {"text starting with a byte order mark", picture(220), "", "", "\xEF\xBB\xBF", FORM_LABEL, 5},
      {"text starting with a combining accent", picture(220), "", "", "\xCC\x81", FORM_LABEL, 5},
      {"a link in a room narrower than a link may wrap in", picture(120), "<a href=\"x.html\">", "</a>", "", FORM_LINK,
       5},
      {"a special link in a room for a few characters", picture(203), "<tag id=\"1\" type=\"2\">", "</tag>", "",
       FORM_ACTION_LINK, 2},
  };
  auto lookups = [] {
    const gdi::GlyphCacheStats s = gdi::GetGlyphCacheStats();
    return static_cast<long long>(s.hits + s.misses);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = row.first + words;
    const std::string element = row.open + text + row.close + "\n";
    // The text alone, and the picture alone (and whatever else a page costs).
    long long before = lookups();
    const PageLayout& alone = Lay(element);
    const long long text_alone = lookups() - before;
    ASSERT_EQ(alone.Count(), 1);
    before = lookups();
    Lay(row.picture + "\n");
    const long long picture_alone = lookups() - before;

    before = lookups();
    const PageLayout& l = Lay(row.picture + element);
    const long long both = lookups() - before;
    ASSERT_EQ(l.Count(), 2);
    const FormItem& it = l.At(1);
    EXPECT_EQ(it.kind, row.kind);
    EXPECT_EQ(it.left, row.line_x) << "at the start of the next line";
    EXPECT_GE(it.top, l.At(0).bottom) << "below the picture";
    auto* label = l.ControlAt<CTextLabel>(1);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->GetLineCount(), 1);
    EXPECT_LT(label->GetLineCount(), static_cast<int>(text.size()) / 10) << "lines of the full width";
    // Asking whether the text wraps in the room measures a line's worth.
    EXPECT_LE(both, text_alone + picture_alone + 100) << "text alone " << text_alone;
  }
}

// A text area, a check box, or an input or select that ends at the form's
// edge, coming on a line already past that edge, starts the next line: it
// would otherwise end left of where it starts and never be seen. So it
// does after the page flows again for a turned screen.
TEST_F(LayoutTest, AFieldThatWouldStartPastTheFormsEdgeStartsTheNextLine) {
  const std::string picture =
      "<img src=\"http://pages.test/p.gif\" width=\"" + std::to_string(kF) + "\" height=\"30\">";
  struct Row {
    const char* name;
    std::string field;
    std::int32_t kind;
    int line_x;
  };
  const Row rows[] = {
      {"a text area", "<textarea name=\"t\">x</textarea>", FORM_EDIT, 4},
      {"a check box", "<input type=\"checkbox\" name=\"c\">Tick", FORM_CHECKBOX, 6},
      {"an input of another size", "<input type=\"text\" name=\"q\" size=\"3\">", FORM_EDIT, 4},
      {"a select of another size", "<select name=\"s\" size=\"3\"><option>A</option></select>", FORM_DROPDOWN, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PageLayout& l = Lay(picture + row.field + "\n");
    ASSERT_EQ(l.Count(), 2);
    auto check = [&](const char* when) {
      const FormItem& it = l.At(1);
      const int f = core::GetScreenSize().cx * 9 / 10;
      EXPECT_EQ(it.kind, row.kind) << when;
      EXPECT_EQ(it.left, row.line_x) << when;
      EXPECT_EQ(it.right, f) << when << ": to the form's edge";
      EXPECT_GE(it.top, l.At(0).bottom) << when << ": below the picture";
    };
    check("built");
    core::RotateScreen();
    l.Relayout();
    core::RotateScreen();
    l.Relayout();
    check("flowed again");
  }
}

TEST_F(LayoutTest, CentredWordsOnOneLineShiftTogetherUntilTheirSpanIsCentred) {
  const PageLayout& l = Lay("<center>Alpha <b>Beta</b></center>\n");
  ASSERT_EQ(l.Count(), 2);
  ASSERT_EQ(l.CentredRows().size(), 2u);
  const int span = l.At(1).right - l.At(0).left;
  EXPECT_EQ(l.At(0).left, (kW - span) / 2);
  EXPECT_EQ(l.At(1).left, l.At(0).right + 1) << "the two keep their distance";
}

TEST_F(LayoutTest, TheFirstFocusableElementTakesTheFocusLook) {
  {
    const PageLayout& l = Lay("Intro<br><a href=\"a\">First</a><a href=\"b\">Second</a>\n");
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.InitialFocus(), 1);
    EXPECT_TRUE(l.ControlAt<CTextLabel>(1)->IsPressed());
    EXPECT_FALSE(l.ControlAt<CTextLabel>(2)->IsPressed());
  }
  {
    // Nothing to focus: the last text or picture holds the focus, without the look.
    const PageLayout& l = Lay("Hello<br><img src=\"http://pages.test/a.gif\" width=\"10\" height=\"10\">\n");
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.InitialFocus(), 1);
    EXPECT_FALSE(l.ControlAt<CTextLabel>(0)->IsPressed());
  }
}

TEST_F(LayoutTest, FieldsCarryTheirPageItemIndex) {
  const PageLayout& l =
      Lay("Name<form action=\"go\"><input type=\"text\" name=\"n\"><input type=\"checkbox\" name=\"c\">Tick"
          "<select name=\"s\"><option>A</option></select><input type=\"submit\" name=\"b\" value=\"Go\"></form>\n");
  ASSERT_EQ(forms.size(), 1u);
  const std::vector<std::int32_t>& fields = forms[0].items;
  ASSERT_EQ(fields.size(), 4u);
  std::vector<int> ids;
  for (int i = 0; i < l.Count(); ++i) {
    if (auto* box = l.ControlAt<CInputBox>(i)) ids.push_back(box->GetElementId());
    if (auto* check = l.ControlAt<CCheckBox>(i)) ids.push_back(check->GetElementId());
  }
  EXPECT_EQ(ids, std::vector<int>(fields.begin(), fields.end()));
}

TEST_F(LayoutTest, ARotationFlowsThePageAgainKeepingWhatWasTyped) {
  PageLayout& l =
      Lay("<input type=\"text\" name=\"q\" size=\"10\">A longer text that wraps over more than one "
          "line of the portrait screen.\n");
  ASSERT_EQ(l.Count(), 2);
  auto* box = l.ControlAt<CInputBox>(0);
  box->SetText(u"typed", ALIGN_LEFT, 1);
  const int portrait_lines = l.ControlAt<CTextLabel>(1)->GetLineCount();
  core::RotateScreen();
  l.Relayout();
  const int w = core::GetScreenSize().cx;
  EXPECT_EQ(l.At(0).right, w - 14);  // the full-width field, left of the scroll arrows
  EXPECT_LE(l.At(1).right, w);
  EXPECT_LT(l.ControlAt<CTextLabel>(1)->GetLineCount(), portrait_lines);
  EXPECT_EQ(box->GetText(), CString(u"typed"));
  core::RotateScreen();
}

// A page of more elements than the layout takes: the rest is dropped for a
// last line that says so, and the cut page flows again after a rotation.
TEST_F(LayoutTest, APageOfMoreElementsThanTheBoundEndsInALineSayingItWasCut) {
  constexpr int kMax = PageLayout::kMaxElements;
  struct Bound {
    int elements;
    bool cut;
  };
  // Text elements before the form's button: the button is the last that fits, or the first cut.
  for (const Bound b : {Bound{kMax - 1, false}, Bound{kMax, true}, Bound{kMax + 500, true}}) {
    std::string page;
    for (int i = 0; i < b.elements; ++i) page += "a<br>\n";
    page += "<form><input type=\"submit\" name=\"go\" value=\"Go\"></form>\n";
    PageLayout& l = Lay(page);
    const int last = l.Count() - 1;
    ASSERT_EQ(l.WasCut(), b.cut) << b.elements;
    if (!b.cut) {
      EXPECT_EQ(l.Count(), kMax) << "all the text and the button";
      EXPECT_EQ(l.At(last).kind, FORM_BUTTON);
      continue;
    }
    ASSERT_EQ(l.Count(), kMax + 1) << b.elements;
    auto* notice = l.ControlAt<CTextLabel>(last);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetText(), CString(PageLayout::kPageCutText));
    EXPECT_EQ(l.At(last).left, 5);
    EXPECT_GT(l.At(last).top, l.At(last - 1).top);
    EXPECT_EQ(l.InitialFocus(), last) << "no focusable element was laid out";
    core::RotateScreen();
    l.Relayout();
    EXPECT_EQ(l.Count(), kMax + 1);
    EXPECT_EQ(l.At(last).left, 5);
    core::RotateScreen();
  }
}

// Only the elements seen in the view have shown windows: none of no size,
// none beside the view, and no more than the bound however small they are.
TEST_F(LayoutTest, OnlyElementsSeenInTheViewHaveShownWindows) {
  std::string page = "<img src=\"e.gif\" width=\"0\" height=\"10\"><br>\n";               // no width
  for (int i = 0; i < 60; ++i) page += "<img src=\"w.gif\" width=\"10\" height=\"10\">";  // past the right edge
  page += "<br>\n";
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; i < 110; ++i) page += "<img src=\"p.gif\" width=\"1\" height=\"1\">";
    page += "<br>\n";
  }
  page += "<a href=\"x.html\">link</a>\n";
  PageLayout& l = Lay(page);
  CRect client;
  parent.GetClientRect(&client);
  auto check = [&](const char* when) {
    int shown = 0;
    for (int i = 0; i < l.Count(); ++i) {
      const FormItem& it = l.At(i);
      const bool visible = (it.control->GetStyle() & WS_VISIBLE) != 0;
      if (!visible) continue;
      ++shown;
      if (i == l.InitialFocus()) continue;
      EXPECT_GT(it.right, it.left) << when << ", element " << i;
      EXPECT_LT(it.left, client.right) << when << ", element " << i;
      EXPECT_LT(it.top, client.bottom) << when << ", element " << i;
    }
    EXPECT_EQ(shown, PageLayout::kMaxShownElements + 1) << when << ": the bound and the focused link";
    // The first seen in page order are the ones shown.
    const int first_small = 1 + 60;
    EXPECT_TRUE(l.At(first_small).control->GetStyle() & WS_VISIBLE) << when;
  };
  check("built");
  l.ShowInView(client.top, client.bottom, l.InitialFocus());
  check("shown in view");
}

}  // namespace
}  // namespace layout_test
