// The single-choice picker run as the page viewer will run it: the options
// of a select read from a parsed page, the current one checked, the choice
// written back into the caller's two variables. Keys, soft keys, taps,
// arrows, scrolling of long lists and rotation are checked on the live
// window; snapshots go under the build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "pages/check_box_menu.h"
#include "pages/page_item.h"
#include "pages/page_parser.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Recorder;
using dialog_test::Script;

std::filesystem::path SnapshotDir() { return dialog_test::SnapshotFolder() / "picker"; }

// Looks the picker up among the live windows, so comparing the result with an earlier pointer
// shows whether the picker is still open.
CCheckBoxMenu* Picker() { return FindOne<CCheckBoxMenu>(); }

// With no picker open all four sides stay -1, which matches no expected row, so the check fails
// instead of following a null pointer.
RECT ItemRect(int index) {
  RECT r{-1, -1, -1, -1};
  if (CCheckBoxMenu* m = Picker()) m->GetItemRect(index, &r);
  return r;
}

// Sends only the button-up, aimed at the centre of the rectangle: (2, 2, 20, 20) is tapped at (11,
// 11).
void Tap(CCheckBoxMenu* picker, const RECT& r) {
  picker->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// The first select of the page.
PageSelect ParseSelect(const std::string& page) {
  // No base address is set, since the tests use only the option texts and the selected index.
  CPageParser parser;
  parser.Tokenize(page);
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  for (const PageItem& item : items) {
    // Returned by value, because the item list it points into ends with this function.
    if (const PageSelect* select = item.Get<PageSelect>()) return *select;
  }
  // An ASSERT cannot be used in a function that returns a value. This records the failure and lets
  // the caller go on with an empty select.
  ADD_FAILURE() << "no select in the page";
  return PageSelect{};
}

// Fills the picker as the page viewer does: the checked box on the
// select's current option, blank room on the others.
void AddOptions(CCheckBoxMenu& picker, const PageSelect& select) {
  for (std::size_t i = 0; i < select.options.size(); ++i) {
    const bool current = static_cast<int>(i) == select.selected;
    // The last argument makes the option the starting selection, apart from the icon that shows
    // it. For kAbcPage the flags are 0, 1, 0. A select without a selected option reports index 0,
    // so its first row is checked.
    picker.AddItem(select.options[i].text, current ? MENU_ICON_CHECKED : MENU_ICON_BLANK, current ? 1 : 0);
  }
}

// B is current and in the middle, so one step either way gives a different option and two steps
// wrap. The closing option tags are needed: the parser adds an option only at its end tag.
const char* const kAbcPage =
    "<form action=\"/s\"><select name=\"g\">\n<option value=\"a\">A</option>\n"
    "<option value=\"b\" selected>B</option>\n<option value=\"c\">C</option>\n</select></form>\n";

// Option texts carry their own index, so the text and the index written back can be checked
// against each other.
std::string LongPage(int options, int selected) {
  std::string page = "<form><select name=\"n\">\n";
  for (int i = 0; i < options; ++i) {
    page += "<option" + std::string(i == selected ? " selected" : "") + ">Option " + std::to_string(i) + "</option>\n";
  }
  return page + "</select></form>\n";
}

// text_ and index_ start at values that no option has, so a missing write can be told from writing
// an empty text or 0. gtest builds a new fixture for each test, but a loop within one test has to
// reset them itself.
class CheckBoxMenuTest : public dialog_test::DialogFixture {
 protected:
  core::ScopedVirtualClock clock_;
  Recorder opener_;
  CString text_ = u"untouched";
  int index_ = -7;
};

// DoModal returns only once the picker ends, so the script is started before it and works on the
// open window. The key injected as its last act closes the picker.
TEST_F(CheckBoxMenuTest, OpensOverTheParsedOptionsWithTheCurrentOneCheckedAndSelected) {
  const PageSelect select = ParseSelect(kAbcPage);
  ASSERT_EQ(select.options.size(), 3u);
  CCheckBoxMenu picker(&opener_);
  picker.SetResultText(&text_);
  picker.SetResultIndex(&index_);
  AddOptions(picker, select);
  // The selection is already set by AddItem, before any window exists.
  EXPECT_EQ(picker.GetSelection(), 1);
  EXPECT_EQ(picker.GetInitialSelection(), 1);
  Script script;
  // Declared outside the script because the window's place is compared after DoModal has returned,
  // when the window can no longer be asked.
  CRect window, client;
  script.Then([&] {
    CCheckBoxMenu* m = Picker();
    ASSERT_NE(m, nullptr);
    m->GetWindowRect(&window);
    m->GetClientRect(&client);
    const int ih = m->GetItemHeight();
    ASSERT_GT(ih, 0);
    EXPECT_EQ(m->GetListTop(), 2);
    EXPECT_EQ(m->GetListBottom(), client.Height() - 5);
    for (int i = 0; i < 3; ++i) {
      // Rows touch without gaps, from 2 pixels below the top edge. With a row height of 20, row 1
      // would run from 22 to 42 and row 2 start at 42.
      EXPECT_EQ(CRect(ItemRect(i)), CRect(2, 2 + i * ih, client.Width() - 4, 2 + (i + 1) * ih)) << i;
      EXPECT_EQ(m->ItemAt(i)->IsSelected(), i == 1 ? 1 : 0) << i;
      EXPECT_EQ(m->ItemAt(i)->GetData().icon, i == 1 ? MENU_ICON_CHECKED : MENU_ICON_BLANK) << i;
      EXPECT_EQ(m->ItemAt(i)->GetData().selectable, 1);
    }
    EXPECT_EQ(m->GetItemText(0), CString(u"A"));
    // One past the last option gives an empty text.
    EXPECT_EQ(m->GetItemText(3), CString());
    EXPECT_EQ(m->GetUpArrow()->GetDlgCtrlID(), 100);
    EXPECT_EQ(m->GetDownArrow()->GetDlgCtrlID(), 101);
    EXPECT_FALSE(m->IsUpArrowShown());
    EXPECT_FALSE(m->IsDownArrowShown());
    EXPECT_NE(SHFindMenuBar(m->m_hWnd), nullptr);
    // Paints what is pending now, so that the snapshot shows the finished picker.
    m->UpdateWindow();
    std::filesystem::create_directories(SnapshotDir());
    EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "picker_abc.png"));
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  EXPECT_EQ(picker.DoModal(), IDOK);
  // 240 x 320, 24-pixel caption, 26-pixel bar: H = 294, y = 24 + 23.
  EXPECT_EQ(window, CRect(26, 47, 26 + 186, 47 + 208));
  EXPECT_EQ(text_, CString(u"B"));
  EXPECT_EQ(index_, 1);
}

TEST_F(CheckBoxMenuTest, ChoosingWritesTheSelectionAndBackWritesTheStartingOption) {
  // Text and index are both expected after Back as well: cancelling writes the starting option, B
  // and 1, and does not leave the variables alone.
  struct Case {
    const char* name;
    std::vector<UINT> keys;
    INT_PTR want;
    const char16_t* text;
    int index;
  };
  // Every case starts at index 1 of 3. Down twice goes 1, 2, 0 and Up twice goes 1, 0, 2. The last
  // key of each case ends the picker.
  const Case cases[] = {
      {"Down, Down wraps past the last to A", {VK_DOWN, VK_DOWN, VK_RETURN}, IDOK, u"A", 0},
      {"Down once", {VK_DOWN, VK_RETURN}, IDOK, u"C", 2},
      {"Up", {VK_UP, VK_RETURN}, IDOK, u"A", 0},
      {"Up, Up wraps to the last", {VK_UP, VK_UP, VK_RETURN}, IDOK, u"C", 2},
      {"Select soft key", {VK_DOWN, VK_DOWN, VK_TSOFT2}, IDOK, u"A", 0},
      {"Back soft key after moving", {VK_DOWN, VK_DOWN, VK_TSOFT1}, IDCANCEL, u"B", 1},
      {"Back key after moving", {VK_UP, VK_TBACK}, IDCANCEL, u"B", 1},
  };
  const PageSelect select = ParseSelect(kAbcPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, or a picker that wrote nothing could pass on the values left by the one
    // before.
    text_ = u"untouched";
    index_ = -7;
    CCheckBoxMenu picker(&opener_);
    picker.SetResultText(&text_);
    picker.SetResultIndex(&index_);
    AddOptions(picker, select);
    Script script;
    script.Then([&] {
      ASSERT_NE(Picker(), nullptr);
      for (UINT key : c.keys) core::InjectKeyPress(key);
    });
    script.Start();
    EXPECT_EQ(picker.DoModal(), c.want);
    EXPECT_EQ(text_, CString(c.text));
    EXPECT_EQ(index_, c.index);
  }
}

TEST_F(CheckBoxMenuTest, WithoutOptionsOrVariablesThePickerStillEnds) {
  // Both ways of ending must replace the starting values with an empty text and 0, even though
  // there is no option to take them from.
  for (UINT key : {VK_TSOFT2, VK_TSOFT1}) {
    text_ = u"untouched";
    index_ = -7;
    CCheckBoxMenu picker(&opener_);
    picker.SetResultText(&text_);
    picker.SetResultIndex(&index_);
    Script script;
    script.Then([&] {
      CCheckBoxMenu* m = Picker();
      ASSERT_NE(m, nullptr);
      // Movement and taps on an empty list do nothing.
      m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
      m->SendMessage(WM_FIELD_ACTIVATED, CCheckBoxMenu::kUpArrowId, 0);
      Tap(m, CRect(2, 2, 20, 20));
      // SendMessage returns only after the message has been handled, so the selection can be
      // checked at once.
      EXPECT_EQ(m->GetSelection(), 0);
      core::InjectKeyPress(key);
    });
    script.Start();
    EXPECT_EQ(picker.DoModal(), key == VK_TSOFT2 ? IDOK : IDCANCEL);
    EXPECT_EQ(text_, CString());
    EXPECT_EQ(index_, 0);
  }
  // No variables set: nothing is written, and ending is still safe.
  CCheckBoxMenu picker(&opener_);
  picker.AddItem(u"Only", MENU_ICON_CHECKED, 1);
  Script script;
  script.Then([] { core::InjectKeyPress(VK_RETURN); });
  script.Start();
  EXPECT_EQ(picker.DoModal(), IDOK);
}

TEST_F(CheckBoxMenuTest, TappingARowChoosesItAtOnce) {
  const PageSelect select = ParseSelect(kAbcPage);
  CCheckBoxMenu picker(&opener_);
  picker.SetResultText(&text_);
  picker.SetResultIndex(&index_);
  AddOptions(picker, select);
  Script script;
  script.Then([&] {
    CCheckBoxMenu* m = Picker();
    ASSERT_NE(m, nullptr);
    // Below every row: nothing happens.
    const RECT last = ItemRect(2);
    m->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, last.bottom + 10));
    EXPECT_EQ(m->GetSelection(), 1);
    // The same window is still open, so the tap below the rows did not end the picker.
    ASSERT_EQ(Picker(), m);
    // No key follows: this tap alone must make DoModal return IDOK.
    Tap(m, ItemRect(2));
  });
  script.Start();
  EXPECT_EQ(picker.DoModal(), IDOK);
  EXPECT_EQ(text_, CString(u"C"));
  EXPECT_EQ(index_, 2);
}

