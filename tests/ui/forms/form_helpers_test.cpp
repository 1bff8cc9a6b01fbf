// The form helpers' geometry, focus movement and scrolling rules, on rows
// without windows where the rule needs none.

#include <gtest/gtest.h>

#include <vector>

#include "afx/cstring_list.h"
#include "afx/cwnd.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi.h"
#include "gdi/images.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "ui/check_box.h"
#include "ui/form_flow.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/input_edit.h"
#include "ui/text_label.h"

namespace {

class FormHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    res::RegisterAppResources();
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0));
    RECT u, d;
    GetScreenArrowRects(&u, &d);
    ASSERT_TRUE(CreateUpArrow(&up_, u, &parent_, 100, kFormControlStyle));
    ASSERT_TRUE(CreateDownArrow(&down_, d, &parent_, 101, kFormControlStyle));
  }
  void TearDown() override {
    parent_.DestroyWindow();
    core::ResetPlatformForTests();
  }
  static std::vector<FormItem> Rows(std::initializer_list<std::pair<int, int>> tops_and_kinds, int height = 20) {
    std::vector<FormItem> rows;
    for (auto [top, kind] : tops_and_kinds) rows.push_back(FormItem{nullptr, 5, top, 216, top + height, kind});
    return rows;
  }
  bool UpShows() const { return (up_.GetStyle() & WS_VISIBLE) != 0; }
  bool DownShows() const { return (down_.GetStyle() & WS_VISIBLE) != 0; }

  CWnd parent_;
  CInputBox up_;
  CInputBox down_;
};

TEST_F(FormHelpers, GeometryOnThePortraitScreen) {
  EXPECT_EQ(GetFormWidth(), 216);
  RECT r;
  GetTitleRect(&r);
  EXPECT_EQ(CRect(r), CRect(0, 0, 240, 20));
  GetTitleRectInClient(RECT{10, 30, 200, 150}, &r);
  EXPECT_EQ(CRect(r), CRect(11, 31, 196, 51));
  RECT u, d;
  GetScreenArrowRects(&u, &d);
  EXPECT_EQ(CRect(u), CRect(227, 29, 235, 33));
  EXPECT_EQ(CRect(d), CRect(227, 237, 235, 241));
  GetClientArrowRects(RECT{99, 10, 200, 150}, &u, &d);
  EXPECT_EQ(CRect(u), CRect(187, 33, 195, 37));
  EXPECT_EQ(CRect(d), CRect(187, 138, 195, 142));
  GetPopupRect(&r);
  EXPECT_EQ(CRect(r), CRect(15, 47, 15 + 213, 47 + 223));
}

TEST_F(FormHelpers, PopupRectOnLandscapeAndSquareScreens) {
  struct Case {
    int w, h;
    CRect expected;
  } cases[] = {
      // H' = 214: y = 24 + 17, height = y + 11 * 214 / 20.
      {320, 240, CRect(20, 41, 20 + 284, 41 + 41 + 117)},
      // A square screen takes the landscape formula: H' = 274.
      {300, 300, CRect(18, 45, 18 + 266, 45 + 45 + 150)},
  };
  for (const Case& c : cases) {
    core::SetScreenSize(c.w, c.h);
    RECT r;
    GetPopupRect(&r);
    EXPECT_EQ(CRect(r), c.expected) << c.w << "x" << c.h;
  }
}

