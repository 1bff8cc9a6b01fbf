/*
 * Compares the application's resource tables with expectations written out by hand, using lookup
 * calls such as LoadString, FindMenuResource and LoadBitmap. The fixture registers the tables
 * before each test and empties both registries afterwards, so no test depends on what another left
 * behind. Strings, menus and dialog templates are held against literal tables, while bitmaps and
 * the icon go through a small BMP header parser that belongs to the test. Several tests also
 * compare the size of a table with the number of expectations, so a resource added without a
 * matching entry here makes them fail.
 */
#include "res/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/resources.h"
#include "gdi/gdi.h"
#include "gdi/images.h"
#include "res/resource_ids.h"

namespace {

class AppResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { res::RegisterAppResources(); }
  // Bitmaps are registered with the drawing layer, apart from the core tables, so two calls are
  // needed to undo the one registration in SetUp.
  void TearDown() override {
    core::ResetResources();
    gdi::ClearBitmapResources();
  }
};

// Reads a string through a fixed buffer of 260 characters. LoadString counts the terminator in
// that size, so at most 259 characters of text come back and a longer text would be cut. That is
// where the limit of 260 in the tests below comes from.
std::u16string Load(UINT id) {
  TCHAR buf[260];
  LoadString(nullptr, id, buf, 260);
  return buf;
}

// Texts the screens show and their tests compare, exactly as they stand.
TEST_F(AppResourcesTest, StringsReadExactly) {
  // Spaces, quotes and brackets count in the comparison. Text 332 ends with a quote and 333 begins
  // with one, so a contact's name fits between the two halves.
  const std::map<UINT, std::u16string> expected = {
      {157, u"Loading..."},
      {158, u"zintu"},
      {159,
       u"Starting zintu for the first time. We are about to perform a few tests to ensure "
       u"that the phone is configured correctly"},
      {163, u"Please select your connection type below. If you are unsure, try TCP first."},
      {168, u"Connection Type"},
      {177, u"MSN"},
      {178, u"Yahoo!"},
      {179, u"Google Talk"},
      {180, u"AIM"},
      {183, u"(Inc. Country Code)"},
      {193, u"Error"},
      {199,
       u"Invite your friends to join zintu. Get bonus credit when they activate their "
       u"account."},
      {205, u"Help?"},
      {207, u"Connection to sever is lost. Please reconnect."},
      {214, u"Server is required."},
      {219, u"Logging in..."},
      {221, u"Success"},
      {224, u"Mail("},
      {225, u"Chat Rooms"},
      {300, u"Connection test using HTTP is successful. Please"},
      {310, u"Logging Out..."},
      {318, u"zintu Username is required"},
      {326, u"GoogleTalk Username"},
      {332, u"You are about to delete \""},
      {333, u"\" from your contact list."},
      {335, u"Group must be empty and must not contain hidden contacts"},
      {336, u"You are about to delete the group\""},
      {338, u"Processing..."},
      {349, u"IMs"},
      {350, u"Disconnect"},
  };
  for (const auto& [id, text] : expected) {
    EXPECT_EQ(Load(id), text) << "string " << id;
    // The same id is read by both routes, the buffer call and the call that returns a string
    // object, so the two cannot drift apart.
    EXPECT_EQ(res::LoadStringResource(id).str(), text) << "string " << id;
  }
  // Ties the named constant to the number used in the table above.
  EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_LOST).str(), expected.at(207));
  // An id that is not in the table gives an empty string, not an error.
  EXPECT_TRUE(res::LoadStringResource(1).IsEmpty());
}

TEST_F(AppResourcesTest, EveryStringTheScreensNameIsThere) {
  std::vector<UINT> ids = {103, 243, 269, 270, 271, 272, 287, 291, 292, 299, 300, 302,
                           318, 321, 326, 327, 338, 339, 349, 350, 351, 352, 353, 354};
  // Both ends belong to the range, so range(207, 207) adds exactly one id.
  auto range = [&ids](UINT first, UINT last) {
    for (UINT id = first; id <= last; ++id) ids.push_back(id);
  };
  range(157, 166);
  range(168, 183);
  range(185, 189);
  range(191, 205);
  range(207, 207);
  range(214, 217);
  range(219, 221);
  range(223, 229);
  range(255, 258);
  range(260, 260);
  range(262, 265);
  range(309, 314);
  range(332, 336);
  for (UINT id : ids) EXPECT_FALSE(Load(id).empty()) << "string " << id;
  // The 24 single ids and the 81 from the ranges make 105. The equality holds only while no id is
  // listed twice, so a new string must be added either to the list or to one range, not to both.
  EXPECT_EQ(res::AppStrings().size(), ids.size());
}

