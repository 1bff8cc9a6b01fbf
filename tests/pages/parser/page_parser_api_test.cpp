// The parser's entries and pieces: base URL, attribute splitting, colours,
// addresses, body attributes, output lists, size limits and file reading.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/device_root.h"
#include "page_parser_support.h"
#include "pages/page_parse_dump.h"

namespace {

// A narrow stream takes no UTF-16 text, so the tables' values go through CString before they are
// added to a failure message.
std::string Utf8(const std::u16string& s) { return CString(s).ToUtf8(); }

// The cut is at the last slash wherever it stands, even inside a query: "p?x=1/2" keeps "p?x=1/".
// An address without a slash is kept whole rather than emptied, and an empty one stays empty.
TEST(PageParserBaseUrl, CutAfterLastSlashOrWhole) {
  const struct {
    const char16_t* url;
    const char16_t* base;
  } rows[] = {
      {u"http://h/a/b/page.html", u"http://h/a/b/"},
      {u"http://h/a/b/", u"http://h/a/b/"},
      {u"http://h/a/p?x=1/2", u"http://h/a/p?x=1/"},
      {u"page.html", u"page.html"},
      {u"", u""},
  };
  for (const auto& row : rows) {
    CPageParser parser;
    parser.SetBaseUrl(CString(row.url));
    EXPECT_EQ(parser.GetBaseUrl(), CString(row.base)) << Utf8(row.url);
  }
}

TEST(PageParserResolveUrl, JoinsEverythingButPlainHttp) {
  CPageParser parser;
  parser.SetBaseUrl(u"http://h/a/b/page.html");
  const struct {
    const char16_t* value;
    const char16_t* url;
  } rows[] = {
      {u"http://x/y", u"http://x/y"},
      {u"/c.html", u"http://h/a/b/c.html"},
      {u"d.html", u"http://h/a/b/d.html"},
      {u"https://x", u"http://h/a/b/https://x"},
      {u"Http://x", u"http://h/a/b/Http://x"},
      {u"", u"http://h/a/b/"},
      {u"/", u"http://h/a/b/"},
  };
  for (const auto& row : rows) EXPECT_EQ(parser.ResolveUrl(row.value), CString(row.url)) << Utf8(row.value);
}

// Only the space separates attributes, and only double quotes hold a value together: a tab stays
// inside its piece, and a value in single quotes falls apart at its space. Within double quotes a
// run of spaces shrinks to one, and spaces between '=' and the opening quote are dropped, while a
// space before '=' starts a new piece. A quote that never closes loses its whole attribute, so
// only "a" is left of that row.
TEST(PageParserSplitAttributes, CutsAtBlanksAndKeepsQuotedValuesWhole) {
  const struct {
    const char16_t* tag;
    std::vector<std::u16string> attributes;
  } rows[] = {
      {u"<a href=\"x y\">", {u"a", u"href=\"x y\""}},
      {u"<a  href= \"x   y\"  >", {u"a", u"href=\"x y\""}},
      {u"<a href =\"x\">", {u"a", u"href", u"=\"x\""}},
      {u"<a title='x y'>", {u"a", u"title='x", u"y'"}},
      {u"<a title=\"x href=y>", {u"a"}},
      {u"<a\thref=x>", {u"a\thref=x"}},
      {u"<>", {}},
      {u"<input checked>", {u"input", u"checked"}},
  };
  for (const auto& row : rows) EXPECT_EQ(CPageParser::SplitAttributes(row.tag), row.attributes) << Utf8(row.tag);
  // Every double quote counts, paired or not, so the result may be odd.
  EXPECT_EQ(CPageParser::CountQuotes(u"a\"b\"\""), 3);
}

// A COLORREF holds red in its lowest byte, so 255 is pure red, 65280 (255 * 256) green and
// 16711680 (255 * 65536) blue. Names match in any case. A leading '#', "0x" or both is skipped and
// the digits after it are read as decimal; with no decimal digit there, or with an unknown name,
// the result is 0. Results stay within 24 bits: -1 has all bits set and keeps the low 24, which is
// white, and a number too large for an int ends there too.
TEST(PageParserColour, NamesAndDecimalNumbers) {
  const struct {
    const char16_t* value;
    COLORREF colour;
  } rows[] = {
      {u"", 0},
      {u"black", RGB(0, 0, 0)},
      {u"blue", RGB(0, 0, 255)},
      {u"Cyan", RGB(0, 255, 255)},
      {u"gray", RGB(80, 80, 80)},
      {u"GREY", RGB(80, 80, 80)},
      {u"green", RGB(0, 255, 0)},
      {u"magenta", RGB(80, 0, 0)},
      {u"red", RGB(255, 0, 0)},
      {u"white", RGB(255, 255, 255)},
      {u"yellow", RGB(255, 255, 0)},
      {u"orange", 0},
      {u"255", 255},
      {u"#255", 255},
      {u"#", 0},
      {u"0x65280", 65280},
      {u"0X65280", 65280},
      {u"#0x16711680", 16711680},
      {u"0x", 0},
      {u"#ff0000", 0},
      {u"99999999999", 0x00FFFFFF},
      {u"-1", 0x00FFFFFF},
  };
  for (const auto& row : rows) EXPECT_EQ(CPageParser::ParseColor(row.value), row.colour) << Utf8(row.value);
}

TEST(PageParserBody, PageInfoCarriesBodyAttributes) {
  CPageParser parser;
  parser.Tokenize("<body bgcolor=\"white\" background=\"bg.gif\" STRETCHED>\nx\n");
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  // A null destination is refused with FALSE, and the call after it still succeeds.
  EXPECT_EQ(parser.GetPageInfo(nullptr), FALSE);
  PageInfo info;
  ASSERT_EQ(parser.GetPageInfo(&info), TRUE);
  EXPECT_EQ(info.background_colour, RGB(255, 255, 255));
  EXPECT_EQ(info.background, CString(u"bg.gif"));
  // The attribute has no value and is in capitals: its presence alone sets the flag.
  EXPECT_EQ(info.stretched, 1u);
  // The body tag fills the page info and adds no item, so the text is the only one.
  ASSERT_EQ(items.size(), 1u);
}

// The page holds both a form and text, so either list would receive something if Parse began
// before checking that it has both.
TEST(PageParserParse, NeedsBothLists) {
  CPageParser parser;
  parser.Tokenize("<form>x</form>\n");
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, nullptr);
  parser.Parse(nullptr, &forms);
  EXPECT_TRUE(items.empty());
  EXPECT_TRUE(forms.empty());
}