TEST_F(FormHelpers, FocusMovesOverLabelsAndPicturesWithoutWrapping) {
  auto rows = Rows({{20, FORM_LABEL},
                    {40, FORM_EDIT},
                    {60, FORM_LABEL},
                    {80, FORM_PICTURE},
                    {100, FORM_CHECKBOX},
                    {120, FORM_LINK},
                    {140, FORM_LABEL}});
  const int n = static_cast<int>(rows.size());
  EXPECT_EQ(NextFocusableItem(rows.data(), n, 1), 4);
  EXPECT_EQ(NextFocusableItem(rows.data(), n, 5), 5);  // nothing after: stays
  EXPECT_EQ(PrevFocusableItem(rows.data(), n, 4), 1);
  EXPECT_EQ(PrevFocusableItem(rows.data(), n, 1), 1);
  EXPECT_EQ(NextFocusableItem(rows.data(), n, -1), 1);
  for (int kind : {FORM_BUTTON, FORM_EDIT, FORM_CHECKBOX, FORM_DROPDOWN, FORM_LINK, FORM_ACTION_LINK}) {
    EXPECT_TRUE(IsFocusableKind(kind)) << kind;
  }
  EXPECT_FALSE(IsFocusableKind(FORM_LABEL));
  EXPECT_FALSE(IsFocusableKind(FORM_PICTURE));
}

TEST_F(FormHelpers, FocusLookGoesToOneRowOnly) {
  CInputBox button, dropdown;
  CCheckBox check;
  CTextLabel link, label;
  ASSERT_TRUE(CreateButton(&button, RECT{5, 20, 216, 42}, &parent_, 1, u"Go", TRUE, kFormControlStyle));
  ASSERT_TRUE(CreateCheckBox(&check, RECT{5, 44, 216, 62}, &parent_, 2, u"Keep", FALSE, FALSE, kFormControlStyle));
  ASSERT_TRUE(CreateLabel(&label, RECT{5, 64, 216, 82}, &parent_, -1, u"Text", FALSE, FALSE, kFormControlStyle));
  ASSERT_TRUE(CreateLabel(&link, RECT{5, 84, 216, 102}, &parent_, 4, u"Link", TRUE, FALSE, kFormControlStyle));
  ASSERT_TRUE(CreateDropDown(&dropdown, RECT{5, 104, 216, 126}, &parent_, 5, u"Pick", FALSE, kFormControlStyle));
  FormItem rows[] = {{&button, 5, 20, 216, 42, FORM_BUTTON},
                     {&check, 5, 44, 216, 62, FORM_CHECKBOX},
                     {&label, 5, 64, 216, 82, FORM_LABEL},
                     {&link, 5, 84, 216, 102, FORM_LINK},
                     {&dropdown, 5, 104, 216, 126, FORM_DROPDOWN}};
  FocusFormItem(rows, 5, 1);
  EXPECT_FALSE(button.IsFocused());
  EXPECT_TRUE(check.State().IsHighlighted());
  FocusFormItem(rows, 5, 3);
  EXPECT_FALSE(check.State().IsHighlighted());
  EXPECT_TRUE(link.IsPressed());
  // An index that matches no row takes the look from every row.
  FocusFormItem(rows, 5, 99);
  EXPECT_FALSE(link.IsPressed());
  EXPECT_FALSE(button.IsFocused() || dropdown.IsFocused());
  // MoveFormFocus touches two rows; with keep and new == old the row loses it.
  MoveFormFocus(rows, 5, 4, 0, FALSE);
  EXPECT_TRUE(dropdown.IsFocused());
  MoveFormFocus(rows, 5, 4, 4, TRUE);
  EXPECT_FALSE(dropdown.IsFocused());
  // Only a check-box row toggles.
  ToggleFormCheckBox(rows, 5, 1);
  EXPECT_TRUE(check.State().IsChecked());
  ToggleFormCheckBox(rows, 5, 0);
  ToggleFormCheckBox(rows, 5, 1);
  EXPECT_FALSE(check.State().IsChecked());
}

