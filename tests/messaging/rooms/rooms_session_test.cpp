// Chat rooms and the chat menus, headless and driven by keys, against the
// demo gateway over loopback TCP: the rooms list with its pages, search and
// creation, joining a room and what its menu does (private chat, kick,
// leave), a group chat started from a private chat, blocking, photos, and
// a session lost under a waiting menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "catalogue.h"
#include "contacts/contacts_dlg.h"
#include "core/clock.h"
#include "messaging/chat_menu_launch.h"
#include "messaging/chat_room_menu_dlg.h"
#include "messaging/create_chat_room_dlg.h"
#include "messaging/search_room_dlg.h"
#include "messaging/send_photo_dlg.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "shell/picture_picker_dlg.h"
#include "support/contact_list_probe.h"
#include "support/opener_window.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "ui/chat_tab_bar.h"
#include "ui/edit_dialog.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace fs = std::filesystem;

namespace {

using namespace test_support;

// Finds the menu even while a box or progress window covers it, where MenuReady wants it in front.
// Null once the menu has closed, so conditions test it before use.
CChatRoomMenuDlg* MenuDlg() { return ShownOnStack<CChatRoomMenuDlg>(); }

// The menu in front and waiting for nothing.
bool MenuReady() {
  // Steps that press keys or read items wait for this, since a busy menu is still waiting for the
  // gateway.
  auto* menu = Top<CChatRoomMenuDlg>();
  return menu && !menu->Menu().IsBusy();
}

// Separators are included, so positions here are the menu's own indices. Without a menu the list
// is empty.
std::vector<CString> Items() {
  std::vector<CString> out;
  if (CChatRoomMenuDlg* menu = MenuDlg()) {
    for (int i = 0; i < menu->Menu().GetCount(); ++i) out.push_back(menu->Menu().GetItemText(i));
  }
  return out;
}

// Gives the first match, or -1 when the text is not listed or no menu is shown.
int IndexOf(const CString& text) {
  const auto items = Items();
  const auto it = std::find(items.begin(), items.end(), text);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Down to the item, as a person would (a separator is passed in one
// press), then Enter.
std::vector<Step> Choose(const CString& text) {
  // Two steps rather than one: the first moves the selection, and the second presses Enter only
  // after the menu reports the item as selected.
  std::string name = CString(text).ToUtf8();
  return {Expect(
              "the menu lists " + name, [text] { return MenuReady() && IndexOf(text) >= 0; },
              [text] {
                CChatRoomMenuDlg* menu = MenuDlg();
                // The item must not lie above the selection. The loop only counts downwards, so it
                // would give no presses and the second step would wait in vain.
                const int target = IndexOf(text);
                int presses = 0;
                // From Lobby at 0 to "More Rooms" at 6 the loop visits 1 to 6 and skips the
                // separator at 5, which makes five presses.
                for (int i = menu->Menu().GetSelection() + 1; i <= target; ++i) {
                  if (menu->Menu().GetItemText(i) != kMenuSeparator) ++presses;
                }
                PressTimes(VK_DOWN, presses);
              }),
          Expect(
              name + " selected", [text] { return MenuDlg() && MenuDlg()->Menu().GetSelection() == IndexOf(text); },
              [] { Press(VK_RETURN); })};
}

// The demo gateway's rooms in the order it lists them, which the page checks depend on. first +
// count must not exceed the 12 names.
std::vector<CString> RoomNames(int first, int count) {
  static const char16_t* kRooms[] = {u"Lobby",   u"Music",  u"Travel",      u"Football", u"Movies", u"Books",
                                     u"Cooking", u"Gaming", u"Photography", u"Jazz",     u"Hiking", u"Night Owls"};
  std::vector<CString> out;
  for (int i = first; i < first + count; ++i) out.push_back(kRooms[i]);
  return out;
}

std::vector<CString> Concat(std::vector<CString> a, const std::vector<CString>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// True when a T is in front and waiting for nothing. A box over the form makes this false, so it
// also tells when the box has gone.
template <class T>
bool FormReady() {
  auto* form = Top<T>();
  return form && !form->IsBusy();
}

// Drives the application through scripted steps. `result` is how they learn that the opened menu
// has returned, and `contacts` gives them the tab bar.
class RoomsTest : public SessionFixture {
 protected:
  void TearDown() override {
    // The opener window is made inside the session, so it goes before the base fixture takes the
    // session down.
    opener.reset();
    SessionFixture::TearDown();
  }

  // Signs in, opens what `open` opens from a message handler over the
  // contact list (as a menu command would), then runs `steps`.
  void Run(std::function<INT_PTR(CContactsDlg*)> open, std::vector<Step> steps) {
    // `open` is copied into the callback because it runs later, once the login steps are through.
    std::vector<Step> all = LoggedInSession([this, open] {
      contacts = accounts_test::ContactListInFront();
      opener = std::make_unique<OpenerWindow>();
      // Opening a menu is modal and returns only when the menu ends. Posting it lets this step
      // finish, so the following ones can drive the menu, and `result` is set only after it
      // closes.
      opener->Post([this, open] { result = open(contacts); });
    });
    Append(all, std::move(steps));
    // The tests hand in lambdas that refer to their own locals, which works because the steps are
    // run before Run returns.
    RunApplication(std::move(all));
  }

  // Waits for the first screen before the given steps, so a test can start with Choose straight
  // away.
  void RunRoomsList(std::vector<Step> steps) {
    std::vector<Step> all = {Expect("the first rooms screen", [] { return MenuReady(); })};
    Append(all, std::move(steps));
    Run([](CContactsDlg* parent) { return OpenChatRoomsMenu(parent); }, std::move(all));
  }

  // Joins Music from the rooms list; the room's tab opens with its
  // greeting and the chat menu is opened on it with the Menu soft key.
  std::vector<Step> InRoomMenu() {
    // Joining ends the rooms list, so the menu opened afterwards is a new dialog of the same
    // class.
    std::vector<Step> steps = Choose(u"Music");
    steps.push_back(Expect(
        "the room's tab, in front", [this] { return RoomTabShown(); }, [] { Press(VK_TSOFT1); }));
    // The mode is checked as well because the rooms list is also a CChatRoomMenuDlg and would pass
    // MenuReady alone.
    steps.push_back(Expect("the room's menu", [] { return MenuReady() && MenuDlg()->GetMode() == CHAT_MENU_ROOM; }));
    return steps;
  }

  bool RoomTabShown() const {
    // The rooms list must have returned IDOK and the contact list be in front before the tab bar
    // is looked at.
    if (result != IDOK || !accounts_test::ContactListInFront()) return false;
    CChatTabBar* bar = contacts->GetTabBar();
    // No bar counts as no tab. The test for index > 0 below refuses both -1, not found, and the
    // first tab.
    const int index = bar ? bar->FindTab(CHAT_TAB_ROOM, u"Music") : -1;
    return index > 0 && bar->GetCurrent() == index;
  }

  // From the room's menu: a private chat with anna, whose tab is then in
  // front, and her chat's menu opened.
  std::vector<Step> InPrivateChatMenu() {
    // Goes through Music because anna is one of its participants. The room's tab stays open behind
    // hers.
    std::vector<Step> steps = InRoomMenu();
    Append(steps, Choose(u"Private Chat"));
    Append(steps, Choose(u"anna"));
    steps.push_back(Expect(
        "anna's tab, in front",
        [this] {
          CChatTabBar* bar = accounts_test::ContactListInFront() ? contacts->GetTabBar() : nullptr;
          // Without the test for > 0, a current index of -1 would equal FindTab's answer for a
          // missing tab.
          return bar && bar->GetCurrent() > 0 && bar->GetCurrent() == bar->FindTab(CHAT_TAB_PRIVATE, u"anna");
        },
        [] { Press(VK_TSOFT1); }));
    steps.push_back(Expect("anna's menu", [] { return MenuReady() && MenuDlg()->GetMode() == CHAT_MENU_PRIVATE; }));
    return steps;
  }

  // Answers the last request of that type with `line` (catalogue text).
  void Answer(short type, const std::string& line) {
    // Needs a request of that type to have been read already. The assertions leave only this
    // helper, so the calling step goes on after a failure.
    const auto requests = Requests(gw, type);
    ASSERT_FALSE(requests.empty());
    // The reply carries the id of the last request, so it is matched to that one and not to an
    // earlier request of the same type.
    auto reply = gateway::BuildPacketFromText(line, requests.back().GetId());
    ASSERT_TRUE(reply.has_value()) << line;
    EXPECT_TRUE(gw.SendUnsolicited(*reply));
  }

  std::unique_ptr<OpenerWindow> opener;
  // Not owned. Null until the opening step has run, so only steps after that may use it.
  CContactsDlg* contacts = nullptr;
  // -1 is neither IDOK nor IDCANCEL, so a step waiting for either cannot pass before the menu has
  // returned.
  INT_PTR result = -1;
};

// ---- The rooms list --------------------------------------------------------------------------------

TEST_F(RoomsTest, FirstScreenThenPagesForwardAndBackAndBackToTheFirstScreen) {
  const CString title = Text(IDS_CHAT_ROOMS);
  // Five rooms, then the commands. The separator takes up an index of its own.
  const std::vector<CString> firstScreen =
      Concat(RoomNames(0, 5), {kMenuSeparator, u"More Rooms", u"Search", u"Create Room"});
  std::vector<Step> steps = {Expect(
      "first screen", [] { return MenuReady(); },
      [&, this] {
        EXPECT_EQ(title, MenuDlg()->GetTitle());
        EXPECT_EQ(firstScreen, Items());
        EXPECT_EQ(CString(u"(14/50)"), MenuDlg()->Menu().GetItemArgument(0)) << "users, then capacity";
        const auto asked = Requests(gw, PKT_GET_ROOMS);
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(std::set<short>{3}, FieldNumbers(asked[0])) << "the first request carries only field 3";
      })};
  // Twelve rooms at five a page make pages of 5, 5 and 2. "Next" is missing on the last page and
  // "Previous" on the first.
  Append(steps, Choose(u"More Rooms"));
  steps.push_back(Expect(
      "page 1 of 3", [] { return MenuReady() && MenuDlg()->GetLevel() == 1; },
      [&, this] {
        EXPECT_EQ(title + u" (1/3)", MenuDlg()->GetTitle());
        EXPECT_EQ(Concat(RoomNames(0, 5), {kMenuSeparator, u"Next"}), Items());
        // Page 1 is asked for by leaving the number out. Field 2 appears from page 2 on.
        EXPECT_TRUE(FieldNumbers(Requests(gw, PKT_GET_ROOMS).back()).empty()) << "no search, no page number";
      }));
  Append(steps, Choose(u"Next"));
  steps.push_back(Expect(
      "page 2 of 3", [] { return MenuReady() && MenuDlg()->GetLevel() == 2; },
      [&, this] {
        EXPECT_EQ(title + u" (2/3)", MenuDlg()->GetTitle());
        EXPECT_EQ(Concat(RoomNames(5, 5), {kMenuSeparator, u"Next", u"Previous"}), Items());
        EXPECT_EQ(2, Requests(gw, PKT_GET_ROOMS).back().GetField(2).GetByte());
      }));
  Append(steps, Choose(u"Next"));
  steps.push_back(Expect(
      "page 3 of 3", [] { return MenuReady() && MenuDlg()->GetLevel() == 3; },
      [&] {
        EXPECT_EQ(title + u" (3/3)", MenuDlg()->GetTitle());
        EXPECT_EQ(Concat(RoomNames(10, 2), {kMenuSeparator, u"Previous"}), Items());
      }));
  Append(steps, Choose(u"Previous"));
  // Back from a page skips the earlier pages and goes straight to the first screen, unlike
  // Previous.
  steps.push_back(Expect(
      "page 2 again", [] { return MenuReady() && MenuDlg()->GetLevel() == 2; }, [] { Press(VK_TBACK); }));
  steps.push_back(Expect(
      "the Back key, as the Back soft key: the first screen", [] { return MenuReady() && MenuDlg()->GetLevel() == 0; },
      [&, this] {
        EXPECT_EQ(title, MenuDlg()->GetTitle());
        EXPECT_EQ(firstScreen, Items());
        // One request for the first screen, then pages 1, 2 and 3, and page 2 once more through
        // Previous.
        EXPECT_EQ(5u, Requests(gw, PKT_GET_ROOMS).size()) << "the first screen was kept, not asked again";
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("Back again ends the menu", [this] { return result == IDCANCEL; }));
  RunRoomsList(std::move(steps));
}

TEST_F(RoomsTest, SearchAsksForMatchingRoomsKeepsTheTextForNextAndNoMatchShowsTheFirstScreen) {
  std::vector<Step> steps = Choose(u"Search");
  steps.push_back(Expect(
      "the search form", [] { return FormReady<CSearchRoomDlg>(); },
      [] {
        // The form opens with the name focused, so one press down reaches Search at index 2 with
        // nothing typed.
        EXPECT_EQ(CRoomNameFormDlg::ITEM_NAME, Top<CSearchRoomDlg>()->GetFocusIndex());
        PressTimes(VK_DOWN, 1);
      }));
  steps.push_back(Expect(
      "on Search, empty", [] { return Top<CSearchRoomDlg>()->GetFocusIndex() == 2; }, [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "a name is required", [] { return BoxShown(ErrorTitle(), u"Room Name is required"); }, [] { Press(VK_TSOFT1); }));
  // The focus stayed on Search after the refusal, so one press up returns to the name.
  steps.push_back(Expect(
      "the form again", [] { return FormReady<CSearchRoomDlg>(); }, [] { Press(VK_UP); }));
  steps.push_back(Expect(
      "the name", [] { return Top<CSearchRoomDlg>()->GetFocusIndex() == 1; },
      [] {
        Type(u"o");
        Press(VK_DOWN);
      }));
  // Typing and moving were done in one step. Waiting for the focus here makes sure both have taken
  // effect before Enter.
  steps.push_back(Expect(
      "Search", [] { return Top<CSearchRoomDlg>() && Top<CSearchRoomDlg>()->GetFocusIndex() == 2; },
      [] { Press(VK_RETURN); }));
  // Lobby, Football, Movies, Books, Cooking, Photography, Night Owls.
  steps.push_back(Expect(
      "page 1 of 2 of the matches", [] { return MenuReady() && MenuDlg()->GetLevel() == 1; },
      [this] {
        EXPECT_EQ(Text(IDS_CHAT_ROOMS) + u" (1/2)", MenuDlg()->GetTitle());
        EXPECT_EQ(CString(u"o"), MenuDlg()->GetSearchText());
        // The first page of a search carries the text alone, with neither a page number nor the
        // first screen's field 3.
        const CPacket asked = Requests(gw, PKT_GET_ROOMS).back();
        EXPECT_EQ(CString(u"o"), asked.GetField(1).GetString());
        EXPECT_EQ(std::set<short>{1}, FieldNumbers(asked));
      }));
  Append(steps, Choose(u"Next"));
  steps.push_back(Expect(
      "page 2 of the same search", [] { return MenuReady() && MenuDlg()->GetLevel() == 2; },
      [this] {
        // Seven matches leave two for page 2. Night Owls has only a capital O, so the gateway's
        // match ignores case.
        EXPECT_EQ((std::vector<CString>{u"Photography", u"Night Owls", kMenuSeparator, u"Previous"}), Items());
        const CPacket asked = Requests(gw, PKT_GET_ROOMS).back();
        // The text is sent again with page 2, so the menu has to keep it between requests.
        EXPECT_EQ(CString(u"o"), asked.GetField(1).GetString());
        EXPECT_EQ(2, asked.GetField(2).GetByte());
        Press(VK_TSOFT1);
      }));
  // The result pages have no Search item, which is why the step before pressed Back to reach the
  // first screen.
  Append(steps, Choose(u"Search"));
  steps.push_back(Expect(
      "the search form", [] { return FormReady<CSearchRoomDlg>(); },
      [] {
        Type(u"zzz");
        Press(VK_DOWN);
      }));
  // Continue on Search hands the text over without the empty-name check.
  steps.push_back(Expect(
      "Search", [] { return Top<CSearchRoomDlg>()->GetFocusIndex() == 2; }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect(
      "no room found", [] { return BoxShown(ErrorTitle(), u"No chat rooms found."); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the first screen", [] { return MenuReady() && MenuDlg()->GetLevel() == 0; },
      [] {
        EXPECT_EQ(Concat(RoomNames(0, 5), {kMenuSeparator, u"More Rooms", u"Search", u"Create Room"}), Items());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the menu ended", [this] { return result == IDCANCEL; }));
  RunRoomsList(std::move(steps));
}

// Help in both forms: the text in a box titled as the form; a silent
// gateway ends the wait without a word, at the form's own time-out or the
// progress window's, whichever comes first.
TEST_F(RoomsTest, HelpOfBothFormsAndItsTimeOutInVirtualTime) {
  struct Case {
    const char16_t* item;
    UINT title;
    int topic;
    UINT timeoutMs;
    // The form's timer and the progress window's run side by side and the shorter one decides: 30
    // s against 60 s would end the wait at 30 s.
    UINT EndsAt() const { return std::min(timeoutMs, CProgressDlg::TimeoutFor(0)); }
  };
  const Case cases[] = {{u"Search", IDS_SEARCH_ROOM, HELP_TOPIC_ROOM_SEARCH, CSearchRoomDlg::kHelpTimeoutMs},
                        {u"Create Room", IDS_CREATE_ROOM, HELP_TOPIC_ROOM_CREATE, CCreateChatRoomDlg::kReplyTimeoutMs}};
  std::vector<Step> steps;
  // Help requests the gateway had read before the one the form waits for:
  // the answer must go to that one, not to an earlier request.
  std::size_t helpsBefore = 0;
  for (const Case& c : cases) {
    // The steps run after this loop has finished, so they copy this lambda and the case rather
    // than refer to them.
    auto form = [] { return Top<CRoomNameFormDlg>(); };
    Append(steps, Choose(c.item));
    // Two presses from the name pass the action item and land on Help.
    steps.push_back(Expect(
        "the form", [form] { return form() && !form()->IsBusy(); }, [] { PressTimes(VK_DOWN, 2); }));
    steps.push_back(Expect(
        "Help?", [form] { return form()->GetFocusIndex() == CRoomNameFormDlg::ITEM_HELP; }, [] { Press(VK_RETURN); }));
    steps.push_back(Expect(
        "the help text", [c] { return BoxShown(Text(c.title)); },
        [this, c] {
          EXPECT_EQ(c.topic, Requests(gw, PKT_GET_HELP).back().GetField(1).GetInt());
          // An empty script makes the gateway read the request and send nothing. It is set only
          // after the first help text has arrived.
          gw.Script(PKT_GET_HELP, {});  // silent from now on
          Press(VK_TSOFT1);
        }));
    steps.push_back(Expect(
        "the form again", [form] { return form() && !form()->IsBusy(); },
        [this, &helpsBefore] {
          // Counted before the key is pressed, so that a larger count later means the new request
          // has been read.
          helpsBefore = Requests(gw, PKT_GET_HELP).size();
          Press(VK_TSOFT2);
        }));
    steps.push_back(Expect(
        "waiting for help",
        [this, &helpsBefore] {
          // Looks through the stack because the progress window may be in front. The request must
          // have been read as well, as the answer takes its id from the last one.
          auto* f = OnStack<CRoomNameFormDlg>();
          return f && f->IsTimerRunning() && Requests(gw, PKT_GET_HELP).size() > helpsBefore;
        },
        [this] {
          CProgressDlg* progress =
              ShownProgress(Top<CRoomNameFormDlg>() ? nullptr : OnStack<CRoomNameFormDlg>()->GetProgress());
          ASSERT_NE(nullptr, progress);
          EXPECT_EQ(Text(IDS_RETRIEVING_HELP), progress->GetText());
          // The connection's own wait ends; the form's does not.
          Answer(PKT_GET_HELP, "PKT_PING_REPLY");
        }));
    // With the transport still pending, advancing the clock could trigger its time-out too, and
    // the end of the wait would not be the form's own.
    steps.push_back(Expect(
        "the connection's wait has ended", [] { return !GetMainDlg()->Session().Transport().IsPending(); },
        [this, c] { clock->Advance(c.EndsAt() - 1); }));
    // One millisecond short and then the last one: together the two steps pin the time-out to the
    // exact value.
    steps.push_back(Expect(
        "still waiting just before", [] { return OnStack<CRoomNameFormDlg>()->IsBusy(); },
        [this] { clock->Advance(1); }));
    steps.push_back(Expect(
        "the wait ends silently", [form] { return form() && !form()->IsBusy(); },
        [this, form] {
          // No box is expected, so the end shows only in the progress window being gone and the
          // timer stopped.
          EXPECT_EQ(nullptr, ShownProgress(form()->GetProgress()));
          EXPECT_FALSE(form()->IsTimerRunning());
          // Hands the requests back to the demo gateway, since the next form's first Help needs a
          // real answer.
          gw.ClearScript();
          Press(VK_TSOFT1);
        }));
    steps.push_back(Expect("the rooms list", [] { return MenuReady(); }));
  }
  // A step without a condition runs as soon as its turn comes.
  steps.push_back({"Back", nullptr, [] { Press(VK_TSOFT1); }});
  steps.push_back(Expect("the menu ended", [this] { return result == IDCANCEL; }));
  RunRoomsList(std::move(steps));
}

TEST_F(RoomsTest, CreateRefusesAnEmptyNameShowsTheGatewaysErrorAndEndsTheListOnSuccess) {
  auto form = [] { return Top<CCreateChatRoomDlg>(); };
  std::vector<Step> steps = Choose(u"Create Room");
  steps.push_back(Expect(
      "the create form", [form] { return form() && !form()->IsBusy(); }, [] { Press(VK_DOWN); }));
  steps.push_back(Expect(
      "Create, empty", [form] { return form()->GetFocusIndex() == CRoomNameFormDlg::ITEM_ACTION; },
      [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "a name is required", [] { return BoxShown(ErrorTitle(), u"New room name is required"); },
      [this] {
        // An empty name is refused in the form itself, before anything is sent.
        EXPECT_TRUE(Requests(gw, PKT_CREATE_ROOM).empty());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form", [form] { return form() && !form()->IsBusy(); },
      [] {
        Press(VK_UP);
        // Lower case on purpose: the gateway has "Lobby", and its refusal shows that room names
        // are compared without regard to case.
        Type(u"lobby");
        Press(VK_DOWN);
      }));
  steps.push_back(Expect(
      "Create", [form] { return form()->GetFocusIndex() == CRoomNameFormDlg::ITEM_ACTION; }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect(
      "the gateway refuses", [] { return BoxShown(ErrorTitle(), u"The room lobby already exists."); },
      [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the form stays for another name", [form] { return form() && !form()->IsBusy(); },
      [] {
        Press(VK_UP);
        // The form keeps the refused text, so typing "2" extends it to "lobby2" and does not
        // replace it.
        Type(u"2");
        Press(VK_DOWN);
      }));
  steps.push_back(Expect(
      "Create", [form] { return form() && form()->GetFocusIndex() == CRoomNameFormDlg::ITEM_ACTION; },
      [] { Press(VK_RETURN); }));
  // A room that was made ends the whole list with IDOK, not just the form.
  steps.push_back(Expect(
      "the list ended with the room made", [this] { return result == IDOK; },
      [this] {
        EXPECT_EQ(CString(u"lobby2"), Requests(gw, PKT_CREATE_ROOM).back().GetField(1).GetString());
        const auto rooms = demo->ChatRooms().Rooms();
        EXPECT_TRUE(std::any_of(rooms.begin(), rooms.end(), [](const auto& r) { return r.name == "lobby2"; }));
      }));
  RunRoomsList(std::move(steps));
}

// The gateway's list is read with care: a row whose numbers are not what
// they should be is left out, a room's name is shown as sent, and a list of
// 0 pages says so and goes back to the first screen.
TEST_F(RoomsTest, BadRowsAreLeftOutAndZeroPagesShowsNoRoomsFoundThenTheFirstScreen) {
  // The row has a name, but its capacity in field 3 is two bytes wide where a full integer is
  // expected, and the user count is absent.
  CPacket badRow(PKT_ROOM, nullptr);
  CPacketField name;
  name.InitString(1, u"Broken");
  CPacketField shortNumber;
  const std::uint8_t two[] = {1, 0};
  shortNumber.InitRaw(3, two, 2);
  badRow.AddField(name);
  badRow.AddField(shortNumber);
  auto good = gateway::BuildPacket("PKT_ROOM", {{1, std::string("R&B")}, {3, 10}, {4, 2}});
  auto one = gateway::BuildPacket("PKT_ROOM_PAGES", {{1, 1}});
  auto none = gateway::BuildPacket("PKT_ROOM_PAGES", {{1, 0}});
  ASSERT_TRUE(good && one && none);
  // The rows go out first and the page count last. The broken row leads, so leaving it out must
  // not stop the reading of the good one.
  gw.Script(
      PKT_GET_ROOMS,
      {{badRow, gateway::ReplyId::kRequest}, {*good, gateway::ReplyId::kRequest}, {*one, gateway::ReplyId::kRequest}});
  // "Broken" is absent, and the "&" of R&B is neither doubled nor taken as a mark for an
  // underlined letter.
  const std::vector<CString> firstScreen = {u"R&B", kMenuSeparator, u"More Rooms", u"Search", u"Create Room"};
  std::vector<Step> steps = {Expect(
      "the first screen", [] { return MenuReady(); },
      [&, this] {
        EXPECT_EQ(firstScreen, Items());
        EXPECT_EQ(CString(u"(2/10)"), MenuDlg()->Menu().GetItemArgument(0));
        // Changed only now, because the first screen is itself a rooms request and would have got
        // the 0 pages.
        gw.Script(PKT_GET_ROOMS, {{*none, gateway::ReplyId::kRequest}});
      })};
  Append(steps, Choose(u"More Rooms"));
  steps.push_back(Expect(
      "no rooms found", [] { return BoxShown(ErrorTitle(), u"No chat rooms found."); }, [] { Press(VK_TSOFT1); }));
  // The gateway would still answer with 0 pages, so the rooms seen here can only be those the menu
  // had kept.
  steps.push_back(Expect(
      "the first screen again", [] { return MenuReady(); },
      [&] {
        EXPECT_EQ(Text(IDS_CHAT_ROOMS), MenuDlg()->GetTitle());
        EXPECT_EQ(firstScreen, Items());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("Back ends the menu", [this] { return result == IDCANCEL; }));
  RunRoomsList(std::move(steps));
}

// No answer to a rooms request within 60 s: the connection error, and a
// menu at its first screen ends.
TEST_F(RoomsTest, ARoomsRequestWithoutAnswerTimesOutInVirtualTime) {
  // The gateway falls silent only after the first screen has been filled, so it is the second
  // request that goes unanswered.
  std::vector<Step> steps = {Expect(
      "the first screen", [] { return MenuReady(); }, [this] { gw.Script(PKT_GET_ROOMS, {}); })};
  Append(steps, Choose(u"More Rooms"));
  // Two requests: the first screen's and this one. The menu is looked for on the stack, as it may
  // be covered while it waits.
  steps.push_back(Expect(
      "asking", [this] { return MenuDlg() && MenuDlg()->IsTimerRunning() && Requests(gw, PKT_GET_ROOMS).size() == 2; },
      [this] { Answer(PKT_GET_ROOMS, "PKT_PING_REPLY"); }));
  // As with Help, the transport's wait is ended by an unrelated reply first, so only the menu's
  // timer is left to run out.
  steps.push_back(Expect(
      "the connection's wait has ended", [] { return !GetMainDlg()->Session().Transport().IsPending(); },
      [this] { clock->Advance(CChatRoomMenuDlg::kReplyTimeoutMs - 1); }));
  steps.push_back(Expect(
      "still waiting just before", [] { return MenuDlg() && MenuDlg()->Menu().IsBusy(); },
      [this] { clock->Advance(1); }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [] {
        // The wait and its progress window must be over before the error box is shown, not after
        // it is answered.
        EXPECT_FALSE(MenuDlg()->IsWaiting());
        EXPECT_EQ(nullptr, ShownProgress(MenuDlg()->Menu().GetProgress()));
        Press(VK_TSOFT1);
      }));
  // The time-out ends the menu with IDOK, where Back gives IDCANCEL.
  steps.push_back(Expect("the menu ended", [this] { return result == IDOK && accounts_test::ContactListShown(); }));
  RunRoomsList(std::move(steps));
}

// ---- In a room ----------------------------------------------------------------------------------------

TEST_F(RoomsTest, JoiningARoomOpensItsTabWithTheGreetingAndItsMenu) {
  std::vector<Step> steps = InRoomMenu();
  steps.push_back({"the room's menu", nullptr, [this] {
                     EXPECT_EQ(CString(u"Music"), Requests(gw, PKT_JOIN_ROOM).back().GetField(1).GetString());
                     EXPECT_EQ((std::vector<CString>{u"View User's Profile", u"Private Chat", u"Kick User",
                                                     u"Insert Username", u"Insert Emoticon", u"Leave Room"}),
                               Items());
                     EXPECT_EQ(CString(u"Menu"), MenuDlg()->GetTitle());
                     // Looks at the gateway's own member list: an open tab alone would not prove
                     // that the join arrived.
                     const auto members = demo->ChatRooms().Members("Music");
                     EXPECT_NE(members.end(), std::find(members.begin(), members.end(), "demo"));
                   }});
  Append(steps, Choose(u"Insert Username"));
  steps.push_back(Expect(
      "the participants", [] { return MenuReady() && MenuDlg()->GetLevel() == 1; },
      [] {
        // The signed-in user, demo, is listed among the participants too.
        EXPECT_EQ((std::vector<CString>{u"anna", u"bob", u"demo"}), Items());
        EXPECT_EQ(CString(u"Insert Username"), MenuDlg()->GetTitle());
        Press(VK_TBACK);
      }));
  // Back goes up one level at a time, so it takes a second press to close the menu.
  steps.push_back(Expect(
      "the Back key: the first level", [] { return MenuReady() && MenuDlg()->GetLevel() == 0; },
      [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the menu went", [] { return MenuDlg() == nullptr && accounts_test::ContactListShown(); }));
  RunRoomsList(std::move(steps));
}

TEST_F(RoomsTest, KickTakesAParticipantOutAndTheGatewaysRefusalIsShown) {
  std::vector<Step> steps = InRoomMenu();
  Append(steps, Choose(u"Kick User"));
  Append(steps, Choose(u"demo"));
  steps.push_back(Expect(
      "kicking oneself is refused", [] { return BoxShown(ErrorTitle(), u"You cannot kick yourself."); },
      [] { Press(VK_TSOFT1); }));
  // A refusal leaves the list open with demo, the last entry, still selected. Choose can only move
  // down, so bob above it is reached with Up.
  steps.push_back(Expect(
      "the participants stay", [] { return MenuReady() && MenuDlg()->GetLevel() == 1; }, [] { Press(VK_UP); }));
  steps.push_back(Expect(
      "bob", [] { return MenuDlg()->Menu().GetSelection() == IndexOf(u"bob"); }, [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "the menu ended", [] { return !MenuDlg() && accounts_test::ContactListShown(); },
      [this] {
        // Field 1 is the room and field 2 the user. The last request is read, since the refused
        // try to kick demo came before it.
        const CPacket kick = Requests(gw, PKT_KICK_USER).back();
        EXPECT_EQ(CString(u"Music"), kick.GetField(1).GetString());
        EXPECT_EQ(CString(u"bob"), kick.GetField(2).GetString());
        const auto members = demo->ChatRooms().Members("Music");
        EXPECT_EQ(members.end(), std::find(members.begin(), members.end(), "bob"));
      }));
  RunRoomsList(std::move(steps));
}

TEST_F(RoomsTest, PrivateChatFromARoomChecksATypedNameThenLeavingClosesTheRoomsTab) {
  std::vector<Step> steps = InRoomMenu();
  Append(steps, Choose(u"Private Chat"));
  steps.push_back(Expect(
      "the name can be typed", [] { return MenuReady() && MenuDlg()->GetLevel() == 1; },
      [] {
        // "Enter Username" comes first and is selected when the list opens, so Enter alone starts
        // the text entry.
        EXPECT_EQ((std::vector<CString>{u"Enter Username", kMenuSeparator, u"anna", u"bob", u"demo"}), Items());
        Press(VK_RETURN);
      }));
  steps.push_back(Expect(
      "the text entry", [] { return Top<CEditDialog>() != nullptr; },
      [] {
        // carl is not among the three participants, so the name has to be refused.
        Type(u"carl");
        Press(VK_TSOFT2);
      }));
  steps.push_back(Expect(
      "not in the room", [] { return BoxShown(ErrorTitle(), u"The username is not in this chat room!"); },
      [] { Press(VK_TSOFT1); }));
  // One press leaves the participants for the first level, where "Leave Room" is found.
  steps.push_back(Expect(
      "the list again", [] { return MenuReady(); }, [] { Press(VK_TSOFT1); }));
  Append(steps, Choose(u"Leave Room"));
  steps.push_back(Expect(
      "the room's tab closed",
      [this] {
        return !MenuDlg() && accounts_test::ContactListShown() &&
               contacts->GetTabBar()->FindTab(CHAT_TAB_ROOM, u"Music") < 0;
      },
      [this] {
        EXPECT_EQ(CString(u"Music"), Requests(gw, PKT_LEAVE_ROOM).back().GetField(1).GetString());
        // The participants were asked for once, so the typed name was checked against the list
        // already held.
        EXPECT_TRUE(Requests(gw, PKT_GET_ROOM_USERS).size() == 1u);
      }));
  RunRoomsList(std::move(steps));
}

// ---- Private chats ---------------------------------------------------------------------------------

TEST_F(RoomsTest, InvitingFromAPrivateChatStartsAGroupChatInItsTab) {
  std::vector<Step> steps = InPrivateChatMenu();
  // "Add to Contact List" is offered because anna is known only from the room.
  steps.push_back({"anna is no contact", nullptr, [] {
                     EXPECT_EQ((std::vector<CString>{u"View User's Profile", u"Add to Contact List", u"Invite User",
                                                     u"Block User", u"Send Photo", u"Insert Emoticon", u"Close Chat"}),
                               Items());
                   }});
  Append(steps, Choose(u"Invite User"));
  steps.push_back(Expect(
      "online own-network contacts", [] { return MenuReady() && MenuDlg()->GetLevel() == 1; },
      [] {
        EXPECT_EQ(CString(u"Invite User"), MenuDlg()->GetTitle());
        // Tests for alice alone and not the whole list, so other contacts may come and go without
        // breaking this.
        EXPECT_GE(IndexOf(u"alice"), 0);
        EXPECT_LT(IndexOf(u"demo"), 0) << "never oneself";
      }));
  Append(steps, Choose(u"alice"));
  steps.push_back(Expect(
      "the tab is a group chat now",
      [this] {
        // The menu has to be gone and the contact list back before the tab bar can be relied on.
        if (MenuDlg() || !accounts_test::ContactListShown()) return false;
        CChatTabBar* bar = contacts->GetTabBar();
        return bar->GetCurrentTab().kind == CHAT_TAB_GROUP;
      },
      [this] {
        // Field 1 is the partner of the private chat and field 2 the user invited to it.
        const CPacket start = Requests(gw, PKT_START_GROUP_CHAT).back();
        EXPECT_EQ(CString(u"anna"), start.GetField(1).GetString());
        EXPECT_EQ(CString(u"alice"), start.GetField(2).GetString());
        EXPECT_TRUE(contacts->GetTabBar()->GetCurrentTab().name.Left(5) == u"group");
      }));
  RunRoomsList(std::move(steps));
}

TEST_F(RoomsTest, BlockingAsksFirstAndOnlyContinueSendsTheRequest) {
  std::vector<Step> steps = InPrivateChatMenu();
  // Declined first, confirmed second, in the same menu. The confirmed round ends the menu, so it
  // has to be the last.
  for (bool confirm : {false, true}) {
    Append(steps, Choose(u"Block User"));
    steps.push_back(Expect(
        "the question", [] { return BoxShown(Text(IDS_BLOCK_USER), u"Are you sure you would like to block anna ?"); },
        [confirm] { Press(confirm ? VK_TSOFT2 : VK_TSOFT1); }));
    if (!confirm) {
      steps.push_back(Expect(
          "Back sent nothing", [] { return MenuReady(); },
          [this] { EXPECT_TRUE(Requests(gw, PKT_BLOCK_USER).empty()); }));
    }
  }
  steps.push_back(Expect(
      "blocked; the menu ended", [] { return !MenuDlg() && accounts_test::ContactListShown(); },
      [this] {
        const auto blocks = Requests(gw, PKT_BLOCK_USER);
        // Exactly one request over both rounds, so the declined one sent nothing late either.
        ASSERT_EQ(1u, blocks.size());
        EXPECT_EQ(CString(u"anna"), blocks[0].GetField(1).GetString());
        EXPECT_EQ(BLOCK_USER_BLOCK, blocks[0].GetField(2).GetByte());
      }));
  RunRoomsList(std::move(steps));
}

// A picture from storage, confirmed in the preview, is the menu's result
// with its path (the chat view then sends it).
TEST_F(RoomsTest, APhotoFromStorageConfirmedInThePreviewIsTheResult) {
  const fs::path pictures = device_.path() / "My Documents" / "My Picture";
  fs::create_directories(pictures);
  // A 2 x 2 24-bit picture: rows of 6 bytes padded to 8.
  std::string bmp = "BM";
  // Appends a number with its lowest byte first, as BMP headers store it.
  auto put = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  // 54 bytes of headers and two rows of 8, so a file of 70 bytes.
  put(54 + 16, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(2, 4);
  put(2, 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(i == 1 ? 16 : 0, 4);
  // Bytes 6 and 7 of each row are padding and stay 0. The other six are the two grey pixels.
  for (int i = 0; i < 16; ++i) bmp.push_back(static_cast<char>(i % 8 < 6 ? 0x80 : 0));
  std::ofstream(pictures / "beach.bmp", std::ios::binary) << bmp;
  // Filled in when the menu returns and read by the last step, so it is declared here to outlive
  // both.
  ContactMenuResult chosen;
  std::vector<Step> steps = {Expect(
      "the group chat's menu", [] { return MenuReady(); }, [] { EXPECT_EQ(CString(u"Send Photo"), Items()[3]); })};
  Append(steps, Choose(u"Send Photo"));
  steps.push_back(Expect(
      "where from", [] { return MenuReady() && MenuDlg()->GetLevel() == 1; },
      [] {
        EXPECT_EQ((std::vector<CString>{u"From Camera", u"From Storage", u"From Scrapbook"}), Items());
      }));
  Append(steps, Choose(u"From Storage"));
  // beach.bmp is the only picture in the folder and is selected on opening, so Enter picks it.
  steps.push_back(Expect(
      "the picker", [] { return Active<shell::PicturePickerDlg>() != nullptr; }, [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "the preview", [] { return Top<CSendPhotoDlg>() != nullptr; }, [] { Press(VK_TSOFT2); }));
  // The path is the device's, with backslashes, not the host folder the file was written to.
  steps.push_back(Expect(
      "the result", [this] { return result == IDOK; },
      [&chosen] {
        EXPECT_EQ(CString(u"Send Photo"), chosen.action);
        EXPECT_EQ(CString(u"\\My Documents\\My Picture\\beach.bmp"), chosen.argument);
      }));
  // Opens the group menu directly by name, so no group chat has to be started first.
  Run([&chosen](CContactsDlg* parent) { return RunChatMenu(parent, CHAT_MENU_GROUP, u"group7", &chosen); },
      std::move(steps));
}

// ---- A lost session -------------------------------------------------------------------------------------

TEST_F(RoomsTest, ASessionLostWhileTheMenuWaitsClosesTheMenuAndItsProgress) {
  // Without an answer to the join the menu keeps waiting, which gives the next step time to cut
  // the connection.
  gw.Script(PKT_JOIN_ROOM, {});
  std::vector<Step> steps = Choose(u"Travel");
  steps.push_back(Expect(
      "joining", [] { return MenuDlg() && MenuDlg()->IsWaiting(); },
      [this] {
        EXPECT_EQ(CString(u"Joining chat room\u2026"), ShownProgress(MenuDlg()->Menu().GetProgress())->GetText());
        gw.CloseConnection();
      }));
  // The menu and its progress window must already be off the stack when the box appears, so that
  // nothing is left under it.
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [this] {
        EXPECT_EQ(nullptr, MenuDlg());
        EXPECT_EQ(nullptr, OnStack<CProgressDlg>());
        Press(VK_TSOFT1);
      }));
  // The menu was closed from outside, and its caller still gets an ordinary IDCANCEL. Reaching the
  // login screen first makes sure the call has returned.
  steps.push_back(Expect(
      "the login screen, nothing else", [] { return accounts_test::LoginScreenIdle(); },
      [this] { EXPECT_EQ(IDCANCEL, result); }));
  RunRoomsList(std::move(steps));
}

}  // namespace