TEST(PageParserParse, IndicesArePositionsInTheCallersListAndStateResetsPerCall) {
  CPageParser parser;
  parser.Tokenize("<b><form><input name=\"q\"></form>\n");
  // The lists already hold two items and one form, so an index counted from the start of the parse
  // would differ from a position in the list.
  std::vector<PageItem> items(2);
  std::vector<PageForm> forms(1);
  parser.Parse(&items, &forms);
  // A second Parse reads the tokens of the single Tokenize call again and appends. Each call adds
  // two items: the input lands at 2 the first time and at 4 the second. The second form lists only
  // 4, so the field list of the first call was not carried over.
  parser.Parse(&items, &forms);
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[1].items, std::vector<std::int32_t>{2});
  EXPECT_EQ(forms[2].items, std::vector<std::int32_t>{4});
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[2].kind, PAGE_INPUT);
  EXPECT_EQ(items[4].kind, PAGE_INPUT);
}

TEST(PageParserParse, RecordsCanBeFreedAfterUse) {
  ParsedPage page = ParsePage("<title>T</title>Hi\n");
  ASSERT_EQ(page.raw_items.size(), 2u);
  ASSERT_NE(page.raw_items[0].Get<CString>(), nullptr);
  // Get returns null when the record is of another type, which is how callers tell the records
  // apart.
  EXPECT_EQ(page.raw_items[0].Get<PageTextRun>(), nullptr);
  // Freeing the record leaves the item in the list with its kind, so positions held by forms stay
  // valid and the dump can still name it.
  page.raw_items[1].FreeRecord();
  EXPECT_FALSE(page.raw_items[1].HasRecord());
  EXPECT_EQ(page.raw_items[1].kind, PAGE_TEXT);
  EXPECT_EQ(DescribePageItem(page.raw_items[1]), "PAGE_TEXT (no record)");
}

