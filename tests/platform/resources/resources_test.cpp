/*
 * Tests looking up strings, menus, dialogs and icons by number, and converting dialog units to
 * pixels. The constant arrays make up one table, which the fixture registers before each of its
 * tests and clears afterwards, because registration is state shared by the whole process. A test
 * that registers another table or resets early relies on that clean-up too. The unit conversions
 * need no registered table and therefore run without the fixture.
 */
#include "core/resources.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

constexpr core::StringResource kStrings[] = {
    {10, u"Hello"},
    {11, u""},
    {12, u"Caf\u00e9 \u20ac"},
};

constexpr core::MenuResourceItem kPopupItems[] = {{501, u"One"}, {502, u"Two", core::kMenuItemGrayed}};
// An entry made from a number is a command, while one made from a text and an array is a popup
// holding that array's items.
constexpr core::MenuResourceItem kBarItems[] = {{500, u"Back"}, {u"Menu", kPopupItems}};
constexpr core::MenuResource kMenus[] = {{20, kBarItems}};

constexpr core::DialogTemplateItem kEdit[] = {{1000, u"EDIT", 0x40000000, u"", 4, 8, 100, 16}};
constexpr core::DialogTemplate kDialogs[] = {{30, 186, 90}, {31, 186, 149, kEdit}};

constexpr std::uint8_t kIconBytes[] = {'B', 'M', 1, 2, 3};
constexpr core::IconResource kIcons[] = {{40, kIconBytes}};

core::ResourceTable TestTable() {
  // The arrays have static storage, so the table stays valid after the return even where it refers
  // to them instead of copying.
  core::ResourceTable t;
  t.strings = kStrings;
  t.menus = kMenus;
  t.dialogs = kDialogs;
  t.icons = kIcons;
  return t;
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(core::RegisterResources(TestTable())); }
  void TearDown() override { core::ResetResources(); }
};

TEST_F(ResourcesTest, LoadStringCopiesAtMostMaxMinusOneAndTerminates) {
  struct Case {
    UINT id;
    int max;
    int expectedCount;
    std::u16string expectedText;
  };
  const Case cases[] = {
      {10, 260, 5, u"Hello"},  // room to spare
      {10, 6, 5, u"Hello"},    // exactly the text and its terminator
      {10, 5, 4, u"Hell"},     // one short: cut, still terminated
      {10, 2, 1, u"H"},
      {10, 1, 0, u""},   // room for the terminator only
      {11, 10, 0, u""},  // an empty string
      {12, 260, 6, u"Caf\u00e9 \u20ac"},
      {99, 10, 0, u""},  // unknown id: empty and 0
  };
  for (const Case& c : cases) {
    std::array<TCHAR, 300> buf;
    // The filler makes untouched places visible. The array is longer than the largest size passed,
    // 260, so reading the element at index max stays in bounds. For id 10 and max 5, "Hell" fills
    // 0 to 3, the terminator goes to 4, and 5 must still be '#'.
    buf.fill(u'#');
    const int n = LoadString(nullptr, c.id, buf.data(), c.max);
    EXPECT_EQ(n, c.expectedCount) << "id " << c.id << " max " << c.max;
    EXPECT_EQ(std::u16string(buf.data()), c.expectedText) << "id " << c.id << " max " << c.max;
    // Nothing is written past the given size.
    EXPECT_EQ(buf[static_cast<std::size_t>(c.max)], u'#') << "id " << c.id << " max " << c.max;
  }
}

TEST_F(ResourcesTest, LoadStringWithoutRoomWritesNothing) {
  TCHAR buf[4] = {u'x', u'y', u'z', 0};
  // Unlike a size of 1, which yields an empty string, a size of 0 or less has no place even for
  // the terminator, so the old text must remain.
  EXPECT_EQ(LoadString(nullptr, 10, buf, 0), 0);
  EXPECT_EQ(LoadString(nullptr, 10, buf, -5), 0);
  EXPECT_EQ(LoadString(nullptr, 10, nullptr, 10), 0);
  EXPECT_EQ(std::u16string(buf), u"xyz");
}

