// The popup menu's settings mode over a running session, driven by keys:
// each toggle writes its setting and shows its new value, and the blocked
// users come from the gateway, can be unblocked, and Back returns to the
// settings. Also the block list's cutting and the presence codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "catalogue.h"
#include "contacts/contact_menu_result.h"
#include "menu_steps.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "pages/search_profile_dlg.h"
#include "res/resource_ids.h"
#include "store/settings_store.h"
#include "ui/message_box_dlg.h"

namespace {

using namespace test_support;
using namespace menus_test;

// A name counts only once a semicolon ends it, so "a;b" yields just "a" and the unfinished "b" is
// dropped. An empty name in first place ends the cut with nothing, as ";a;" shows, yet an empty
// one further on is kept: "a;;b;" gives three names.
TEST(BlockListTest, CutsNamesAtTheirSemicolons) {
  const struct {
    const char16_t* list;
    std::vector<const char16_t*> names;
  } cases[] = {
      {u"a;b;", {u"a", u"b"}}, {u"a;b", {u"a"}}, {u";a;", {}}, {u"a;;b;", {u"a", u"", u"b"}}, {u"", {}},
  };
  for (const auto& c : cases) {
    const std::vector<CString> names = CPopupMenuDlg::CutBlockList(c.list);
    // The sizes must match before the loop runs, because it indexes the expected names by the
    // result's length.
    ASSERT_EQ(c.names.size(), names.size()) << CString(c.list).ToUtf8();
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(CString(c.names[i]), names[i]);
  }
}

// The code is looked up from the item's text, so moving menu items cannot change the presence that
// is sent. A text outside the four known ones gives 0.
TEST(PresenceCodeTest, FollowsTheTextNotTheItemOrder) {
  EXPECT_EQ(PRESENCE_ONLINE, CPopupMenuDlg::PresenceCodeFor(u"Online"));
  EXPECT_EQ(PRESENCE_AWAY, CPopupMenuDlg::PresenceCodeFor(u"Away"));
  EXPECT_EQ(PRESENCE_BUSY, CPopupMenuDlg::PresenceCodeFor(u"Busy"));
  EXPECT_EQ(PRESENCE_OFFLINE, CPopupMenuDlg::PresenceCodeFor(u"Appear Offline"));
  EXPECT_EQ(0, CPopupMenuDlg::PresenceCodeFor(u"Invisible"));
}

// Reading stops at the first character that cannot belong to the number, so "12;Work" gives 12.
// Text that does not begin with a number gives 0, and a number too large for an int is held at
// 2147483647.
TEST(ReadDecimalTest, ReadsTheLeadingNumber) {
  const std::pair<const char16_t*, int> cases[] = {{u"30", 30}, {u"-4", -4}, {u"12;Work", 12},
                                                   {u"", 0},    {u"x1", 0},  {u"99999999999", 2147483647}};
  for (const auto& [text, value] : cases) EXPECT_EQ(value, ReadDecimal(text)) << CString(text).ToUtf8();
}

using PopupSettingsTest = MenuSessionTest;

// These steps need the contact list in front with its keys on, so callers append them after
// Ready(). The settings popup opens over the main menu, which is why Back from the settings leads
// to the contact menu before everything is closed.
std::vector<Step> OpenSettings() {
  auto steps = OpenMenuOn([](CContactTree& tree) { return tree.GetChatRoomsItem(); });
  steps.push_back(Choose<CMainMenuDlg>(u"Settings"));
  steps.push_back(Expect("the settings menu", [] { return Popup() != nullptr; }));
  return steps;
}

TEST_F(PopupSettingsTest, TogglesWriteTheSettingAndShowTheNewValue) {
  const struct {
    const char16_t* item;
    int (*read)();
  } toggles[] = {
      {u"Sound", &ReadSoundSetting}, {u"Emoticons", &ReadEmoticonsSetting}, {u"Save Password", &ReadPasswordSetting}};
  auto steps = Ready();
  Append(steps, OpenSettings());
  for (const auto& t : toggles) {
    // The steps are all built before the application runs, so the old value can only be read
    // inside a step. The shared pointer carries it from the step that toggles to the step that
    // checks.
    auto before = std::make_shared<int>(0);
    steps.push_back(Expect(
        std::string("toggle ") + CString(t.item).ToUtf8(), [] { return Popup() != nullptr; },
        [t, before] {
          *before = t.read();
          const int index = IndexOf(Popup()->Menu(), t.item);
          EXPECT_EQ(CString(*before ? u"ON" : u"OFF"), Popup()->Menu().GetItemArgument(index));
          RunItem(Popup(), t.item);
        }));
    // Waiting for the stored value to differ from the old one proves the write; the argument is
    // then checked against the opposite text. With 1 stored before, the item must go from ON to
    // OFF.
    steps.push_back(Expect(
        "written and shown", [t, before] { return Popup() && t.read() != *before; },
        [t, before] {
          const int index = IndexOf(Popup()->Menu(), t.item);
          EXPECT_EQ(CString(*before ? u"OFF" : u"ON"), Popup()->Menu().GetItemArgument(index));
        }));
  }
  steps.push_back(Expect(
      "the password follows Save Password", [] { return Popup() != nullptr; },
      [] {
        // Holds whichever way the toggle went: a non-zero setting means the session's password is
        // stored, zero means the stored password is empty.
        EXPECT_EQ(ReadPasswordSetting() ? GetMainDlg()->Session().UserPassword() : CString(), ReadPassword());
        const int grey = IndexOf(Popup()->Menu(), u"Current Connection");
        EXPECT_EQ(0, Popup()->Menu().IsItemSelectable(grey));
        EXPECT_EQ(CString(u"TCP"), Popup()->Menu().GetItemArgument(grey));
        Press(VK_TSOFT1);  // Back closes the settings
      }));
  steps.push_back(Expect(
      "back in the contact menu", [] { return MainMenu() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
}

TEST_F(PopupSettingsTest, BlockedUsersAreListedUnblockedAndBackReturnsToTheSettings) {
  // Opening the blocked users asks the gateway each time, and this test opens them twice, so two
  // replies are scripted. The request count at the end confirms that nothing was reused.
  gw.Script(PKT_GET_BLOCK_LIST,
            {gateway::ScriptedReply{*gateway::BuildPacketFromText("PKT_BLOCK_LIST 2=\"spam1;troll;\"")},
             gateway::ScriptedReply{*gateway::BuildPacketFromText("PKT_BLOCK_LIST 2=\"spam1;troll;\"")}});
  auto steps = Ready();
  Append(steps, OpenSettings());
  steps.push_back(Choose<CPopupMenuDlg>(u"Blocked Users"));
  // The block list and the settings are levels of the same popup, so its presence alone cannot
  // tell them apart: level 1 is the list, level 0 the settings.
  steps.push_back(Expect(
      "the block list", [] { return Popup() && Popup()->GetSubListLevel() == 1; },
      [] {
        EXPECT_EQ((std::vector<CString>{u"spam1", u"troll"}), Texts(Popup()->Menu()));
        Press(VK_TBACK);  // the Back key goes up one level, as the Back soft key does
      }));
  steps.push_back(Expect(
      "the settings again", [] { return Popup() && Popup()->GetSubListLevel() == 0; },
      [] { EXPECT_EQ(CString(u"Save Password"), Popup()->Menu().GetItemText(0)); }));
  steps.push_back(Choose<CPopupMenuDlg>(u"Blocked Users"));
  steps.push_back(Expect(
      "the block list again", [] { return Popup() && Popup()->GetSubListLevel() == 1; },
      [] {
        // One Down moves from "spam1" to "troll", so the request must name the second user and not
        // simply the first.
        Press(VK_DOWN);
        Press(VK_TSOFT2);  // Unblock
      }));
  // Unlike Back, unblocking closes the popup and the contact menu beneath it together.
  steps.push_back(Expect(
      "unblocked: the whole menu ends", [] { return MenusClosed(); },
      [this] {
        const auto unblocks = Requests(gw, PKT_BLOCK_USER);
        ASSERT_EQ(1u, unblocks.size());
        EXPECT_EQ(CString(u"troll"), unblocks[0].GetField(1).GetString());
        EXPECT_EQ(BLOCK_USER_UNBLOCK, unblocks[0].GetField(2).GetByte());
        EXPECT_EQ(2u, Requests(gw, PKT_GET_BLOCK_LIST).size());
        EXPECT_EQ(2, Requests(gw, PKT_GET_BLOCK_LIST)[0].GetField(1).GetByte());
      }));
  RunApplication(std::move(steps));
}

// With no names to show, the menu reports it in a box and never goes down a level, so one Back
// from the settings is enough to reach the contact menu.
TEST_F(PopupSettingsTest, AnEmptyBlockListIsSaidAndTheSettingsStay) {
  gw.Script(PKT_GET_BLOCK_LIST, {gateway::ScriptedReply{*gateway::BuildPacketFromText("PKT_BLOCK_LIST 2=\"\"")}});
  auto steps = Ready();
  Append(steps, OpenSettings());
  steps.push_back(Choose<CPopupMenuDlg>(u"Blocked Users"));
  steps.push_back(Expect(
      "the empty list", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"Your block list is empty."), TopBox()->GetText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the settings stay", [] { return Popup() && Popup()->GetSubListLevel() == 0; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "back in the contact menu", [] { return MainMenu() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
}

TEST_F(PopupSettingsTest, AServerEntryOpensItsPageInTheViewerAndTheMenuEndsWithIt) {
  auto steps = Ready();
  // The entry is added before the settings are opened, so the session already has it when that
  // menu appears.
  steps.push_back(Expect("a server entry", nullptr, [] {
    GetMainDlg()->Session().AddServerMenuEntry({3, 2, u"Themes", u"http://127.0.0.1:9/themes"});
  }));
  Append(steps, OpenSettings());
  steps.push_back(Expect(
      "the entry", [] { return Popup() != nullptr; }, [] { RunItem(Popup(), u"Themes"); }));
  steps.push_back(Expect(
      "its page in the viewer", [] { return Top<CSearchProfileDlg>() != nullptr; },
      [] {
        EXPECT_EQ(CString(u"http://127.0.0.1:9/themes"), Top<CSearchProfileDlg>()->GetUrl());
        Press(VK_TSOFT1);  // Close
      }));
  // Closing the page must not uncover the settings again, so both the viewer and the popup are
  // checked.
  steps.push_back(Expect("the settings menu ended with the page",
                         [] { return Top<CSearchProfileDlg>() == nullptr && Popup() == nullptr; }));
  RunApplication(std::move(steps));
}

TEST_F(PopupSettingsTest, ServerEntryClearCacheAndAbout) {
  auto steps = Ready();
  steps.push_back(Expect("server entries", nullptr, [] {
    GetMainDlg()->Session().AddServerMenuEntry({3, 2, u"Themes", u"http://127.0.0.1:9/themes"});
    GetMainDlg()->Session().AddServerMenuEntry({3, 50, u"Nowhere", u"http://127.0.0.1:9/x"});
  }));
  Append(steps, OpenSettings());
  steps.push_back(Expect(
      "the server entry between Sound and Blocked Users", [] { return Popup() != nullptr; },
      [] {
        // Comparing the whole list also proves that "Nowhere" gets no item, while "Themes" lands
        // at index 2.
        EXPECT_EQ(
            (std::vector<CString>{u"Save Password", u"Sound", u"Themes", u"Blocked Users", u"Current Connection",
                                  u"Emoticons", u"Clear Cache", u"Camera Settings", u"Camera Retest", u"About zintu"}),
            Texts(Popup()->Menu()));
        RunItem(Popup(), u"Camera Settings");  // grey: nothing
      }));
  // The selection resting on the grey item shows that the keys were handled and the popup survived
  // Enter. Clear Cache is then one Up press away, from index 7 to 6.
  steps.push_back(Expect(
      "Camera Settings did nothing",
      [] { return Popup() && Popup()->Menu().GetItemText(Popup()->Menu().GetSelection()) == u"Camera Settings"; },
      [] { RunItem(Popup(), u"Clear Cache"); }));
  steps.push_back(Expect(
      "the cache is clear", [] { return BoxShown(u"Zintu"); },
      [] {
        EXPECT_EQ(CString(u"System Cache is clear!"), TopBox()->GetText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "About", [] { return Popup() != nullptr; }, [] { RunItem(Popup(), u"About zintu"); }));
  steps.push_back(Expect(
      "the About box", [] { return TopBox() != nullptr; }, [] { Press(VK_TSOFT1); }));
  // Clear Cache and About leave the settings open after their boxes, unlike a server entry, so
  // Back is pressed once for the settings and once for the contact menu.
  steps.push_back(Expect(
      "the settings stay", [] { return Popup() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "back in the contact menu", [] { return MainMenu() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
}

}  // namespace