TEST_F(FormHelpers, ArrowsFollowTheFormsExtent) {
  // Last bottom + C against H - M = 294: 270 + 24 = 294 is not beyond.
  auto rows = Rows({{0, FORM_EDIT}, {250, FORM_EDIT}});
  UpdateFormArrows(rows.front(), rows.back(), &up_, &down_);
  EXPECT_FALSE(UpShows());  // a top of exactly 0 hides the up arrow
  EXPECT_FALSE(DownShows());
  rows.back().bottom = 271;
  rows.front().top = -1;
  UpdateFormArrows(rows.front(), rows.back(), &up_, &down_);
  EXPECT_TRUE(UpShows());
  EXPECT_TRUE(DownShows());
  // With the page viewer's bar: up while the top is below 18, down from >=.
  rows.front().top = 17;
  rows.back().bottom = 250;  // 250 + 24 + 20 = 294
  UpdateFormArrowsWithBar(rows.front(), rows.back(), &up_, &down_);
  EXPECT_TRUE(UpShows());
  EXPECT_TRUE(DownShows());
  rows.front().top = 18;
  rows.back().bottom = 249;
  UpdateFormArrowsWithBar(rows.front(), rows.back(), &up_, &down_);
  EXPECT_FALSE(UpShows());
  EXPECT_FALSE(DownShows());
}

TEST_F(FormHelpers, RevealsMoveOneStepAtTheirLimitsOnlyWhileTheArrowShows) {
  struct Case {
    const char* name;
    int row_top;
    bool up_visible;
    int expected_shift;
  } above[] = {
      {"top 42 scrolls", 42, true, 23},
      {"top 43 does not", 43, true, 0},
      {"hidden arrow: nothing moves", -100, false, 0},
  };
  for (const Case& c : above) {
    auto rows = Rows({{-30, FORM_EDIT}, {c.row_top, FORM_EDIT}, {400, FORM_EDIT}});
    up_.ShowWindow(c.up_visible ? SW_SHOW : SW_HIDE);
    RevealItemAbove(&up_, &down_, rows.data(), 3, 1);
    EXPECT_EQ(rows[1].top - c.row_top, c.expected_shift) << c.name;
  }
  // Below: bottom + 23 > H - M - 4 = 290, so a bottom of 267 (= H - M - 27)
  // never scrolls and 268 does.
  for (auto [bottom, shift] : {std::pair{267, 0}, std::pair{268, -23}}) {
    auto rows = Rows({{20, FORM_EDIT}, {bottom - 20, FORM_EDIT}, {400, FORM_EDIT}});
    down_.ShowWindow(SW_SHOW);
    RevealItemBelow(&up_, &down_, rows.data(), 3, 1);
    EXPECT_EQ(rows[1].bottom - bottom, shift) << bottom;
  }
  // With the bar the limit is H - M - 20 = 274.
  for (auto [bottom, shift] : {std::pair{251, 0}, std::pair{252, -23}}) {
    auto rows = Rows({{20, FORM_EDIT}, {bottom - 20, FORM_EDIT}, {400, FORM_EDIT}});
    down_.ShowWindow(SW_SHOW);
    RevealItemBelowWithBar(&up_, &down_, rows.data(), 3, 1);
    EXPECT_EQ(rows[1].bottom - bottom, shift) << bottom;
  }
}

// One key press brings the newly focused row wholly into view, however far
// off the screen it was (moving to the bottom of a long form and back).
TEST_F(FormHelpers, OneKeyPressBringsTheFocusedRowIntoView) {
  auto rows = Rows({{20, FORM_EDIT}, {50, FORM_LABEL}, {330, FORM_EDIT}, {400, FORM_BUTTON}});
  UpdateFormArrows(rows.front(), rows.back(), &up_, &down_);
  ASSERT_TRUE(DownShows());
  constexpr int limit = 320 - 26 - 4;  // H - M - 4
  int focus = StepFormFocus(rows.data(), 4, 0, FocusStep::kNext, &up_, &down_);
  EXPECT_EQ(focus, 2);
  EXPECT_LE(rows[2].bottom + 23, limit);
  focus = StepFormFocus(rows.data(), 4, focus, FocusStep::kNext, &up_, &down_);
  EXPECT_EQ(focus, 3);
  EXPECT_TRUE(rows[3].bottom + 23 <= limit || !DownShows());
  // And back up to the first row in one press each.
  focus = StepFormFocus(rows.data(), 4, focus, FocusStep::kPrevious, &up_, &down_);
  focus = StepFormFocus(rows.data(), 4, focus, FocusStep::kPrevious, &up_, &down_);
  EXPECT_EQ(focus, 0);
  EXPECT_TRUE(rows[0].top >= 43 || !UpShows());
}