TEST_F(ResourcesTest, LookupsFindRegisteredResourcesOnly) {
  ASSERT_TRUE(core::FindStringResource(10).has_value());
  EXPECT_EQ(*core::FindStringResource(10), u"Hello");
  EXPECT_FALSE(core::FindStringResource(20).has_value());  // a menu id is not a string id

  const core::MenuResource* menu = core::FindMenuResource(20);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 2u);
  EXPECT_FALSE(menu->items[0].IsPopup());
  EXPECT_EQ(menu->items[0].command, 500u);
  ASSERT_TRUE(menu->items[1].IsPopup());
  EXPECT_EQ(menu->items[1].popup[1].flags, core::kMenuItemGrayed);
  EXPECT_EQ(core::FindMenuResource(10), nullptr);

  const core::DialogTemplate* d = core::FindDialogTemplate(31);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->cx, 186);
  ASSERT_EQ(d->items.size(), 1u);
  EXPECT_EQ(d->items[0].className, u"EDIT");
  EXPECT_EQ(core::FindDialogTemplate(32), nullptr);

  // Icons come back as a range of bytes, so an unknown id gives an empty range where menus and
  // dialogs give a null pointer.
  EXPECT_EQ(core::FindIconResource(40).size(), sizeof(kIconBytes));
  EXPECT_TRUE(core::FindIconResource(41).empty());
}

TEST_F(ResourcesTest, ResetForgetsEverything) {
  core::ResetResources();
  // Starts with a letter, so the check below proves that a failed lookup still writes the
  // terminator.
  TCHAR buf[8] = {u'q', 0};
  EXPECT_EQ(LoadString(nullptr, 10, buf, 8), 0);
  EXPECT_EQ(buf[0], u'\0');
  EXPECT_EQ(core::FindMenuResource(20), nullptr);
  EXPECT_EQ(core::FindDialogTemplate(30), nullptr);
  EXPECT_TRUE(core::FindIconResource(40).empty());
}

TEST_F(ResourcesTest, DuplicateIdsAreRefusedAndTheOldTableStays) {
  // Static, like the arrays below, so that they outlive the test body; TearDown runs after it.
  static constexpr core::StringResource dup[] = {{1, u"a"}, {1, u"b"}};
  core::ResourceTable bad;
  bad.strings = dup;
  EXPECT_FALSE(core::RegisterResources(bad));
  ASSERT_TRUE(core::FindStringResource(10).has_value());

  // The same number in two kinds is fine.
  static constexpr core::StringResource s[] = {{7, u"seven"}};
  static constexpr core::MenuResource m[] = {{7, kBarItems}};
  core::ResourceTable both;
  both.strings = s;
  both.menus = m;
  EXPECT_TRUE(core::RegisterResources(both));
  EXPECT_NE(core::FindMenuResource(7), nullptr);
  // An accepted table replaces the earlier one as a whole instead of being merged into it.
  EXPECT_FALSE(core::FindStringResource(10).has_value());
}

TEST(DialogUnitsTest, ConvertWithTheDialogBaseUnits) {
  // A horizontal unit is base/4 pixels, a vertical one base/8, rounded.
  EXPECT_EQ(core::DialogUnitsToPixelsX(4), 5);
  // The default base is 5 by 13 pixels: 4 units across make one base width and 8 units down one
  // base height, so 186 across is 186 * 5 / 4 = 232.5.
  EXPECT_EQ(core::DialogUnitsToPixelsY(8), 13);
  EXPECT_EQ(core::DialogUnitsToPixelsX(186), 233);  // 232.5 rounds up
  EXPECT_EQ(core::DialogUnitsToPixelsY(90), 146);   // 146.25
  EXPECT_EQ(core::DialogUnitsToPixelsY(149), 242);  // 242.125
  EXPECT_EQ(core::DialogUnitsToPixelsX(-2), -3);    // halves away from zero
  // Here the base is passed in: 10 * 8 / 4 = 20.
  EXPECT_EQ(core::DialogUnitsToPixelsX(10, {8, 16}), 20);

  // The right edge is 192 * 5 / 4 = 240, and the bottom 166 * 13 / 8 = 269.75, rounded to 270.
  const RECT r = core::DialogUnitsToPixels(RECT{4, 8, 192, 166});
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 13);
  EXPECT_EQ(r.right, 240);
  EXPECT_EQ(r.bottom, 270);

  const core::DialogTemplate t{1, 163, 138};
  const SIZE s = core::DialogTemplateSizeInPixels(t);
  EXPECT_EQ(s.cx, 204);  // 203.75
  EXPECT_EQ(s.cy, 224);  // 224.25
}

}  // namespace