TEST(PageParserLimits, HugePageIsCutAtTheLimitAndReported) {
  const std::string line = std::string(1023, 'x') + "\n";
  std::string page;
  while (page.size() <= kMaxPageBytes) page += line;
  const ParsedPage cut = ParsePage(page);
  EXPECT_EQ(cut.result, PageReadResult::kCutAtLimit);
  ASSERT_EQ(cut.raw_items.size(), 1u);
  const std::size_t whole_lines = kMaxPageBytes / line.size();
  // Each line is 1023 characters and its newline counts as one more between lines, but not after
  // the last: two lines would give 1023 + 1 + 1023 = 2 * 1024 - 1.
  EXPECT_EQ(static_cast<std::size_t>(cut.raw_items[0].Get<PageTextRun>()->text.GetLength()),
            whole_lines * line.size() - 1);

  // A page of exactly the limit counts as complete; only a byte beyond it makes a cut. Both must
  // give the same items, so the cut loses nothing from within the limit.
  const ParsedPage exact = ParsePage(std::string_view(page).substr(0, kMaxPageBytes));
  EXPECT_EQ(exact.result, PageReadResult::kComplete);
  EXPECT_EQ(exact.items, cut.items);
}

// The line is 20000 * 12 = 240000 bytes long. No time is measured here: work that grew with the
// square of the line's length would show as a very slow run. The stray "<<<>" after each run adds
// no item.
TEST(PageParserLimits, OneLongLineOfTagsStaysCheap) {
  std::string page;
  for (int i = 0; i < 20000; ++i) page += "<b>x</b><<<>";
  page += "\n";
  const ParsedPage parsed = ParsePage(page);
  EXPECT_EQ(parsed.raw_items.size(), 20000u);
}

