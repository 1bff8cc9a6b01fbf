// The page viewer's focused field through turns of the screen and the input
// panel coming and going, in every order: after each change the field is
// wholly inside the part of the viewer the user sees (below the title bar,
// above the panel or the status line) and its focus frame is on the screen,
// pixel for pixel; no scroll arrow is drawn over a field.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/screen.h"
#include "pages/viewer/viewer_fixture.h"
#include "shell/input_panel.h"
#include "ui/screen_metrics.h"

namespace viewer_test {
namespace {

enum class Change { kRotate, kPanelUp, kPanelDown };

const char* NameOf(Change c) {
  switch (c) {
    case Change::kRotate:
      return "Rotate";
    case Change::kPanelUp:
      return "PanelUp";
    case Change::kPanelDown:
      return "PanelDown";
  }
  return "";
}

using Order = std::array<Change, 3>;

// Every order of the three changes.
std::vector<Order> EveryOrder() {
  Order order{Change::kRotate, Change::kPanelUp, Change::kPanelDown};
  std::sort(order.begin(), order.end());
  std::vector<Order> all;
  do {
    all.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return all;
}

// The focus look of an edit field (the frame the field draws around its
// edit while it has the focus).
constexpr COLORREF kFocusSide = RGB(255, 204, 102);
constexpr COLORREF kFocusBottom = RGB(204, 153, 0);
constexpr int kTitleBottom = 20;

class ViewerPanelTest : public ViewerTest, public ::testing::WithParamInterface<Order> {
 protected:
  static CRect ClientRectOf(CWnd* parent, CWnd* control) {
    CRect r;
    control->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
  }

  // Everything wrong with the focused field as the screen shows it now.
  std::string CheckFocusedField(int field, const std::string& when) {
    display::Settle();
    std::string faults;
    auto fault = [&](const std::string& what) { faults += when + ": " + what + "\n"; };
    if (viewer->GetFocusIndex() != field) fault("the focus left the field");
    const FormItem& item = viewer->GetElement(field);
    CWnd* control = item.control;
    if (!control->IsWindowVisible()) {
      fault("the field's window is hidden");
      return faults;
    }
    const CRect r = ClientRectOf(viewer, control);
    if (r.left != item.left || r.top != item.top || r.right != item.right || r.bottom != item.bottom) {
      fault("the field's window is not where the page says it is");
    }
    const int bottom = SeenBottom();
    if (r.top < kTitleBottom || r.bottom > bottom) {
      fault("the field (rows " + std::to_string(r.top) + " to " + std::to_string(r.bottom) +
            ") is not inside the rows seen (" + std::to_string(kTitleBottom) + " to " + std::to_string(bottom) + ")");
      return faults;
    }
    if (r.right > GetScreenW()) fault("the field reaches past the screen's right edge");
    // The frame on the screen: the bottom line and both side bars.
    CRect s = r;
    viewer->ClientToScreen(&s);
    int wrong = 0;
    for (int x = s.left + 1; x < s.right - 1; ++x) wrong += display::ScreenPixel(x, s.bottom - 2) != kFocusBottom;
    for (int y = s.top + 2; y < s.bottom - 3; ++y) {
      wrong += display::ScreenPixel(s.left + 1, y) != kFocusSide;
      wrong += display::ScreenPixel(s.right - 2, y) != kFocusSide;
    }
    if (wrong > 0) fault(std::to_string(wrong) + " pixels of the focus frame are not drawn");
    // No arrow stands over a field.
    for (CInputBox* arrow : {viewer->GetUpArrow(), viewer->GetDownArrow()}) {
      if (!arrow || !arrow->IsWindowVisible()) continue;
      const CRect a = ClientRectOf(viewer, arrow);
      for (int i = 0; i < viewer->GetElementCount(); ++i) {
        const FormItem& e = viewer->GetElement(i);
        if (e.kind != FORM_EDIT || !e.control->IsWindowVisible()) continue;
        CRect overlap;
        if (overlap.IntersectRect(a, ClientRectOf(viewer, e.control)))
          fault("an arrow is drawn over field " + std::to_string(i));
      }
    }
    return faults;
  }
};

TEST_P(ViewerPanelTest, TheFocusedFieldStaysInViewWithItsFrameThroughTurnsAndThePanel) {
  // Each order is run twice over, so it starts once upright and once turned,
  // and the second round meets whatever the first left.
  std::vector<Change> changes;
  for (int round = 0; round < 2; ++round) changes.insert(changes.end(), GetParam().begin(), GetParam().end());
  const auto field = [&] { return FindField(FORM_EDIT, u"q"); };
  std::string faults;
  std::vector<Step> steps;
  steps.push_back(FocusOn("the search field", field));
  steps.push_back({"typed into", nullptr, [] { core::InjectText(u"abc"); }});
  steps.push_back({"in view at first", nullptr, [&] { faults += CheckFocusedField(field(), "at first"); }});
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change change = changes[i];
    const std::string when = "after change " + std::to_string(i + 1) + " (" + NameOf(change) + ")";
    steps.push_back({when, nullptr, [this, change] {
                       switch (change) {
                         case Change::kRotate:
                           core::RotateScreen();
                           break;
                         case Change::kPanelUp:
                           if (!PanelUp()) core::InjectKeyPress(VK_TINPUTPANEL);
                           break;
                         case Change::kPanelDown:
                           if (PanelUp()) core::InjectKeyPress(VK_TINPUTPANEL);
                           break;
                       }
                     }});
    steps.push_back({when + " checked",
                     [this, change] {
                       // The change has arrived.
                       if (change == Change::kPanelUp) return PanelUp();
                       if (change == Change::kPanelDown) return !PanelUp();
                       return true;
                     },
                     [&, when] { faults += CheckFocusedField(field(), when); }});
  }
  steps.push_back({"typed text kept", nullptr, [&] {
                     auto* box = dynamic_cast<CInputBox*>(viewer->GetElement(field()).control);
                     ASSERT_NE(box, nullptr);
                     EXPECT_EQ(box->GetEditText(), CString(u"abc"));
                     core::InjectKeyPress(VK_TSOFT1);
                   }});
  const INT_PTR code = Run(Index(), std::move(steps));
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(faults, "");
}

std::string OrderName(const ::testing::TestParamInfo<Order>& info) {
  std::string name;
  for (Change c : info.param) name += NameOf(c);
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, ViewerPanelTest, ::testing::ValuesIn(EveryOrder()), OrderName);

}  // namespace
}  // namespace viewer_test