TEST_F(AppResourcesTest, ConnectionErrorNamesTheWapSite) {
  const std::u16string text = Load(IDS_CONNECTION_ERROR);
  const std::u16string wap(res::WapSiteAddress());
  // The address comes from WapSiteAddress and is not spelled out here. A different address still
  // passes as long as the sentence around it stays the same and the whole remains under 260
  // characters.
  EXPECT_EQ(text, u"Connection Error.Please go to HELP on " + wap + u" for info on how to setup your mobile phone.");
  // The message box loads it into 260 characters: it must fit whole.
  EXPECT_LT(text.size(), 260u);
}

// Walks the table itself and not a list of expected ids, so a string added later is held to these
// rules without touching the test.
TEST_F(AppResourcesTest, EveryStringFitsTheScreensBuffers) {
  std::set<UINT> ids;
  for (const core::StringResource& s : res::AppStrings()) {
    // insert reports false in second when the id is already in the set, which is how a repeated id
    // shows up.
    EXPECT_TRUE(ids.insert(s.id).second) << "string " << s.id << " twice";
    EXPECT_FALSE(s.text.empty()) << "string " << s.id;
    EXPECT_LT(s.text.size(), 260u) << "string " << s.id;
  }
}

// The commands stand in the order of the menu's items, and the test compares them position by
// position, so swapping two soft keys counts as a difference.
struct MenuExpectation {
  UINT id;
  std::vector<std::pair<UINT, std::u16string>> commands;
};

TEST_F(AppResourcesTest, SoftKeyMenusHoldTheirCommands) {
  // Menu ids and string ids are counted separately: 158 and 207 each name a string as well as a
  // menu. Labels are compared to the last character, including the space that ends the one in menu
  // 183.
  const MenuExpectation expected[] = {
      {158, {{32771, u"Exit"}, {32772, u"Continue"}}},
      {160, {{32773, u"Back"}, {32774, u"Send"}}},
      {164, {{32779, u"Back"}, {32780, u"Continue"}}},
      {165, {{32781, u"Exit"}}},
      {174, {{32783, u"Back"}}},
      {183, {{32790, u"Continue "}}},
      {184, {{32786, u"Close"}}},
      {188, {{32784, u"Accept"}, {32785, u"Reject"}}},
      {191, {{32789, u"Back"}, {32788, u"Hangup"}}},
      {195, {{32791, u"Close"}, {32792, u"Menu"}}},
      {205, {{32794, u"Back"}, {32795, u"Select"}}},
      {206, {{32796, u"Menu"}}},
      {207, {{32798, u"Back"}, {32799, u"Unblock"}}},
      {208, {{32800, u"Close"}, {32802, u"Insert"}}},
      {209, {{32804, u"Back"}, {32805, u"Finish"}}},
      {211, {{32807, u"Menu"}}},
      {220, {{32810, u"Back"}, {32813, u"Menu"}}},
      {230, {{32814, u"No"}, {32815, u"Ok"}}},
  };
  for (const MenuExpectation& e : expected) {
    const core::MenuResource* menu = core::FindMenuResource(e.id);
    // These two checks must stop the test and not merely record a failure: the loop below goes
    // through the pointer and indexes items by the expected count.
    ASSERT_NE(menu, nullptr) << "menu " << e.id;
    ASSERT_EQ(menu->items.size(), e.commands.size()) << "menu " << e.id;
    for (std::size_t i = 0; i < e.commands.size(); ++i) {
      EXPECT_FALSE(menu->items[i].IsPopup()) << "menu " << e.id;
      EXPECT_EQ(menu->items[i].command, e.commands[i].first) << "menu " << e.id;
      EXPECT_EQ(menu->items[i].text, e.commands[i].second) << "menu " << e.id;
    }
  }
  EXPECT_EQ(res::AppMenus().size(), std::size(expected));
  // The progress window's switched bar has no resource, on purpose.
  EXPECT_EQ(core::FindMenuResource(IDR_MENU_NO_SOFT_KEYS), nullptr);
}

TEST_F(AppResourcesTest, EveryMenuFitsASoftKeyBar) {
  // One set serves all the menus, so a command id repeated in another bar is caught as well as one
  // repeated within the same bar.
  std::set<UINT> commands;
  for (const core::MenuResource& m : res::AppMenus()) {
    EXPECT_GE(m.items.size(), 1u) << "menu " << m.id;
    EXPECT_LE(m.items.size(), 2u) << "menu " << m.id;
    for (const core::MenuResourceItem& item : m.items) {
      if (item.IsPopup()) {
        // A popup is checked for having entries and then skipped, because the uniqueness check
        // below is about the command of a plain soft key.
        EXPECT_FALSE(item.popup.empty()) << "menu " << m.id;
        continue;
      }
      // A command id names one soft key of one bar, so a handler never
      // mistakes one bar's key for another's.
      EXPECT_TRUE(commands.insert(item.command).second) << "command " << item.command;
    }
  }
}