// The text and list entries the output holds, counted the way the parser
// bounds them.
std::size_t KeptBytes(const std::vector<PageItem>& items, const std::vector<PageForm>& forms) {
  auto b = [](const CString& s) { return static_cast<std::size_t>(s.GetLength()) * sizeof(char16_t); };
  // Each item costs its slot even without a record, which is what makes a page of nothing but
  // breaks count.
  std::size_t n = items.size() * sizeof(PageItem);
  for (const PageItem& item : items) {
    // Get answers null for every type but the record's own, so at most one of these branches adds
    // to an item's sum.
    if (auto* r = item.Get<PageLinkText>()) n += b(r->target) + b(r->text);
    if (auto* r = item.Get<PageTextRun>()) n += b(r->text);
    if (auto* r = item.Get<PageSpecialLink>()) n += b(r->value) + b(r->href) + b(r->text);
    if (auto* r = item.Get<PageTextArea>()) n += b(r->name) + b(r->text) + b(r->hint);
    if (auto* r = item.Get<PageSelect>()) {
      n += b(r->name) + r->options.size() * sizeof(PageOption);
      for (const PageOption& o : r->options) n += b(o.text) + b(o.value);
    }
  }
  for (const PageForm& form : forms) {
    n += form.items.size() * sizeof(std::int32_t) + form.hidden.size() * sizeof(PageHiddenField);
    for (const PageHiddenField& h : form.hidden) n += b(h.name) + b(h.value);
  }
  return n;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(PageParserLimits, StateCopiedIntoEveryLaterItemStaysBounded) {
  // Each page is well under the page limit, but makes the parser copy one long
  // attribute (or a growing list) into every later item or form: about 80 MB
  // of output from pages of some 40 kilobytes, gigabytes from a full page.
  const std::string big(20000, 'h');
  // A copied attribute costs 20000 characters * 2 bytes * 2000 repeats = 80,000,000 bytes. For the
  // growing list, 3000 fields copied at each of 3000 form ends would be 3000 * 3000 * 4 =
  // 36,000,000 bytes.
  const struct {
    const char* name;
    std::string page;
    bool cut = true;  // false: the page no longer copies anything repeatedly
  } cases[] = {
      // The select never ends: the copies pile up in the parser's own state.
      {"option value", "<select>\n<option value=\"" + big + "\">\n" + Repeat("</option>\n", 2000)},
      {"text area name", "<textarea name=\"" + big + "\">\n" + Repeat("</textarea>\n", 2000)},
      {"special link id", "<tag id=\"" + big + "\">\n" + Repeat("</tag>\n", 2000)},
      // Stray end tags close nothing: one copy at most.
      {"hidden field", "<form>\n<input type=\"hidden\" value=\"" + big + "\">\n" + Repeat("</form>\n", 2000), false},
      {"link target", "<a href=\"" + big + "\">\n" + Repeat("x<br>\n", 2000)},
      {"form fields", Repeat("<input>\n", 3000) + Repeat("</form>\n", 3000), false},
      {"select options", Repeat("<option>x</option>\n", 1000) + Repeat("</select>\n", 1000), false},
      {"selects and form ends", "<form>\n" + Repeat("<select>\n</select>\n</form>\n", 3000), false},
      // Nothing is copied, but every break is an item: a full page of them.
      {"bare breaks", Repeat("<br>\n", 400000)},
  };
  for (const auto& c : cases) {
    CPageParser parser;
    parser.SetBaseUrl(kTestPageUrl);
    // The page itself must be read whole; otherwise a smaller output could come from the page
    // limit and not from the output bound under test.
    ASSERT_EQ(parser.Tokenize(c.page), PageReadResult::kComplete) << c.name;
    std::vector<PageItem> items;
    std::vector<PageForm> forms;
    parser.Parse(&items, &forms);
    EXPECT_LE(KeptBytes(items, forms), kMaxPageOutputBytes) << c.name;
    // Checked in both directions: a page that copies nothing repeatedly must come through without
    // being reported as cut.
    EXPECT_EQ(parser.OutputWasCut(), c.cut) << c.name;
  }
  // An ordinary page is nowhere near the bound.
  CPageParser parser;
  parser.Tokenize("<form action=\"f\"><input name=\"y\"></form><input name=\"z\"></form>\n");
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  EXPECT_FALSE(parser.OutputWasCut());
  // The second form end has no open form to close and the input before it belongs to none, so no
  // second form appears.
  EXPECT_EQ(forms.size(), 1u);
}

TEST(PageParserLimits, MalformedPiecesParseWithoutHarm) {
  // Truncated tags, attributes without values, quotes that never close.
  const char* pages[] = {
      "<input type>\n<input type=\n<input type=\"checkbox\n",
      "<a href>x</a><a href=>y</a><img src= ><img\n",
      "<select><option selected><option value=>\n",
      "<p style=\"color:\">a<p style=\"color:\n",
      "<tag type=\"99999999999999999\" id= href=\"\">z\n",
      "<textarea rows=\"-5\" cols=\"+7\">\n",
      "</option></select></textarea></form></a></tag></title>\n",
      "<\n>\n<<>>\n&amp\n&\n",
      "\n\n\n",
  };
  // The loop checks only that reading completes; a fault inside Parse would show as a crash of the
  // test.
  for (const char* p : pages) {
    const ParsedPage parsed = ParsePage(p);
    EXPECT_EQ(parsed.result, PageReadResult::kComplete) << p;
  }
  const ParsedPage tag = ParsePage("<tag type=\"99999999999999999\" id= href=\"\">z\n");
  ASSERT_EQ(tag.raw_items.size(), 0u);  // the special link is never closed
  const ParsedPage area = ParsePage("<textarea rows=\"-5\" cols=\"+7\">t</textarea>\n");
  // Signs are read and kept, so a negative row count reaches the layout, which has to bound it:
  // the layout's tests expect no height for a text area of -3 rows.
  EXPECT_EQ(area.items.front(), "textarea name=\"\" rows=-5 cols=7 text=\"t\" hint=\"\"");
}

TEST(PageParserLimits, NullBytesAreEmpty) {
  // The explicit length of 4 carries the zero byte into the page; a plain literal would end at it.
  // The byte still takes one place in the text, hence 3 characters without the newline.
  const ParsedPage zero = ParsePage(std::string_view("a\0b\n", 4));
  ASSERT_EQ(zero.raw_items.size(), 1u);
  EXPECT_EQ(zero.raw_items[0].Get<PageTextRun>()->text.GetLength(), 3);
  CPageParser parser;
  // The null pointer wins over the stated length of 100: nothing is read and the page counts as
  // complete and empty.
  EXPECT_EQ(parser.Tokenize(nullptr, 100), PageReadResult::kComplete);
  EXPECT_TRUE(parser.GetTokens().empty());
}

// A flood of bare '<' keeps only the few tokens that can still change
// anything: each page parses as it would with every '<' kept.
TEST(PageParserLimits, AFloodOfBareLessThanSignsParsesAsItsFirstThree) {
  const std::string flood(100000, '<');
  const std::string lines = [] {
    std::string page;
    for (int i = 0; i < 50000; ++i) page += "<\n";
    return page;
  }();
  struct Case {
    const char* name;
    std::string page;
    std::string same_as;
  };
  const std::vector<Case> cases = {
      {"OneLine", "a" + flood + "b\n", "a<<<b\n"},
      {"CapturedByTheTitle", "<title>" + flood + "</title>x\n", "<title><<<</title>x\n"},
      {"TitleThenCheckBoxLabel", "<input type=\"checkbox\" name=\"c\"><title>" + flood + "</title>\n",
       "<input type=\"checkbox\" name=\"c\"><title><<<</title>\n"},
      {"OptionText", "<select name=\"s\"><option value=\"1\">" + flood + "</option></select>\n",
       "<select name=\"s\"><option value=\"1\"><<<</option></select>\n"},
      {"OnLinesOfTheirOwn", "<title>\n" + lines + "</title>\n", "<title>\n<\n<\n<\n</title>\n"},
  };
  for (const Case& c : cases) {
    const ParsedPage flooded = ParsePage(c.page);
    const ParsedPage few = ParsePage(c.same_as);
    EXPECT_EQ(flooded.items, few.items) << c.name;
    EXPECT_EQ(flooded.forms, few.forms) << c.name;
    // Equal items alone would not show that the flood was dropped, since keeping every '<' must
    // give the same output. The token count shows it.
    CPageParser parser;
    parser.Tokenize(c.page);
    EXPECT_LT(parser.GetTokens().size(), 10u) << c.name;
  }
}

// With an element limit Parse stops at the element that reaches it, as if
// the page ended there; titles and breaks do not count.
TEST(PageParserLimits, ParseStopsAtTheElementLimit) {
  // Five elements count here: a, b, the picture, c and d. The title, the three breaks and the
  // paragraph end do not.
  const std::string page = "<title>T</title>a<br>b</p><img src=\"i.gif\"><br>c<br>d\n";
  for (const std::size_t limit : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{6}}) {
    CPageParser parser;
    // The layout's fixture passes kMaxElements + 1, so one element beyond the layout's bound still
    // arrives and tells it that the page goes on.
    parser.SetElementLimit(limit);
    parser.Tokenize(page);
    std::vector<PageItem> items;
    std::vector<PageForm> forms;
    parser.Parse(&items, &forms);
    std::size_t elements = 0;
    for (const PageItem& item : items) {
      if (item.kind != PAGE_TITLE && item.kind != PAGE_LINE_BREAK && item.kind != PAGE_PARAGRAPH_END) ++elements;
    }
    EXPECT_EQ(elements, std::min<std::size_t>(limit, 5)) << limit;
    // A limit of 5 is reached by d, so the output is reported as cut although no element is
    // missing; a limit of 6 is never reached.
    EXPECT_EQ(parser.OutputWasCut(), limit <= 5) << limit << ": the page's last element reaches a limit of 5";
    // With a limit of 1 the items are the title and a: the break that follows a is no longer
    // added.
    EXPECT_NE(items.back().kind, PAGE_LINE_BREAK) << limit << ": the element that reached it ends the items";
  }
}