// The focus look of a ticked check box stands out from the tick: its frame
// is neither the tick's colour nor the frame of a box without the focus.
TEST_F(FormHelpers, FocusOnATickedCheckBoxIsPlainToSee) {
  auto pixel = [](UINT bitmapId, int x, int y) {
    HBITMAP bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId));
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
    return c;
  };
  auto distance = [](COLORREF a, COLORREF b) {
    const int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b), db = GetBValue(a) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
  };
  const COLORREF tick = pixel(IDB_CHECK_HIGHLIGHTED_CHECKED, 5, 8);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 6}, std::pair{10, 10}}) {
    const COLORREF focusFrame = pixel(IDB_CHECK_HIGHLIGHTED_CHECKED, x, y);
    EXPECT_GT(distance(focusFrame, tick), 150 * 150) << x << "," << y;
    EXPECT_GT(distance(focusFrame, pixel(IDB_CHECK_CHECKED, x, y)), 100 * 100) << x << "," << y;
  }
}

TEST_F(FormHelpers, ScrollingStopsWhenTheArrowHides) {
  auto rows = Rows({{20, FORM_EDIT}, {300, FORM_EDIT}});
  UpdateFormArrows(rows.front(), rows.back(), &up_, &down_);
  ASSERT_TRUE(DownShows());
  int steps = 0;
  while (DownShows() && steps < 100) {
    ScrollFormDown(&up_, &down_, rows.data(), 2, -23);  // the sign of step does not matter
    ++steps;
  }
  EXPECT_EQ(steps, 3);  // bottom 320 -> 297 -> 274 -> 251, and 251 + C fits
  EXPECT_EQ(rows.back().bottom, 251);
  EXPECT_TRUE(UpShows());
  ScrollFormDown(&up_, &down_, rows.data(), 2, 23);
  EXPECT_EQ(rows.back().bottom, 251);
  while (UpShows()) ScrollFormUp(&up_, &down_, rows.data(), 2, 23);
  EXPECT_EQ(rows.front().top, 20);
}

TEST_F(FormHelpers, RelayoutAfterRotationMovesEditsLabelsAndArrows) {
  CInputBox edit, button;
  CTextLabel label;
  ASSERT_TRUE(CreateEditField(&edit, RECT{5, 40, 216, 62}, &parent_, 1, FALSE, INPUT_TEXT, FALSE, kFormControlStyle));
  ASSERT_TRUE(CreateButton(&button, RECT{5, 70, 100, 92}, &parent_, 2, u"Go", FALSE, kFormControlStyle));
  ASSERT_TRUE(CreateLabel(&label, RECT{5, 20, 216, 38}, &parent_, -1, u"Name", FALSE, FALSE, kFormControlStyle));
  FormItem rows[] = {
      {&label, 5, 20, 216, 38, FORM_LABEL}, {&edit, 5, 40, 216, 62, FORM_EDIT}, {&button, 5, 70, 100, 92, FORM_BUTTON}};
  core::RotateScreen();
  RelayoutFormItems(&up_, &down_, rows, 3, TRUE);
  EXPECT_EQ(rows[0].right, 320);  // full-width labels
  EXPECT_EQ(rows[1].right, 288);
  EXPECT_EQ(rows[2].right, 100);
  CRect r;
  ::GetClientRect(edit.GetEdit()->m_hWnd, &r);
  EXPECT_EQ(r.Width(), 288 - 5 - 6);
  up_.GetWindowRect(&r);
  parent_.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(307, 29, 315, 33));
  RelayoutFormItems(&up_, &down_, rows, 3, FALSE);
  EXPECT_EQ(rows[0].right, 288);
  // One arrow missing: the other stays where it is.
  CInputBox none;
  core::RotateScreen();
  PlaceScrollArrows(&up_, &none);
  up_.GetWindowRect(&r);
  parent_.ScreenToClient(&r);
  EXPECT_EQ(r.left, 307);
}