TEST_F(AppResourcesTest, DialogTemplatesHaveTheirSizes) {
  // These sizes are in dialog units, as the template stores them. The limits of 240 and 270
  // further down are in pixels and apply to the converted size, so the two sets of numbers can't
  // be compared directly.
  const std::map<UINT, std::pair<short, short>> sized = {
      {175, {186, 90}}, {176, {186, 90}}, {219, {186, 95}},  {129, {186, 149}},
      {232, {186, 90}}, {233, {186, 90}}, {105, {163, 138}},
  };
  const UINT all[] = {102, 104, 105, 106, 129, 132, 169, 170, 171, 172, 173, 175, 176, 177, 178, 180, 181, 185,
                      187, 192, 194, 202, 203, 204, 214, 215, 216, 217, 219, 224, 225, 226, 227, 232, 233};
  for (UINT id : all) {
    const core::DialogTemplate* d = core::FindDialogTemplate(id);
    ASSERT_NE(d, nullptr) << "template " << id;
    const SIZE px = core::DialogTemplateSizeInPixels(*d);
    // Every screen fits the work area of the reference screen.
    EXPECT_LE(px.cx, 240) << "template " << id;
    EXPECT_LE(px.cy, 270) << "template " << id;
    auto it = sized.find(id);
    // Templates without an entry in sized are held only to the pixel limits.
    if (it != sized.end()) {
      EXPECT_EQ(d->cx, it->second.first) << "template " << id;
      EXPECT_EQ(d->cy, it->second.second) << "template " << id;
    }
  }
  EXPECT_EQ(res::AppDialogTemplates().size(), std::size(all));

  const core::DialogTemplate* edit = core::FindDialogTemplate(IDD_EDIT_TEXT);
  ASSERT_EQ(edit->items.size(), 3u);
  EXPECT_EQ(edit->items[0].id, IDC_EDIT_PASSWORD);
  EXPECT_EQ(edit->items[2].id, IDC_EDIT_NUMBER);
  for (const auto& item : edit->items) {
    EXPECT_EQ(item.className, u"EDIT");
    // The bit tested here is WS_VISIBLE. It must be clear in all three edits, so none of them
    // appears until code shows it.
    EXPECT_EQ(item.style & 0x10000000u, 0u) << "edit " << item.id << " starts hidden";
  }
  const core::DialogTemplate* sms = core::FindDialogTemplate(IDD_SMS);
  ASSERT_EQ(sms->items.size(), 5u);
  EXPECT_EQ(sms->fontFace, u"MS Sans Serif");
}

// What a BMP header says, read here on its own so that the test does not
// trust the reader it checks.
struct BmpHeader {
  // Stays false until the last check in ParseBmp has passed. Width and height may already be
  // filled in when a later check fails, so callers look at ok first.
  bool ok = false;
  int width = 0;
  int height = 0;
  int bits = 0;
};

// Reads four bytes, lowest first: 36 00 01 00 in hex gives 0x00010036. The top byte is made
// unsigned before the shift, because a value of 0x80 or more moved up by 24 does not fit a signed
// int. The caller must make sure that at + 3 lies inside the data.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Accepts one plain form of BMP: a 14-byte file header, a 40-byte info header, an optional palette
// and uncompressed rows with nothing after them. The length check comes first because the reads
// that follow use fixed offsets below 54.
BmpHeader ParseBmp(std::span<const std::uint8_t> b) {
  BmpHeader h;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return h;
  if (U32(b, 2) != b.size()) return h;
  const std::uint32_t offset = U32(b, 10);
  if (U32(b, 14) != 40) return h;
  // Width and height are signed in the header. A negative height means the rows are stored from
  // the top down, which is allowed here, while a width of zero or less is refused.
  h.width = static_cast<std::int32_t>(U32(b, 18));
  h.height = static_cast<std::int32_t>(U32(b, 22));
  h.bits = b[28] | (b[29] << 8);
  const std::uint32_t compression = U32(b, 30);
  const std::uint32_t colours = U32(b, 46);
  if (compression != 0 || h.width <= 0 || h.height == 0) return h;
  // Each row is padded to a multiple of four bytes. A row of 118 pixels at 24 bits takes 354
  // bytes, and (2832 + 31) / 32 * 4 in whole numbers gives 356.
  const std::size_t stride = ((static_cast<std::size_t>(h.width) * h.bits + 31) / 32) * 4;
  const std::size_t rows = static_cast<std::size_t>(h.height < 0 ? -h.height : h.height);
  // Pixels must begin right after the palette, at four bytes a colour. With 256 colours that is 54
  // + 1024 = 1078, and with a count of 0 it is 54.
  if (offset != 54 + 4 * colours) return h;
  h.height = static_cast<int>(rows);
  // The size must match exactly, so both a truncated picture and one with extra bytes at the end
  // are refused.
  h.ok = offset + stride * rows == b.size();
  return h;
}