// Binary mode keeps the line ends as stored, for a comparison byte by byte. A file that cannot be
// opened gives an empty string, which then fails against the dump.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The sample page read from its file; the expected dump sits next to it.
TEST(PageParserFile, SamplePageMatchesItsDump) {
  const std::filesystem::path dir = std::filesystem::path(ZINTU_TEST_DATA) / "pages";
  CPageParser parser;
  parser.SetBaseUrl(u"http://community.test/pages/profile.php?id=7");
  ASSERT_EQ(parser.TokenizeFile(dir / "profile.html"), PageReadResult::kComplete);
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  std::string dump;
  // Items are numbered by their position because forms refer to their fields by that index; the
  // forms follow without numbers.
  for (std::size_t i = 0; i < items.size(); ++i) dump += std::to_string(i) + " " + DescribePageItem(items[i]) + "\n";
  for (const PageForm& form : forms) dump += DescribePageForm(form) + "\n";
  EXPECT_EQ(dump, ReadText(dir / "profile.expected"));
}

TEST(PageParserFile, MissingFileIsUnreadable) {
  CPageParser parser;
  // Leaves tokens behind first, so the check below proves that a failed read discards the earlier
  // page.
  parser.Tokenize("x\n");
  EXPECT_EQ(parser.TokenizeFile("/nonexistent/page.html"), PageReadResult::kUnreadable);
  EXPECT_TRUE(parser.GetTokens().empty());
}

