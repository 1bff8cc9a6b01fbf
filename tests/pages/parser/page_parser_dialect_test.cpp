// The page dialect, one row per rule: a page snippet and the items and forms
// it must give. Every row is also fed cut at every byte position: a cut page
// must never crash, and its last line counts as if a line feed ended it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_parser_support.h"

namespace {

// Builds the line that a text item must be described with. The defaults are plain black text, so a
// row names only what differs: Text("x", "bold") gives text "x" style=bold centred=0
// colour=rgb(0,0,0). Whole strings are compared, so a change to the wording in DescribePageItem
// has to be made here too.
std::string Text(const std::string& text, const std::string& style = "normal", int centred = 0,
                 const std::string& colour = "rgb(0,0,0)") {
  // The text goes in without escaping. The check box and select rows that expect quotes inside a
  // label or option write the backslash before each quote themselves.
  return "text \"" + text + "\" style=" + style + " centred=" + std::to_string(centred) + " colour=" + colour;
}

std::string Link(const std::string& text, const std::string& target, const std::string& style = "normal",
                 int centred = 0) {
  return "link \"" + text + "\" -> \"" + target + "\" style=" + style + " centred=" + std::to_string(centred);
}

// The folder part of kTestPageUrl, which ParsePage uses by default. The two must change together,
// along with the form rows that write the address out in full. An href or action that is present
// but empty resolves to exactly this value, while a form without an action keeps an empty one.
constexpr const char* kBase = "http://h/a/b/";

std::string Base(const std::string& rest) { return kBase + rest; }

// Rows fill this by position. The two string lists stand side by side, so swapping them still
// compiles and shows up only as a failing row.
struct DialectCase {
  // Becomes part of the test's name, so gtest needs it to be unique in the table and made only of
  // ASCII letters, digits and underscores.
  const char* name;
  // Bytes, not characters: \xC3\xA9 is one UTF-8 letter. A hex escape takes in every hex digit
  // after it, so a letter from a to f directly behind one would change the byte; the blank or \n
  // that follows in the table ends it.
  std::string page;
  // In the order the parser adds them, which is not always the order of the tags. A check box
  // takes its place at its own tag and gets its label later, so a break between the two comes
  // after it. A text area is added at its end tag, so bold text inside it comes first.
  std::vector<std::string> items;
  // The numbers in items=[...] index the item list above and count breaks too. In
  // FormWithHiddenFieldAndButton the hidden input gives only "/p" at 0, the text input is 1, its
  // "/p" 2 and the button 3, hence items=[1,3]. An empty list is checked as well: the page must
  // give no form.
  std::vector<std::string> forms;
};

// The table is a function-local static, built on the first call, so it does not depend on the
// order in which globals are initialised.
const std::vector<DialectCase>& Cases() {
  // Each row is name, page, items, forms. Colour numbers are read as decimal with red in the
  // lowest byte: #255 gives rgb(255,0,0), and 0x65280, which is 255 * 256 once the 0x is skipped,
  // gives rgb(0,255,0). #ff0000 stops at its first letter with 0, which is black.
  static const std::vector<DialectCase> cases = {
      // Lines and tokens.
      {"EmptyPage", "", {}, {}},
      {"TextJoinsLinesWithOneBlank", "Hello\n   \n\t world  \n", {Text("Hello world")}, {}},
      {"CarriageReturnsDropped", "a\r\nb\r\n", {Text("a b")}, {}},
      // The last line is content, line feed or not.
      {"LastLineWithoutLineFeedIsRead", "Hello\nworld", {Text("Hello world")}, {}},
      {"OneLineWithoutLineFeed", "<b>x</b> y", {Text("x", "bold"), Text("y")}, {}},
      {"LastLineWithoutLineFeedAfterTags",
       "<a href=\"p.html\">Home</a>\n<br>Bye",
       {Link("Home", Base("p.html")), "br", Text("Bye")},
       {}},
      {"EofLineEndsThePage", "a\n<EOF>\nb\n", {Text("a")}, {}},
      {"TagSpansLines", "<a\nhref=\"x.html\">Go</a>\n", {Link("Go", Base("x.html"))}, {}},
      // A tag continued on the next line ends at its '>' even when that line
      // holds text and further tags after it.
      {"ContinuedTagEndsAtItsOwnBracket",
       "<a href=\"x.html\"\ntitle=y>text<b>bold\n",
       {Link("text", Base("x.html")), Link("bold", Base("x.html"), "bold")},
       {}},
      {"ContinuedTagRunsOverInnerBracket", "<a\nhref=\"<x.html\">Go\n", {Link("Go", Base("x.html"))}, {}},
      // ... but a tag that starts before that '>' is a tag of its own: the
      // open one ends unfinished and swallows nothing.
      {"ContinuedTagEndsAtTheNextTag",
       "<a href=\"x.html\"\n<b>bold</b></a>after\n",
       {Link("bold", Base("x.html"), "bold"), Text("after")},
       {}},
      {"ContinuedQuoteKeepsItsBrackets", "<a title=\"a\nb<c\" href=\"x.html\">Go\n", {Link("Go", Base("x.html"))}, {}},
      {"TagOpenAtTheEndIsDropped", "a\n<b\n", {Text("a")}, {}},
      {"StrayClosingBracketEndsText", "a > b\n", {Text("a >"), Text("b")}, {}},
      {"TagBeforeStrayClosingBracket", "a > b <i>c\n", {Text("a > b"), Text("c", "italic")}, {}},
      {"Utf8IsDecoded", "caf\xC3\xA9 \xE2\x82\xAC\n", {Text("caf\xC3\xA9 \xE2\x82\xAC")}, {}},
      {"StrayHighBytesAreLatin1", "caf\xE9\n", {Text("caf\xC3\xA9")}, {}},
      // Document structure tags give nothing.
      {"StructureIgnored", "<html>\n<head>\n</head>\n<body>\n</body>\n</html>\n", {}, {}},
      // The title, with its entities left undecoded.
      {"Title", "<title>My Page</title>\n", {"title \"My Page\""}, {}},
      {"TitleKeepsEntities", "<title>\nA &amp; B\n</title>\n", {"title \"A &amp; B\""}, {}},
      {"EmptyTitle", "<title></title>\n", {"title \"\""}, {}},
      // A lone '<' is no tag, but capture still takes it.
      {"LoneLessThanIsCaptured", "<title>\n<\n</title>\n", {"title \"<\""}, {}},
      // Styles replace each other; they do not nest.
      {"BoldThenNormal", "<b>Hello</b> world\n", {Text("Hello", "bold"), Text("world")}, {}},
      {"UpperCaseTagsDropped", "<i>x</i><B>Hello</B> world\n", {Text("x", "italic"), Text("Hello"), Text("world")}, {}},
      {"StylesDoNotNest", "<strong>a<u>b</u>c</strong>\n", {Text("a", "bold"), Text("b", "underline"), Text("c")}, {}},
      {"BigEmSmall", "<big>a<em>b<small>c\n", {Text("a", "big"), Text("b", "bold"), Text("c")}, {}},
      // Centring.
      {"Centre", "<center>Hi</center>There\n", {Text("Hi", "normal", 1), Text("There")}, {}},
      // Line and paragraph breaks.
      {"Breaks", "a<br>b</p>c\n", {Text("a"), "br", Text("b"), "/p", Text("c")}, {}},
      {"SelfClosingAndUpperCaseBreaksAreNotBreaks",
       "a<br/>b<BR>c<br />d\n",
       {Text("a"), Text("b"), Text("c"), Text("d")},
       {}},
      // A paragraph's colour, until the next break or paragraph tag.
      {"ParagraphColourNamed",
       "<p style=\"color:red\">Alert</p>after\n",
       {Text("Alert", "normal", 0, "rgb(255,0,0)"), "/p", Text("after")},
       {}},
      {"ParagraphColourIgnoresCaseOfStyle",
       "<p STYLE=\"Color:GREY\">x\n",
       {Text("x", "normal", 0, "rgb(80,80,80)")},
       {}},
      {"ParagraphColourMagentaIsDarkRed",
       "<p style=\"color:magenta\">x\n",
       {Text("x", "normal", 0, "rgb(80,0,0)")},
       {}},
      {"ParagraphColourDecimal",
       "<p style=\"color:#255\">a<p style=\"color:0x65280\">b\n",
       {Text("a", "normal", 0, "rgb(255,0,0)"), Text("b", "normal", 0, "rgb(0,255,0)")},
       {}},
      {"ParagraphColourHexDigitsStopAtFirstLetter", "<p style=\"color:#ff0000\">x\n", {Text("x")}, {}},
      {"LineBreakResetsColour",
       "<p style=\"color:blue\">a<br>b\n",
       {Text("a", "normal", 0, "rgb(0,0,255)"), "br", Text("b")},
       {}},
      {"OtherPTagsResetColour",
       "<p style=\"color:blue\">a<pre>b\n",
       {Text("a", "normal", 0, "rgb(0,0,255)"), Text("b")},
       {}},
      // Anchors and addresses.
      {"Anchor", "<a href=\"page.html\">Go</a> on\n", {Link("Go", Base("page.html")), Text("on")}, {}},
      {"AnchorWithBoldPart",
       "<a href=\"x.html\">one<b>two</b></a>\n",
       {Link("one", Base("x.html")), Link("two", Base("x.html"), "bold")},
       {}},
      {"UnquotedValueLosesFirstAndLastCharacter", "<a href=page.html>P</a>\n", {Link("P", Base("age.htm"))}, {}},
      {"AnchorWithoutHrefKeepsEarlierTarget",
       "<a href=\"x.html\">A</a><a name=\"n\">B</a>\n",
       {Link("A", Base("x.html")), Link("B", Base("x.html"))},
       {}},
      {"AnchorWithoutHrefFirstHasEmptyTarget", "<a name=\"n\">B</a>\n", {Link("B", "")}, {}},
      {"AbbrOpensAnAnchor",
       "<abbr title=\"t\">T</abbr> rest</a> after\n",
       {Link("T", ""), Link("rest", ""), Text("after")},
       {}},
      {"AbsoluteHttpUnchanged", "<a href=\"http://x/y\">A</a>\n", {Link("A", "http://x/y")}, {}},
      {"RootedPathStaysInPageFolder",
       "<a href=\"/c.html\">A</a><a href=\"d.html\">B</a>\n",
       {Link("A", Base("c.html")), Link("B", Base("d.html"))},
       {}},
      {"OtherSchemesAreJoined",
       "<a href=\"https://x/\">A</a><a href=\"HTTP://x/\">B</a>\n",
       {Link("A", Base("https://x/")), Link("B", Base("HTTP://x/"))},
       {}},
      {"BlankAfterEqualsRemovedOnce", "<a href= \"x.html\">A</a>\n", {Link("A", Base("x.html"))}, {}},
      {"TwoBlanksAfterEqualsLeaveAnEmptyValue", "<a href=  \"x.html\">A</a>\n", {Link("A", kBase)}, {}},
      {"UnclosedQuoteDropsTheRest", "<a title=\"t href=\"x.html\" name=\"q>A</a>\n", {Link("A", "")}, {}},
      {"TabIsNotASeparator", "<a\thref=\"x.html\">A</a>\n", {Link("A", "")}, {}},
      {"LastAttributeWins", "<a href=\"x.html\" href=\"y.html\">A</a>\n", {Link("A", Base("y.html"))}, {}},
      // Images: the source is never resolved.
      {"Image",
       "<img src=\"pic.jpg\" width=\"10\" height=\"20\" hspace=\"3\">\n",
       {"image \"pic.jpg\" 10x20 hspace=3 centred=0"},
       {}},
      {"ImageCentredNumbersStopAtNonDigit",
       "<center><img src=\"/p.gif\" width=\"12px\" height=\"x\">\n",
       {"image \"/p.gif\" 12x0 hspace=0 centred=1"},
       {}},
      // Entities in text runs only, in their order.
      {"Entities",
       "a &amp; b &lt; c &gt; d &copy; e&nbsp;f &quot; &amp;lt; &AMP;\n",
       {Text("a & b < c > d (c) e f &quot; < &AMP;")},
       {}},
      {"EntitiesInLinkText", "<a href=\"x\">&lt;Back</a>\n", {Link("<Back", Base("x"))}, {}},
      // Unknown tags and comments are dropped; the text between them stays.
      {"UnknownTagsDropped",
       "<script>var x;</script><!-- note --><table><td>cell\n",
       {Text("var x;"), Text("cell")},
       {}},
      // Check boxes.
      {"CheckBoxTakesNextTextAsLabel",
       "<input type=\"checkbox\" name=\"c\" checked>Remember me\n",
       {"checkbox name=\"c\" label=\"Remember me\" checked=1", "/p"},
       {}},
      {"CheckedWithValueIsNotTheFlag",
       "<input type=\"checkbox\" name=\"c\" checked=\"checked\">x\n",
       {"checkbox name=\"c\" label=\"x\" checked=0", "/p"},
       {}},
      {"SecondCheckBoxBecomesTheFirstsLabel",
       "<input type=\"checkbox\" name=\"a\"><input type=\"checkbox\" name=\"b\">\n",
       {"checkbox name=\"a\" label=\"<input type=\\\"checkbox\\\" name=\\\"b\\\">\" checked=0", "/p"},
       {}},
      {"CheckBoxLabelAfterLineBreak",
       "<input type=\"checkbox\" name=\"c\"><br>Remember\n",
       {"checkbox name=\"c\" label=\"Remember\" checked=0", "/p", "br"},
       {}},
      {"CheckBoxLabelAfterParagraphEnd",
       "<input type=\"checkbox\" name=\"c\"></p>Remember\n",
       {"checkbox name=\"c\" label=\"Remember\" checked=0", "/p", "/p"},
       {}},
      {"CheckBoxLabelAfterTitle",
       "<input type=\"checkbox\" name=\"c\"><title>T</title>Remember\n",
       {"checkbox name=\"c\" label=\"Remember\" checked=0", "/p", "title \"T\""},
       {}},
      {"CheckBoxLabelAfterTextAreaEnd",
       "<form><input type=\"checkbox\" name=\"c\"></textarea>Remember</form>\n",
       {"checkbox name=\"c\" label=\"Remember\" checked=0", "/p",
        "textarea name=\"\" rows=0 cols=0 text=\"\" hint=\"\"", "br"},
       {"form method=\"get\" action=\"\" items=[0,2] hidden=[]"}},
      {"EndInputWhileLabelAwaitedIsTheLabel",
       "<input type=\"checkbox\" name=\"c\"></input>x\n",
       {"checkbox name=\"c\" label=\"</input>\" checked=0", "/p", Text("x")},
       {}},
      {"UpperCaseCheckBoxTypeAddsNothing", "<input type=\"CHECKBOX\" name=\"c\">x\n", {"/p", Text("x")}, {}},
      {"EndInputTagDoesNothing",
       "<input type=\"text\" name=\"q\"></input>x\n",
       {"input name=\"q\" value=\"\" password=0 hint=\"\" size=5", "/p", Text("x")},
       {}},
      // Inputs.
      {"TextInput",
       "<input type=\"text\" name=\"q\" value=\"v w\" alt=\"Search\" size=\"10\">\n",
       {"input name=\"q\" value=\"v w\" password=0 hint=\"Search\" size=10", "/p"},
       {}},
      {"InputWithoutTypeIsText",
       "<input name=\"q\">\n",
       {"input name=\"q\" value=\"\" password=0 hint=\"\" size=5", "/p"},
       {}},
      {"PasswordInput",
       "<input type=\"password\" name=\"p\" size=\"x\">\n",
       {"input name=\"p\" value=\"\" password=1 hint=\"\" size=0", "/p"},
       {}},
      {"RadioAddsOnlyAParagraphEnd", "<input type=\"radio\" name=\"r\">\n", {"/p"}, {}},
      {"QuotedValueBlanksShrinkToOne",
       "<input type=\"submit\" name=\"go\" value=\"Go   now\">\n",
       {"button form=0 name=\"go\" caption=\"Go now\"", "/p"},
       {}},
      // Forms.
      {"FormWithHiddenFieldAndButton",
       "<form method=\"POST\" action=\"s.cgi\">\n<input type=\"hidden\" name=\"sid\" value=\"5\">\n"
       "<input type=\"text\" name=\"q\">\n<input type=\"submit\" value=\"Go\">\n</form>\n",
       {"/p", "input name=\"q\" value=\"\" password=0 hint=\"\" size=5", "/p", "button form=0 name=\"\" caption=\"Go\"",
        "/p"},
       {"form method=\"post\" action=\"http://h/a/b/s.cgi\" items=[1,3] hidden=[\"sid\"=\"5\"]"}},
      {"ButtonInSecondFormCarriesIndexOne",
       "<form action=\"a\"><input type=\"submit\" value=\"A\"></form><form action=\"b\"><input type=\"reset\" "
       "value=\"B\"></form>\n",
       {"button form=0 name=\"\" caption=\"A\"", "/p", "button form=1 name=\"\" caption=\"B\"", "/p"},
       {"form method=\"get\" action=\"http://h/a/b/a\" items=[0] hidden=[]",
        "form method=\"get\" action=\"http://h/a/b/b\" items=[2] hidden=[]"}},
      {"FieldsBeforeFirstFormAreDropped",
       "<input name=\"x\"><form action=\"f\"><input name=\"y\"></form>\n",
       {"input name=\"x\" value=\"\" password=0 hint=\"\" size=5", "/p",
        "input name=\"y\" value=\"\" password=0 hint=\"\" size=5", "/p"},
       {"form method=\"get\" action=\"http://h/a/b/f\" items=[2] hidden=[]"}},
      // A stray "</form>" closes nothing: the fields after a closed form are
      // not sent with it.
      {"StrayEndFormAddsNothing",
       "<form action=\"f\"><input name=\"y\"></form><input name=\"z\"></form>\n",
       {"input name=\"y\" value=\"\" password=0 hint=\"\" size=5", "/p",
        "input name=\"z\" value=\"\" password=0 hint=\"\" size=5", "/p"},
       {"form method=\"get\" action=\"http://h/a/b/f\" items=[0] hidden=[]"}},
      {"StrayEndSelectAddsNothing",
       "<select name=\"s\"><option>A</option></select></select>\n",
       {"select name=\"s\" size=5 selected=0 options=[\"A\"=\"\"]", "/p"},
       {}},
      {"FormWithEmptyActionValueGetsTheBase",
       "<form action=\"\"></form>\n",
       {},
       {"form method=\"get\" action=\"http://h/a/b/\" items=[] hidden=[]"}},
      // Selects.
      {"Select",
       "<form><select name=\"s\">\n<option value=\"1\">One</option>\n<option value=\"2\" selected>Two</option>\n"
       "</select></form>\n",
       {"select name=\"s\" size=5 selected=1 options=[\"One\"=\"1\",\"Two\"=\"2\"]", "/p"},
       {"form method=\"get\" action=\"\" items=[0] hidden=[]"}},
      {"OptionsWithoutEndTagAreNeverAdded",
       "<select name=\"s\" size=\"7\"><option value=\"1\">One<option>Two</select>\n",
       {"select name=\"s\" size=7 selected=0 options=[]", "/p"},
       {}},
      {"OptionWithoutTextTakesItsTag",
       "<select name=\"s\"><option value=\"3\"></option></select>\n",
       {"select name=\"s\" size=5 selected=0 options=[\"<option value=\\\"3\\\">\"=\"3\"]", "/p"},
       {}},
      {"TextInsideSelectIsNoTextItem",
       "<select name=\"s\">stray<b>bold</select>after\n",
       {"select name=\"s\" size=5 selected=0 options=[]", "/p", Text("after", "bold")},
       {}},
      {"EmptySelect", "<select></select>\n", {"select name=\"\" size=5 selected=0 options=[]", "/p"}, {}},
      // Text areas: only the first token after the tag is the text.
      {"TextArea",
       "<textarea name=\"t\" rows=\"3\">Hi there</textarea>\n",
       {"textarea name=\"t\" rows=3 cols=0 text=\"Hi there\" hint=\"t\"", "br"},
       {}},
      {"TextAreaAltIsTheHint",
       "<textarea name=\"t\" cols=\"20\" alt=\"Note\">\nline one\nline two\n</textarea>\n",
       {"textarea name=\"t\" rows=0 cols=20 text=\"line one line two\" hint=\"Note\"", "br"},
       {}},
      {"TextAreaTakesOnlyTheFirstToken",
       "<textarea name=\"t\">Hi<b>there</b></textarea>\n",
       {Text("there", "bold"), "textarea name=\"t\" rows=0 cols=0 text=\"Hi\" hint=\"t\"", "br"},
       {}},
      // Special links.
      {"SpecialLink",
       "<tag id=\"42\" type=\"2\" href=\"http://x/y\">Pick</tag>\n",
       {"special \"Pick\" action=2 id=\"42\" href=\"http://x/y\" centred=0"},
       {}},
      {"SpecialLinkClosedByEndAnchor",
       "<center><tag id=\"1\" type=\"4\" href=\"u.html\">Open</a>after\n",
       {"special \"Open\" action=4 id=\"1\" href=\"u.html\" centred=1", Text("after", "normal", 1)},
       {}},
      {"SpecialLinkWithoutTextCapturesItsEndTag",
       "<tag id=\"1\"></tag>after</a>\n",
       {Link("after", ""), "special \"</tag>\" action=0 id=\"1\" href=\"\" centred=0"},
       {}},
      {"EndTagWithoutOpenGivesEmptySpecialLink", "</tag>\n", {"special \"\" action=0 id=\"\" href=\"\" centred=0"}, {}},
      {"SpecialLinkDefaultsResetAtEachTag",
       "<tag id=\"1\" type=\"3\">A</tag><tag>B</tag>\n",
       {"special \"A\" action=3 id=\"1\" href=\"\" centred=0", "special \"B\" action=0 id=\"\" href=\"\" centred=0"},
       {}},
  };
  return cases;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of DialectCase.
// Without it, gtest would print the raw bytes of the struct as the parameter's value.
void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.name; }

class DialectTest : public testing::TestWithParam<DialectCase> {};

// Parses the whole page once. The checks are EXPECT, not ASSERT, so a failing row shows its items
// and forms together.
TEST_P(DialectTest, GivesTheExpectedItemsAndForms) {
  const DialectCase& c = GetParam();
  const ParsedPage page = ParsePage(c.page);
  // Holds for every row, including the empty page and those that end inside a tag: odd markup is
  // not a failed read.
  EXPECT_EQ(page.result, PageReadResult::kComplete);
  EXPECT_EQ(page.items, c.items);
  // Form lines refer to items by index, so one extra or missing item usually breaks this check as
  // well; look at the item difference first.
  EXPECT_EQ(page.forms, c.forms);
}

// Needs no expected values for the cuts: the parser is compared with itself, once on the prefix
// and once on the prefix with a line feed added. "Hello\nworld" cut at 8, for example, compares
// "Hello\nwo" with "Hello\nwo\n". A page of n bytes costs 2 * (n + 1) parses, so long pages make
// this test slow.
TEST_P(DialectTest, CutAtEveryByteReadsItsLastLine) {
  const std::string& bytes = GetParam().page;
  // Both ends count: 0 is the empty page and size() the whole one. For the EmptyPage row this is
  // the only round.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    // Cuts also fall inside tags, quotes and UTF-8 sequences. Utf8IsDecoded cut at 4 ends in a
    // lone \xC3, but both parses get the same broken bytes, so the line feed stays the only
    // difference.
    const std::string prefix = bytes.substr(0, cut);
    const ParsedPage cut_page = ParsePage(prefix);
    // Where the prefix already ends in a line feed, this adds an empty line, which must then give
    // nothing.
    const ParsedPage ended_page = ParsePage(prefix + "\n");
    // ASSERT ends the row at its first bad cut, since the cuts after it would often repeat the
    // same failure. The printed position is the length of the prefix in bytes.
    ASSERT_EQ(cut_page.items, ended_page.items) << "cut at " << cut;
    ASSERT_EQ(cut_page.forms, ended_page.forms) << "cut at " << cut;
  }
}

// Each row becomes two tests, such as PageDialect/DialectTest.GivesTheExpectedItemsAndForms/Title.
// The lambda supplies that last part; without it gtest would number the rows, and inserting one
// would rename all those after it.
INSTANTIATE_TEST_SUITE_P(PageDialect, DialectTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<DialectCase>& info) { return std::string(info.param.name); });

}  // namespace
