// Down through a whole page, upright and turned, with the input panel down
// and up: after every press the focused element ends wholly above the
// status line (and above the panel while it is up), and the viewer counts an
// element as seen (what Enter and "Continue" go by) exactly when its bottom
// is above that line.

#include <algorithm>
#include <string>
#include <tuple>

#include "core/screen.h"
#include "pages/viewer/viewer_fixture.h"
#include "shell/input_panel.h"

namespace viewer_test {
namespace {

// Elements of several heights with text of several lengths between them, so
// that as the page moves in steps the elements' bottoms land on many rows
// around the status line.
std::string MixedPage() {
  std::string page = "<html>\n<head>\n<title>Mixed</title>\n</head>\n<body>\n<a href=\"top.html\">Top</a><br>\n";
  page += "<form action=\"echo.html\">\n";
  for (int i = 0; i < 24; ++i) {
    for (int line = 0; line < i % 4; ++line)
      page += "Text " + std::to_string(i) + "." + std::to_string(line) + "<br>\n";
    switch (i % 5) {
      case 0:
      case 3:
        page += "<a href=\"l" + std::to_string(i) + ".html\">Link " + std::to_string(i) + "</a><br>\n";
        break;
      case 1:
        page += "<input type=\"text\" name=\"f" + std::to_string(i) + "\"><br>\n";
        break;
      case 2:
        page += "<a href=\"w" + std::to_string(i) +
                ".html\">A link with a long text that wraps over more than one row of the page</a><br>\n";
        break;
      default:
        page += "<input type=\"submit\" name=\"b" + std::to_string(i) + "\" value=\"Send " + std::to_string(i) +
                "\"><br>\n";
        break;
    }
  }
  page += "</form>\n<a href=\"end.html\">Last link</a>\n</body>\n</html>\n";
  return page;
}

enum class Orientation { kUpright, kTurned };
enum class Panel { kDown, kUp };

class ViewerFocusTest : public ViewerTest, public ::testing::WithParamInterface<std::tuple<Orientation, Panel>> {
 protected:
  int LastFocusable() const {
    for (int i = viewer->GetElementCount() - 1; i >= 0; --i) {
      if (IsFocusableKind(viewer->GetElement(i).kind)) return i;
    }
    return -1;
  }

  // Everything wrong with the focus and what the viewer counts as seen.
  std::string Check(int press) const {
    std::string faults;
    const int bottom = SeenBottom();
    const std::string when = "after press " + std::to_string(press) + ": ";
    const int focus = viewer->GetFocusIndex();
    if (focus < 0 || focus >= viewer->GetElementCount()) return when + "no focus\n";
    const FormItem& item = viewer->GetElement(focus);
    if (item.bottom > bottom) {
      faults += when + "focused element " + std::to_string(focus) + " ends at row " + std::to_string(item.bottom) +
                ", below the last row seen (" + std::to_string(bottom) + ")\n";
    }
    for (int i = 0; i < viewer->GetElementCount(); ++i) {
      const bool seen = viewer->GetElement(i).bottom <= bottom;
      if (viewer->IsBottomVisible(i) != seen) {
        faults += when + "element " + std::to_string(i) + " (bottom " + std::to_string(viewer->GetElement(i).bottom) +
                  ") is counted as " + (seen ? "hidden" : "seen") + " with the view ending at " +
                  std::to_string(bottom) + "\n";
      }
    }
    return faults;
  }
};

TEST_P(ViewerFocusTest, DownThroughThePageKeepsTheFocusedElementAboveTheStatusLineAndPanel) {
  const auto [orientation, panel] = GetParam();
  gw.Web().Serve("/mixed.html", MixedPage());
  std::string faults;
  int presses = 0;
  int last = -1;
  constexpr int kMaxPresses = 300;
  const INT_PTR code =
      Run(CString::FromUtf8(pages::Address("pages.test", "/mixed.html")),
          {
              {"the page", [&] { return ShowsTitle(u"Mixed") && viewer->GetFocusIndex() == 0; },
               [&] {
                 last = LastFocusable();
                 if (orientation == Orientation::kTurned) core::RotateScreen();
                 if (panel == Panel::kUp) core::InjectKeyPress(VK_TINPUTPANEL);
               }},
              {"set up", [&] { return PanelUp() == (panel == Panel::kUp); }, [&] { faults += Check(0); }},
              {"Down to the end of the page",
               [&] {
                 // One press at a time, each checked once it has been handled.
                 if (presses > 0) faults += Check(presses);
                 const bool at_end = viewer->GetFocusIndex() == last && !viewer->GetDownArrow()->IsWindowVisible();
                 if (at_end || presses == kMaxPresses) return true;
                 core::InjectKeyPress(VK_DOWN);
                 ++presses;
                 return false;
               },
               [&] {
                 EXPECT_EQ(viewer->GetFocusIndex(), last) << "the focus never reached the last element";
                 core::InjectKeyPress(VK_TSOFT1);
               }},
          });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  EXPECT_LT(presses, kMaxPresses);
  EXPECT_EQ(faults, "");
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Orientation, Panel>>& info) {
  return std::string(std::get<0>(info.param) == Orientation::kUpright ? "Upright" : "Turned") +
         (std::get<1>(info.param) == Panel::kDown ? "PanelDown" : "PanelUp");
}

INSTANTIATE_TEST_SUITE_P(EveryView, ViewerFocusTest,
                         ::testing::Combine(::testing::Values(Orientation::kUpright, Orientation::kTurned),
                                            ::testing::Values(Panel::kDown, Panel::kUp)),
                         CaseName);

}  // namespace
}  // namespace viewer_test