TEST_F(CheckBoxMenuTest, LongListsScrollTheCurrentOptionIntoViewAndMoveByRows) {
  const int total = 25;
  // One option far below the first view, the last one, and one that is visible without scrolling.
  for (int current : {20, total - 1, 3}) {
    SCOPED_TRACE(current);
    text_ = u"untouched";
    index_ = -7;
    CCheckBoxMenu picker(&opener_);
    picker.SetResultText(&text_);
    picker.SetResultIndex(&index_);
    AddOptions(picker, ParseSelect(LongPage(total, current)));
    ASSERT_EQ(picker.GetCount(), total);
    Script script;
    script.Then([&] {
      CCheckBoxMenu* m = Picker();
      ASSERT_NE(m, nullptr);
      const int ih = m->GetItemHeight();
      const int bottom = m->GetListBottom();
      // The rest has no meaning if all rows fit, so the test stops here should rows ever become
      // that small.
      ASSERT_GT(total * ih, bottom);  // the list overflows
      EXPECT_EQ(m->GetSelection(), current);
      const RECT sel = ItemRect(current);
      EXPECT_LE(sel.bottom, bottom);
      EXPECT_GE(sel.top, 0);
      EXPECT_TRUE(m->IsItemShown(current));
      if (current == total - 1) {
        EXPECT_EQ(sel.bottom, bottom);  // bottom-aligned
      } else if (current == 3) {
        EXPECT_EQ(ItemRect(0).top, 2);  // in view already: not scrolled
      } else {
        // Scrolled by whole rows, no further than needed.
        EXPECT_EQ((2 - ItemRect(0).top) % ih, 0);
        // One row less of scrolling would push the selection past the list's bottom. With rows of
        // 20 and a bottom at 175, row 20 ends at 422 and needs 13 rows, 260 pixels, to end at 162;
        // with 12 it would end at 182.
        EXPECT_GT(sel.bottom + ih, bottom);
      }
      EXPECT_EQ(m->IsUpArrowShown(), current != 3);
      EXPECT_TRUE(m->IsDownArrowShown() == (current != total - 1));
      if (current == 20) {
        m->UpdateWindow();
        std::filesystem::create_directories(SnapshotDir());
        EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "picker_scrolled.png"));
      }
      // Walking down keeps the selection drawn; Down on the last wraps to
      // the first with the list from the top.
      for (int i = 0; i < total; ++i) {
        m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
        EXPECT_TRUE(m->IsItemShown(m->GetSelection())) << m->GetSelection();
        // Starting from 20 this takes 5 steps, from 24 one and from 3 twenty-two. The loop limit
        // ends the walk even if the selection never wraps, and the next check then fails.
        if (m->GetSelection() == 0) break;
      }
      EXPECT_EQ(m->GetSelection(), 0);
      EXPECT_EQ(ItemRect(0).top, 2);
      EXPECT_FALSE(m->IsUpArrowShown());
      EXPECT_TRUE(m->IsDownArrowShown());
      // A row scrolled partly below the list is not drawn and cannot be
      // tapped.
      const POINT below{50, bottom + 2};
      // HitTest goes by position alone and still names the row under the point, so being drawn is
      // a separate condition for a tap to count.
      const int hidden = m->HitTest(below);
      ASSERT_GE(hidden, 0);
      EXPECT_FALSE(m->IsItemShown(hidden));
      m->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(below.x, below.y));
      ASSERT_EQ(Picker(), m);
      EXPECT_EQ(m->GetSelection(), 0);
      // The arrows move the selection as Up and Down do.
      m->SendMessage(WM_FIELD_ACTIVATED, CCheckBoxMenu::kUpArrowId, 0);
      EXPECT_EQ(m->GetSelection(), total - 1);
      EXPECT_EQ(ItemRect(total - 1).bottom, bottom);
      m->SendMessage(WM_FIELD_ACTIVATED, CCheckBoxMenu::kDownArrowId, 0);
      EXPECT_EQ(m->GetSelection(), 0);
      // From 0 the arrows went to 24, back to 0 and now to 1, so all three rounds end on Option 1
      // wherever they began.
      m->SendMessage(WM_FIELD_ACTIVATED, CCheckBoxMenu::kDownArrowId, 0);
      core::InjectKeyPress(VK_RETURN);
    });
    script.Start();
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(text_, CString(u"Option 1"));
    EXPECT_EQ(index_, 1);
  }
}