// Rows laid from the top down: each as tall as its text (a long label over
// several lines, a check box across the form broken for the narrower side
// of a landscape screen and keeping its lines, a label broken into lines
// beforehand a line for each), the gaps after labels and
// other rows unless a row names its own, a hidden row taking no room.
TEST_F(FormHelpers, RowsLaidTopDownAreAsTallAsTheirText) {
  core::SetScreenSize(320, 240);
  const CString longText(
      u"A text long enough to need more than one line on any screen this form is ever shown on, and then some.");
  CStringList brokenLines;
  brokenLines.AddTail(u"Broken by");
  brokenLines.AddTail(u"the screen");
  const std::vector<FormRow> table = {
      LabelRow(Across(5), u"One line"),
      LabelRow(Across(4), longText),
      EditRow(1, Across(4), u"", INPUT_TEXT),
      ButtonRow(2, Across(6, 60), u"Go").GapBelow(9),
      LabelRow(Across(5), u"Not shown").Hidden(),
      CheckBoxRow(3, Across(5), longText, false),
      CheckBoxRow(4, Across(5, 100), u"Short", true),
      LinesRow(Across(5), u"Broken by the screen", brokenLines),
  };
  const std::vector<FormRow> rows = LayRowsTopDown(parent_, table);
  ASSERT_EQ(rows.size(), 8u);
  auto rect = [&rows](std::size_t i) { return CRect(rows[i].rect); };
  EXPECT_EQ(rect(0), CRect(5, kFormRowsTop, GetFormWidth(), kFormRowsTop + kLabelLineHeight));
  EXPECT_GT(rect(1).Height(), kLabelLineHeight);
  EXPECT_EQ(rect(1).top, rect(0).bottom + 3);
  EXPECT_EQ(rect(1).right, 288);
  EXPECT_EQ(rect(2), CRect(4, rect(1).bottom + 3, 288, rect(1).bottom + 3 + kEditRowHeight));
  EXPECT_EQ(rect(3), CRect(6, rect(2).bottom + 5, 60, rect(2).bottom + 5 + kButtonRowHeight));
  EXPECT_EQ(rect(4), CRect(5, rect(3).bottom + 9, 288, rect(3).bottom + 9)) << "hidden: no room, no gap";
  // Broken for the portrait width, so that it shows whole when turned.
  EXPECT_EQ(rect(5).top, rect(4).bottom);
  EXPECT_EQ(rect(5).right, 216);
  EXPECT_GT(rows[5].lines.size(), 1u);
  EXPECT_EQ(rect(5).Height(), kCheckBoxLineHeight * static_cast<int>(rows[5].lines.size()));
  EXPECT_EQ(rect(6), CRect(5, rect(5).bottom + 5, 100, rect(5).bottom + 5 + kCheckBoxLineHeight));
  EXPECT_TRUE(rows[6].lines.empty()) << "one line: drawn as a plain box";
  EXPECT_EQ(rect(7), CRect(5, rect(6).bottom + 5, 288, rect(6).bottom + 5 + 2 * kLabelLineHeight)) << "a line each";
}

TEST_F(FormHelpers, SoftKeyBarWithTheBackKeyOverridden) {
  EXPECT_EQ(CreateSoftKeyBar(parent_.m_hWnd, 235, SHCMBF_HMENU), nullptr);  // no such menu
  HWND bar = CreateSoftKeyBar(parent_.m_hWnd, 158, SHCMBF_HMENU);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(OverrideBackKey(bar));
  EXPECT_FALSE(PassBackKeyToFocus(parent_.m_hWnd, 0, MAKELPARAM(0, VK_LEFT)));
  HideDoneButton(parent_.m_hWnd, FALSE);
  EXPECT_TRUE(parent_.GetStyle() & WS_NONAVDONEBUTTON);
}

}  // namespace