TEST(PageParserFile, DeviceFileIsReadBelowTheDeviceRoot) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zintu_pages_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Windows");
  device_root::SetRoot(root);
  {
    // The inner block closes the stream, so the bytes are in the file before the parser opens it.
    std::ofstream out(root / "Windows" / "htmlcode.txt", std::ios::binary);
    out << "<b>Hi</b>\n";
  }
  CPageParser parser;
  // The path differs in case from the directory and file created above and must still find them,
  // as on Windows.
  EXPECT_EQ(parser.TokenizeDeviceFile(u"\\windows\\HTMLCODE.TXT"), PageReadResult::kComplete);
  EXPECT_EQ(parser.GetTokens().size(), 3u);
  EXPECT_EQ(parser.TokenizeDeviceFile(u"\\Windows\\missing.txt"), PageReadResult::kUnreadable);
  // A name with a control character gives the same result as a missing file, so a caller needs to
  // handle only one failure.
  EXPECT_EQ(parser.TokenizeDeviceFile(std::u16string(u"\\bad\x01name")), PageReadResult::kUnreadable);
  // The root outlives this test unless reset, and later tests would look below a directory that is
  // about to be deleted. The checks above are EXPECT and not ASSERT, so a failure still gets to
  // this cleanup.
  device_root::ResetRoot();
  std::filesystem::remove_all(root);
}

}  // namespace