TEST_F(CheckBoxMenuTest, RotationReplacesThePickerAndKeepsTheSelectionInView) {
  const int total = 25;
  CCheckBoxMenu picker(&opener_);
  picker.SetResultText(&text_);
  picker.SetResultIndex(&index_);
  AddOptions(picker, ParseSelect(LongPage(total, 15)));
  Script script;
  script.Then([&] {
    CCheckBoxMenu* m = Picker();
    ASSERT_NE(m, nullptr);
    core::RotateScreen();
    m->UpdateWindow();
    CRect window;
    m->GetWindowRect(&window);
    // 320 x 240: H = 214, y = 24 + 17, width 213 + 35, height y + 117 - 15.
    EXPECT_EQ(window, CRect(35, 41, 35 + 248, 41 + 143));
    CRect client;
    m->GetClientRect(&client);
    // The width the picker keeps must follow the rotation, because the right edge of the rows is
    // measured from it.
    EXPECT_EQ(m->GetClientWidth(), client.Width());
    EXPECT_EQ(m->GetListBottom(), client.Height() - 5);
    EXPECT_EQ(m->GetSelection(), 15);
    EXPECT_EQ(ItemRect(0).right, client.Width() - 4);
    EXPECT_TRUE(m->IsItemShown(15));
    RECT up{}, down{};
    GetClientArrowRects(client, &up, &down);
    CRect arrow;
    m->GetDownArrow()->GetWindowRect(&arrow);
    // GetWindowRect gives screen coordinates, while the expected arrow rectangle is relative to
    // the client area.
    m->ScreenToClient(&arrow);
    EXPECT_EQ(arrow, CRect(down));
    std::filesystem::create_directories(SnapshotDir());
    EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "picker_landscape.png"));
    // Turning back must restore the portrait rectangle exactly, so nothing may add up from one
    // rotation to the next.
    core::RotateScreen();
    m->UpdateWindow();
    m->GetWindowRect(&window);
    EXPECT_EQ(window, CRect(26, 47, 26 + 186, 47 + 208));
    EXPECT_TRUE(m->IsItemShown(15));
    EXPECT_EQ(ItemRect(0).right, m->GetClientWidth() - 4);
    // One step from 15 must choose 16, which shows that the selection came through both rotations.
    m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    core::InjectKeyPress(VK_TSOFT2);
  });
  script.Start();
  EXPECT_EQ(picker.DoModal(), IDOK);
  EXPECT_EQ(text_, CString(u"Option 16"));
  EXPECT_EQ(index_, 16);
}

}  // namespace
