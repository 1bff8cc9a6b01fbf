// One list-menu row drawn into a memory DC: the band it must lie in, the
// separator, icons, grey text for items that cannot be chosen, the two
// selection marks, the shortened text and the right-aligned argument.

#include <gtest/gtest.h>

#include <vector>

#include "afx/cdc.h"
#include "core/platform_reset.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/list_menu_item.h"
#include "ui/palette.h"
#include "ui/screen_metrics.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kW = 200;
constexpr int kH = 60;

class ListMenuItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    res::RegisterAppResources();
    dc_.CreateCompatibleDC(nullptr);
    bitmap_.CreateBitmap(kW, kH, 1, 32, nullptr);
    old_ = dc_.SelectObject(&bitmap_);
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font_.CreateFontIndirect(&lf);
    oldFont_ = dc_.SelectObject(&font_);
    Clear();
  }
  void TearDown() override {
    dc_.SelectObject(oldFont_);
    dc_.SelectObject(old_);
    core::ResetPlatformForTests();
  }
  void Clear() {
    const CRect all(0, 0, kW, kH);
    dc_.FillSolidRect(&all, kRed);
  }
  static MenuItemData Data(const CString& text, int icon = MENU_ICON_NONE, int selectable = 1) {
    MenuItemData d;
    d.rect = RECT{5, 10, 185, 30};
    d.text = text;
    d.icon = icon;
    d.selectable = selectable;
    return d;
  }
  int Count(COLORREF colour, const CRect& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) n += dc_.GetPixel(x, y) == colour;
    }
    return n;
  }

  CDC dc_;
  CBitmap bitmap_;
  CBitmap* old_ = nullptr;
  CFont font_;
  CFont* oldFont_ = nullptr;
};

TEST_F(ListMenuItemTest, AnItemPartlyOutsideTheBandIsNotDrawnAtAll) {
  ListMenuItem item;
  item.SetData(Data(u"Private Chat"));
  struct Case {
    int top, bottom;
    bool drawn;
  };
  // The item spans rows 10 to 30.
  const Case cases[] = {{10, 30, true}, {0, 60, true}, {11, 60, false}, {0, 29, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top * 100 + c.bottom);
    Clear();
    item.Draw(&dc_, c.top, c.bottom);
    EXPECT_EQ(dc_.GetPixel(180, 12) == kWhite, c.drawn);
    if (!c.drawn) {
      EXPECT_EQ(Count(kRed, CRect(0, 0, kW, kH)), kW * kH);
    }
  }
}

TEST_F(ListMenuItemTest, ASeparatorIsOneLineAndIgnoresSelectionAndIcon) {
  ListMenuItem item;
  MenuItemData d = Data(kMenuSeparator, MENU_ICON_ROOM);
  d.rect = RECT{5, 10, 185, 16};
  SetupMenuItem(&item, RECT{}, d, 1);
  EXPECT_EQ(item.IsSelected(), 1);
  item.Draw(&dc_, 0, kH);
  const CRect row(5, 11, 185, 12);
  EXPECT_EQ(Count(ListMenuItem::kSeparatorColour, row), 180);
  // Everything else in the item is white: no icon, no frame, no text.
  EXPECT_EQ(Count(kWhite, CRect(5, 10, 185, 16)), 180 * 6 - 180);
}

TEST_F(ListMenuItemTest, SelectionMarks) {
  // An ordinary item gets a black box around its text; a picker choice a
  // grey row.
  ListMenuItem item;
  SetupMenuItem(&item, RECT{}, Data(u"Invite User"), 1);
  item.Draw(&dc_, 0, kH);
  const int textWidth = dc_.GetTextExtent(CString(u"Invite User")).cx;
  const int frameLeft = 5 + 2 - 1;
  const int frameRight = 5 + 2 + textWidth + 3;  // exclusive
  for (int y = 10; y < 30; ++y) {
    EXPECT_EQ(dc_.GetPixel(frameLeft, y), kBlack) << y;
    EXPECT_EQ(dc_.GetPixel(frameRight - 1, y), kBlack) << y;
  }
  EXPECT_EQ(dc_.GetPixel(frameRight + 2, 20), kWhite);

  for (int icon : {static_cast<int>(MENU_ICON_CHECKED), static_cast<int>(MENU_ICON_BLANK)}) {
    SCOPED_TRACE(icon);
    Clear();
    SetupMenuItem(&item, RECT{}, Data(u"Online", icon), 1);
    item.Draw(&dc_, 0, kH);
    EXPECT_EQ(dc_.GetPixel(180, 28), ListMenuItem::kPickerSelection);
    EXPECT_EQ(dc_.GetPixel(5 + 13, 10), ListMenuItem::kPickerSelection);  // no frame
  }
  // Not selected: white.
  Clear();
  SetupMenuItem(&item, RECT{}, Data(u"Online", MENU_ICON_BLANK), 0);
  item.Draw(&dc_, 0, kH);
  EXPECT_EQ(dc_.GetPixel(180, 28), kWhite);
}