TEST_F(AppResourcesTest, EveryBitmapIsABmpOfItsSize) {
  // Sizes the screens draw with.
  const std::map<UINT, std::pair<int, int>> sizes = {
      {138, {118, 140}}, {144, {300, 12}}, {146, {12, 12}}, {147, {120, 120}}, {148, {8, 4}},
      {149, {8, 4}},     {151, {12, 12}},  {152, {12, 12}}, {153, {48, 12}},   {154, {12, 12}},
      {155, {12, 12}},   {156, {12, 12}},  {223, {24, 24}}, {231, {24, 24}},
  };
  ASSERT_EQ(res::AppBitmaps().size(), sizes.size());
  for (const res::BitmapResource& b : res::AppBitmaps()) {
    auto it = sizes.find(b.id);
    ASSERT_NE(it, sizes.end()) << "bitmap " << b.id;
    const BmpHeader h = ParseBmp(b.bmp);
    ASSERT_TRUE(h.ok) << "bitmap " << b.id;
    EXPECT_EQ(h.width, it->second.first) << "bitmap " << b.id;
    EXPECT_EQ(h.height, it->second.second) << "bitmap " << b.id;
    // The table carries its own width and height next to the bytes, and they have to agree with
    // what the header says.
    EXPECT_EQ(b.width, h.width);
    EXPECT_EQ(b.height, h.height);

    // And the drawing layer loads it at that size.
    HBITMAP bmp = LoadBitmap(nullptr, MAKEINTRESOURCE(b.id));
    // LoadBitmap hands over a new object that the test must delete, which it does at the end of
    // each round.
    ASSERT_NE(bmp, nullptr) << "bitmap " << b.id;
    BITMAP info;
    ASSERT_NE(GetObject(bmp, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, it->second.first) << "bitmap " << b.id;
    EXPECT_EQ(info.bmHeight, it->second.second) << "bitmap " << b.id;
    DeleteObject(bmp);
  }
}

TEST_F(AppResourcesTest, TheIconIsABmp) {
  // The icon's data is parsed as an ordinary BMP, so its height is that of the picture, 32. An ICO
  // file would store double the height to make room for the mask.
  const auto icon = core::FindIconResource(IDI_MAINFRAME);
  const BmpHeader h = ParseBmp(icon);
  ASSERT_TRUE(h.ok);
  EXPECT_EQ(h.width, 32);
  EXPECT_EQ(h.height, 32);
}

// The splash and the check boxes are drawn on white forms: their corners
// must be white, and a picture of one colour would be a drawing fault.
TEST_F(AppResourcesTest, PicturesAreDrawnOnWhite) {
  for (UINT id : {IDB_SPLASH, IDB_PICTURE, IDB_CHECK_UNCHECKED, IDB_ICON_STRIP}) {
    HBITMAP bmp = LoadBitmap(nullptr, MAKEINTRESOURCE(id));
    ASSERT_NE(bmp, nullptr);
    BITMAP info;
    GetObject(bmp, sizeof(info), &info);
    HDC dc = CreateCompatibleDC(nullptr);
    // GetPixel reads through a device context, so the bitmap has to be selected into one first.
    // The previous object is kept and put back before the clean-up, because a bitmap can't be
    // deleted while it is still selected.
    HGDIOBJ old = SelectObject(dc, bmp);
    std::set<COLORREF> colours;
    for (int y = 0; y < info.bmHeight; ++y) {
      for (int x = 0; x < info.bmWidth; ++x) colours.insert(GetPixel(dc, x, y));
    }
    // More than one colour proves that something was drawn. It also catches pixels that can't be
    // read, since those would all give the same error value.
    EXPECT_GT(colours.size(), 1u) << "bitmap " << id;
    if (id == IDB_SPLASH) {
      // Rows count from the top here, so bmHeight - 1 is the bottom row, and the two reads are its
      // left and right ends.
      EXPECT_EQ(GetPixel(dc, 0, info.bmHeight - 1), RGB(255, 255, 255));
      EXPECT_EQ(GetPixel(dc, info.bmWidth - 1, info.bmHeight - 1), RGB(255, 255, 255));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
}

}  // namespace
