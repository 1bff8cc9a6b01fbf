// Pages at the downloader's cap shaped to cost the most: a megabyte of
// one-character elements, of pictures with long attributes, of bare '<'.
// Each is parsed and laid out, flowed again after a rotation and cleared
// within the layout's bounds. (These were fuzzing seeds once; at this size
// they belong here, where they run once.)

#include <string>
#include <utility>
#include <vector>

#include "core/screen.h"
#include "pages/layout/layout_fixture.h"
#include "ui/text_label.h"

namespace layout_test {
namespace {

constexpr std::size_t kPageBytes = 1024 * 1024;

std::string Filled(const std::string& piece) {
  std::string page;
  page.reserve(kPageBytes + piece.size());
  while (page.size() < kPageBytes) page += piece;
  return page;
}

TEST_F(LayoutTest, HostilePagesAtTheDownloadersCapStayWithinTheBounds) {
  const std::string long_source = "http://img.test/" + std::string(400, 'x') + ".jpg";
  const std::vector<std::pair<const char*, std::string>> pages = {
      {"one-character lines", Filled("a\n")},
      {"text lines", Filled("a<br>\n")},
      {"special links", Filled("</tag>\n")},
      {"images with long attributes",
       Filled("<img src=\"" + long_source + "\" width=\"1\" height=\"1\" hspace=\"0\">\n")},
      {"'<' on one line", Filled("<")},
  };
  for (const auto& [name, page] : pages) {
    PageLayout& l = Lay(page);
    EXPECT_LE(l.Count(), PageLayout::kMaxElements + 1) << name;
    auto shown = [&] {
      int n = 0;
      for (int i = 0; i < l.Count(); ++i) n += (l.At(i).control->GetStyle() & WS_VISIBLE) ? 1 : 0;
      return n;
    };
    EXPECT_LE(shown(), PageLayout::kMaxShownElements + 1) << name;
    core::RotateScreen();
    l.Relayout();
    EXPECT_LE(l.Count(), PageLayout::kMaxElements + 1) << name;
    core::RotateScreen();
    l.Clear();
    EXPECT_EQ(l.Count(), 0) << name;
  }
}

// A megabyte of special links, each where its line has no room left (after
// a picture as wide as the screen, then after the link before it): each
// starts the next line and is broken at the line's width. Measured where
// it came, each character was a line of its own (about 900,000 lines) in a
// window of no width.
TEST_F(LayoutTest, AMegabyteOfSpecialLinksPastTheRightEdgeIsBrokenAtTheLinesWidth) {
  const std::string word(200, 'w');
  const std::string page = "<img src=\"http://img.test/w.gif\" width=\"240\" height=\"1\">" +
                           Filled("<tag type=\"2\" id=\"1\">" + word + "</tag>\n");
  const PageLayout& l = Lay(page);
  int links = 0;
  long lines = 0;
  for (int i = 0; i < l.Count(); ++i) {
    if (l.At(i).kind != FORM_ACTION_LINK) continue;
    ++links;
    lines += l.ControlAt<CTextLabel>(i)->GetLineCount();
    ASSERT_GT(l.At(i).right, l.At(i).left) << "link " << i;
    ASSERT_LE(l.At(i).left, 5) << "link " << i;
  }
  ASSERT_GT(links, 4000);
  // A line holds a few dozen of these characters.
  EXPECT_LE(lines, static_cast<long>(links) * static_cast<long>(word.size()) / 10);
}

}  // namespace
}  // namespace layout_test