TEST_F(ListMenuItemTest, GreyTextForItemsThatCannotBeChosenStillSelected) {
  ListMenuItem item;
  SetupMenuItem(&item, RECT{}, Data(u"No rooms here", MENU_ICON_NONE, 0), 1);
  item.Draw(&dc_, 0, kH);
  const CRect text(8, 11, 184, 29);
  EXPECT_GT(Count(ListMenuItem::kDisabledColour, text), 10);
  // The frame is still there; the text itself has no black.
  EXPECT_EQ(dc_.GetPixel(6, 20), kBlack);
  const int frameRight = 5 + 2 + dc_.GetTextExtent(CString(u"No rooms here")).cx + 3;
  EXPECT_EQ(Count(kBlack, CRect(8, 11, frameRight - 1, 29)), 0);
}

TEST_F(ListMenuItemTest, IconsComeFromTheStripAndTheCheckedBox) {
  struct Case {
    int icon;
    int cell;
    UINT bitmap;
  };
  const Case cases[] = {{MENU_ICON_ROOM, 0, IDB_ICON_STRIP},    {MENU_ICON_ONLINE, 5, IDB_ICON_STRIP},
                        {MENU_ICON_AWAY, 6, IDB_ICON_STRIP},    {MENU_ICON_BUSY, 7, IDB_ICON_STRIP},
                        {MENU_ICON_OFFLINE, 8, IDB_ICON_STRIP}, {MENU_ICON_CHECKED, 0, IDB_CHECK_CHECKED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    Clear();
    ListMenuItem item;
    SetupMenuItem(&item, RECT{}, Data(u"x", c.icon), 0);
    item.Draw(&dc_, 0, kH);
    CBitmap cell;
    ASSERT_TRUE(cell.Attach(LoadBitmapCell(c.cell, c.bitmap)));
    CDC mem;
    mem.CreateCompatibleDC(&dc_);
    CBitmap* old = mem.SelectObject(&cell);
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(c.bitmap));
    CDC stripDc;
    stripDc.CreateCompatibleDC(&dc_);
    CBitmap* oldStrip = stripDc.SelectObject(&strip);
    int differing = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        differing += dc_.GetPixel(5 + x, 10 + y) != mem.GetPixel(x, y);
        differing += mem.GetPixel(x, y) != stripDc.GetPixel(12 * c.cell + x, y);
      }
    }
    EXPECT_EQ(differing, 0);
    stripDc.SelectObject(oldStrip);
    mem.SelectObject(old);
  }
  // Types without a picture draw nothing, but 7 keeps the icon's room.
  for (int icon : {static_cast<int>(MENU_ICON_NONE), static_cast<int>(MENU_ICON_BLANK), 42}) {
    Clear();
    ListMenuItem::DrawIcon(&dc_, RECT{5, 10, 17, 22}, icon);
    EXPECT_EQ(Count(kRed, CRect(5, 10, 17, 22)), 144);
  }
  EXPECT_EQ(LoadBitmapCell(0, 9999), nullptr);
}

TEST_F(ListMenuItemTest, LongTextsAreShortenedByTheAverageCharacterWidth) {
  // 40 characters in a rectangle too narrow: keep width / average - 4.
  const CString text(u"abcdefghijabcdefghijabcdefghijabcdefghij");
  const int width = dc_.GetTextExtent(text).cx;
  const int average = width / 40;
  const CString shortened = ListMenuItem::ShortenText(&dc_, text, 150);
  EXPECT_EQ(shortened, text.Left(150 / average - 4) + u"...");
  // A text that fits stays whole.
  EXPECT_EQ(ListMenuItem::ShortenText(&dc_, u"Leave Room", 150), CString(u"Leave Room"));
  EXPECT_EQ(ListMenuItem::ShortenText(&dc_, u"", 0), CString(u""));
}

TEST_F(ListMenuItemTest, TextsOfCharactersWithoutWidthDoNotBreakShortening) {
  // Combining marks from a name someone else chose: the average width is
  // below one pixel, which must not divide by zero.
  CString marks(u"W");
  for (int i = 0; i < 200; ++i) marks += u"\u0301";
  const CString shortened = ListMenuItem::ShortenText(&dc_, marks, 3);
  EXPECT_EQ(shortened.Right(3), CString(u"..."));
  EXPECT_LE(shortened.GetLength(), marks.GetLength() + 3);
  // A rectangle narrower than four characters keeps none.
  const CString wide(u"WWWWWWWWWW");
  EXPECT_EQ(ListMenuItem::ShortenText(&dc_, wide, 1), CString(u"..."));
  ListMenuItem item;
  MenuItemData d = Data(marks);
  d.rect = RECT{5, 10, 12, 30};
  SetupMenuItem(&item, RECT{}, d, 1);
  item.Draw(&dc_, 0, kH);  // no crash
}

TEST_F(ListMenuItemTest, TheArgumentIsDrawnAtTheRightWhenAsked) {
  ListMenuItem item;
  MenuItemData d = Data(u"Lobby");
  d.argument = u"(12/50)";
  SetupMenuItem(&item, RECT{}, d, 0);
  item.Draw(&dc_, 0, kH);
  const CRect right(140, 11, 185, 29);
  EXPECT_EQ(Count(kBlack, right), 0);
  d.showArgument = 1;
  SetupMenuItem(&item, RECT{}, d, 0);
  item.Draw(&dc_, 0, kH);
  EXPECT_GT(Count(kBlack, right), 10);
  EXPECT_EQ(item.GetText(), CString(u"Lobby"));
  EXPECT_EQ(item.GetArgument(), CString(u"(12/50)"));
}

// A hostile count from the server keeps its width at the right; the name is
// shortened with its ellipsis into what is left and never drawn under the
// count, selected or not.
TEST_F(ListMenuItemTest, AWideArgumentKeepsItsPlaceAndTheTextIsShortenedBeforeIt) {
  // A row as wide as a landscape screen's, for room to spare beside the count.
  constexpr int kRight = 315;
  CBitmap wide;
  wide.CreateBitmap(kRight + 5, kH, 1, 32, nullptr);
  dc_.SelectObject(&wide);
  const CString count(u"(2147483647/2147483647)");
  const int countLeft = kRight - dc_.GetTextExtent(count).cx;
  ASSERT_GT(countLeft, 60) << "the fixture's row must leave the name some room";
  const auto draw = [&](const CString& name, int selected) {
    const CRect all(0, 0, kRight + 5, kH);
    dc_.FillSolidRect(&all, kRed);
    MenuItemData d = Data(name, MENU_ICON_ROOM);
    d.rect.right = kRight;
    d.argument = count;
    d.showArgument = 1;
    ListMenuItem item;
    SetupMenuItem(&item, RECT{}, d, selected);
    item.Draw(&dc_, 0, kH);
    std::vector<COLORREF> pixels;
    for (int y = 10; y < 30; ++y) {
      for (int x = countLeft; x < kRight; ++x) pixels.push_back(dc_.GetPixel(x, y));
    }
    return pixels;
  };
  for (int selected : {0, 1}) {
    SCOPED_TRACE(selected);
    const std::vector<COLORREF> alone = draw(u"A", selected);
    for (const CString& name : {CString(u"Lobby of the longest room name anyone ever chose"),
                                CString(u"WWWWWWWWWWWWiiiiiiiiiiiiiiiiiiiiiiiiiii")}) {
      EXPECT_EQ(alone, draw(name, selected)) << "the count is drawn as it is beside a short name";
      EXPECT_EQ(Count(kBlack, CRect(countLeft - 2, 10, countLeft, 30)), 0) << "a gap before the count";
      EXPECT_GT(Count(kBlack, CRect(19, 10, countLeft - 2, 30)), 10) << "the name is drawn";
    }
  }
  dc_.SelectObject(&bitmap_);
  // However the widths mix, the shortened text and its ellipsis fit.
  for (const CString& text :
       {CString(u"WWWWWWWWWWiiiiiiiiiiiiiiiiiiiiii"), CString(u"iiiiiiiiiiiiiiiiWWWWWWWWWWWWWW")}) {
    for (int width : {12, 30, 60, 100}) {
      const CString shortened = ListMenuItem::ShortenText(&dc_, text, width);
      EXPECT_EQ(shortened.Right(3), CString(u"...")) << width;
      if (shortened.GetLength() > 3) {
        EXPECT_LE(dc_.GetTextExtent(shortened).cx, width) << width;
      }
    }
  }
}

}  // namespace
