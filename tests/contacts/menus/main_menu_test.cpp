// The contact menus over a whole session, driven by keys against the demo
// gateway: each kind of tree node gets its variant, each action sends its
// packet, and the reply brings the contact store and the tree up to date.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "accounts/other_im_dlg.h"
#include "app/main_dlg.h"
#include "calls/make_call_dlg.h"
#include "catalogue.h"
#include "contacts/add_contact_dlg.h"
#include "contacts/chat_manager_windows.h"
#include "contacts/invite_friend_dlg.h"
#include "contacts/view_detail_dlg.h"
#include "display/headless_display.h"
#include "menu_steps.h"
#include "messaging/chat.h"
#include "messaging/chat_room_menu_dlg.h"
#include "messaging/sms_dlg.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "pages/search_profile_dlg.h"
#include "res/resource_ids.h"
#include "shell/input_panel.h"
#include "shell/menu_bar.h"
#include "store/contact_store.h"
#include "store/settings_store.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/edit_dialog.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/title_bar.h"

namespace {

using namespace test_support;
using namespace menus_test;

// Asks the main dialog for the store on each call, so a step run late in the session reads the
// store as it is then, and no test keeps a reference taken while its steps were being built.
CContactStore& Store() { return GetMainDlg()->Session().Contacts(); }

// The node finders take the tree and return a node, so a table can name a node long before the
// tree has it. These two are plain functions and convert to the same std::function type that Group
// and Contact return.
HTREEITEM ChatRooms(CContactTree& tree) { return tree.GetChatRoomsItem(); }
HTREEITEM Mail(CContactTree& tree) { return tree.GetMailItem(); }
// Captures the id by value and looks the node up when called. A handle taken earlier could be
// stale once a rename or a move has rebuilt the node; the id stays good.
std::function<HTREEITEM(CContactTree&)> Group(int id) {
  return [id](CContactTree& tree) { return tree.FindGroup(id); };
}
std::function<HTREEITEM(CContactTree&)> Contact(int id) {
  return [id](CContactTree& tree) { return tree.FindContact(id); };
}

// ---- Variants ------------------------------------------------------------------------------------

struct VariantCase {
  // Goes into the step's description and into SCOPED_TRACE, so a failure inside the shared loop
  // tells which row it came from.
  const char* name;
  std::function<HTREEITEM(CContactTree&)> node;
  // The mode alone does not fix the texts: the mobile-only contact has the offline mode but starts
  // with "Chat", while Farid, in the same mode, starts with "Send Mail".
  MainMenuMode mode;
  // The whole menu in order, separators included, because the test compares by index and by count.
  // A "-" takes up an index like any other item.
  std::vector<const char16_t*> texts;
  std::vector<const char16_t*> grey;  // items drawn grey; every other item is selectable
};

// 17 entries, 3 of them separators. An item added to or moved in this variant has to be changed
// here at the same position, or the entries after it fail as well.
const std::vector<const char16_t*> kRoomsTexts = {
    u"Open Chat Rooms", u"-",          u"Make Call",       u"Send SMS",    u"Invite Friend", u"My Scrapbook",
    u"Set Presence",    u"-",          u"zintu Community", u"Add Contact", u"Add Group",     u"-",
    u"My Profile",      u"My Account", u"Other IM",        u"Settings",    u"Exit"};
// 16 entries in an order of their own: "Add Contact" comes before "Invite Friend", and there is no
// "My Profile". The list therefore can't be derived from the rooms list by swapping the first
// text.
const std::vector<const char16_t*> kMailTexts = {
    u"Open Mail",     u"-", u"Make Call",  u"Send SMS",     u"Add Contact",
    u"Invite Friend", u"-", u"My Account", u"My Scrapbook", u"zintu Community",
    u"Other IM",      u"-", u"Add Group",  u"Set Presence", u"Settings",
    u"Exit"};

// Only the first text varies: "Collapse" for an open group with contacts. The other 18 entries are
// fixed, with "Rename Group" and "Delete Group" added to what the Chat Rooms variant offers.
std::vector<const char16_t*> GroupTexts(const char16_t* first) {
  return {first,           u"-", u"Make Call",       u"Send SMS",    u"Invite Friend", u"My Scrapbook",
          u"Set Presence", u"-", u"zintu Community", u"Add Contact", u"Add Group",     u"Rename Group",
          u"Delete Group", u"-", u"My Profile",      u"My Account",  u"Other IM",      u"Settings",
          u"Exit"};
}

// 21 entries, the first being "Chat" or "Send Mail". The server entry test relies on this length
// and on "Make Call" at index 2, so a change here has to be carried over to its numbers.
std::vector<const char16_t*> ContactTexts(const char16_t* first) {
  return {first,
          u"-",
          u"Make Call",
          u"Send SMS",
          u"Invite Friend",
          u"My Scrapbook",
          u"Set Presence",
          u"-",
          u"View Profile",
          u"View Details",
          u"zintu Community",
          u"Add Contact",
          u"Add Group",
          u"Delete Contact",
          u"Move to Group",
          u"-",
          u"My Profile",
          u"My Account",
          u"Other IM",
          u"Settings",
          u"Exit"};
}

using MainMenuTest = MenuSessionTest;

// Must differ from the group ids of the demo data; otherwise a lookup by this id could find a
// group that has contacts, and the tests for empty groups would check the wrong node.
constexpr int kEmpty = 77;  // a group the tests add without contacts

// The group arrives in the store and the tree, as a new group does.
Step AddEmptyGroup() {
  // The null condition leaves nothing to wait for. A group is stored as a CContact with its group
  // fields set and no contact id given, which FindByGroupId later returns. Store and tree are
  // filled separately, so both calls are needed: the menu is opened on the tree node, and the
  // delete test looks for the store record too.
  return Expect("an empty group arrives", nullptr, [] {
    CContact header;
    header.m_groupId = kEmpty;
    header.m_groupName = u"Empty";
    Store().Insert(header);
    Tree().AddGroupSorted(u"Empty", TREE_IMAGE_GROUP_EXPANDED, kEmpty);
  });
}

// Runs through the rows in one session. Each round opens the menu, compares it and leaves with
// Back, so the next row starts from the contact list again.
TEST_F(MainMenuTest, EachKindOfNodeGetsItsVariantWithItsGreyItems) {
  const std::vector<VariantCase> cases = {
      {"Chat Rooms", ChatRooms, MAIN_MENU_ROOMS, kRoomsTexts, {}},
      {"Mail", Mail, MAIN_MENU_MAIL, kMailTexts, {}},
      {"group with contacts", Group(kFriends), MAIN_MENU_GROUP, GroupTexts(u"Collapse"), {}},
      {"own-network contact online", Contact(kAlice), MAIN_MENU_ONLINE_CONTACT, ContactTexts(u"Chat"), {}},
      {"own-network contact offline", Contact(kFarid), MAIN_MENU_OFFLINE_CONTACT, ContactTexts(u"Send Mail"), {}},
      {"mobile number only",
       Contact(kGrandma),
       MAIN_MENU_OFFLINE_CONTACT,
       ContactTexts(u"Chat"),
       {u"Chat", u"View Profile"}},
      {"AIM contact online", Contact(kEsther), MAIN_MENU_ONLINE_CONTACT, ContactTexts(u"Chat"), {u"View Profile"}},
  };
  auto steps = Ready();
  for (const VariantCase& c : cases) {
    Append(steps, OpenMenuOn(c.node));
    steps.push_back(Expect(
        std::string("the items for ") + c.name, [] { return MainMenu() != nullptr; },
        [c] {
          SCOPED_TRACE(c.name);
          const ListMenu& menu = MainMenu()->Menu();
          EXPECT_EQ(c.mode, MainMenu()->GetMode());
          // Has to be an ASSERT: the loop below runs to the menu's count and indexes the expected
          // texts with it, so a menu with more items than the table would read past the vector's
          // end. On failure it leaves the lambda, and the Back press at the end is not reached.
          ASSERT_EQ(c.texts.size(), static_cast<size_t>(menu.GetCount()));
          for (int i = 0; i < menu.GetCount(); ++i) {
            const CString text = c.texts[static_cast<size_t>(i)];
            EXPECT_EQ(text, menu.GetItemText(i)) << "item " << i;
            // Separators count as not selectable without being listed in the row. For the
            // mobile-only contact the result is 0 at indexes 1, 7 and 15 for the separators and at
            // 0 and 8 for "Chat" and "View Profile", and 1 for the other sixteen items.
            bool grey = text == kMenuSeparator;
            for (const char16_t* g : c.grey) grey = grey || text == g;
            EXPECT_EQ(grey ? 0 : 1, menu.IsItemSelectable(i)) << text.ToUtf8();
          }
          Press(VK_TSOFT1);  // Back
        }));
    // Without this wait the next round could look for a menu while the old one is still closing
    // and compare the wrong one.
    steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  }
  RunApplication(std::move(steps));
}

// A grey item must ignore both ways of choosing it, Enter and the Select softkey. The proof is the
// step after it: the menu is still there, whereas a working Collapse, as in the next test, ends
// it.
TEST_F(MainMenuTest, GreyItemsAndAnEmptyGroupsExpandDoNothing) {
  auto steps = Ready();
  steps.push_back(AddEmptyGroup());
  Append(steps, OpenMenuOn(Group(kEmpty)));
  steps.push_back(Expect(
      "Expand is grey", [] { return MainMenu() != nullptr; },
      [] {
        // The node was added with the expanded image, yet the menu offers "Expand": for a group
        // without contacts the text does not follow the image.
        EXPECT_EQ(CString(u"Expand"), MainMenu()->Menu().GetItemText(0));
        EXPECT_EQ(0, MainMenu()->Menu().IsItemSelectable(0));
        Press(VK_RETURN);
        Press(VK_TSOFT2);  // Select
      }));
  steps.push_back(Expect(
      "the menu is still open", [] { return MainMenu() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, CollapseClosesTheGroupInTheTree) {
  auto steps = Ready();
  Append(steps, OpenMenuOn(Group(kFriends)));
  steps.push_back(Choose<CMainMenuDlg>(u"Collapse"));
  steps.push_back(Expect(
      "the group is closed", [] { return MenusClosed(); },
      [] {
        // GetItemImage fills both variables. The comparison uses the normal image, through which
        // the tree shows whether a group is open.
        int image = 0, selected = 0;
        Tree().GetItemImage(Tree().FindGroup(kFriends), image, selected);
        EXPECT_EQ(TREE_IMAGE_GROUP_COLLAPSED, image);
      }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, ServerEntryOfTheContactsGoesThirdAndOpensItsPageWithTheContact) {
  // Declared outside the steps and filled by reference, because the comparison is made after
  // RunApplication has returned. If the viewer never opens, the string stays empty and that
  // comparison fails.
  CString opened;
  auto steps = Ready();
  // Both entries are registered before the menu opens, so it is built with them. The second number
  // is the position: 2 puts "Gifts" at index 2, the third item, while 99 lies past the end of the
  // 21 contact items and is dropped.
  steps.push_back(Expect("a server entry", nullptr, [] {
    GetMainDlg()->Session().AddServerMenuEntry({1, 2, u"Gifts", u"http://127.0.0.1:9/gifts?"});
    GetMainDlg()->Session().AddServerMenuEntry({1, 99, u"Beyond", u"http://127.0.0.1:9/x"});
  }));
  Append(steps, OpenMenuOn(Contact(kAlice)));
  steps.push_back(Expect(
      "third item", [] { return MainMenu() != nullptr; },
      [] {
        const ListMenu& menu = MainMenu()->Menu();
        // 21 fixed items plus "Gifts" make 22; had "Beyond" been appended instead of dropped, it
        // would be 23. "Make Call" moves from index 2 to 3, which shows that the entry was
        // inserted and replaced nothing.
        EXPECT_EQ(22, menu.GetCount()) << "a key beyond the items adds nothing";
        EXPECT_EQ(CString(u"Gifts"), menu.GetItemText(2));
        EXPECT_EQ(CString(u"Make Call"), menu.GetItemText(3));
        RunItem(MainMenu(), u"Gifts");
      }));
  steps.push_back(Expect(
      "the page viewer", [] { return OnStack<CSearchProfileDlg>() != nullptr; },
      [&] {
        opened = OnStack<CSearchProfileDlg>()->GetUrl();
        // Posted, not sent: the cancel waits in the message queue until this step has returned, so
        // the viewer is not torn down while the step is still using it.
        OnStack<CSearchProfileDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
  // The registered address ends in "?", and the menu appends the query for the chosen contact to
  // it: "gifts?" becomes "gifts?cid=101&pres=1".
  EXPECT_EQ(CString(u"http://127.0.0.1:9/gifts?cid=101&pres=1"), opened);
}

// ---- Actions with requests ------------------------------------------------------------------------

struct ActionCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits, as GoogleTest requires.
  const char* name;
  std::function<HTREEITEM(CContactTree&)> node;
  const char16_t* item;
  // Returns steps instead of running anything: it is called while the test is still assembling its
  // list, before the application runs. Whatever depends on live windows belongs inside the
  // returned steps.
  std::function<std::vector<Step>()> input;  // between the choice and the request
  short type;
  // Receives the latest recorded request of the row's type.
  std::function<void(const CPacket&)> packet;
  std::function<std::vector<Step>()> reply;  // between the request and the menu's end
  // Runs once the menus are closed, when the reply has been applied, so it may look at store and
  // tree without waiting.
  std::function<void()> after;               // the store and the tree afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ActionCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Serves rows with no input and rows with no extra reply step: appending an empty list leaves the
// sequence as it was.
std::vector<Step> Nothing() { return {}; }

// Keeps just the pointer to the text until the step runs, which is fine for the string literals
// passed here. A caller with a temporary string would need a copy instead.
std::vector<Step> Enter(const char16_t* text) {
  return {Expect(
      "the text entry", [] { return Top<CEditDialog>() != nullptr; },
      [text] {
        Type(text);
        Press(VK_TSOFT2);  // Send
      })};
}

// The title decides which box to wait for, and the body is compared once it is up, so a wrong body
// shows as a failed comparison and not as a timeout. The text is copied into the lambda because
// the argument may be a temporary that is gone when the step runs.
std::vector<Step> Confirm(UINT titleId, const CString& text) {
  return {Expect(
      "the confirmation", [titleId] { return BoxShown(Text(titleId)); },
      [text] {
        EXPECT_EQ(text, TopBox()->GetText());
        Press(VK_TSOFT2);  // Continue
      })};
}

// Expects exactly the three groups of the demo data. A test that adds a group first, as
// AddEmptyGroup does, can't use this helper unchanged, because the list would then have a fourth
// name.
std::vector<Step> ChooseGroup(const char16_t* name) {
  return {Expect(
      "the group chooser", [] { return Popup() != nullptr; },
      [name] {
        // Every group in store order, the contact's own included.
        EXPECT_EQ((std::vector<CString>{u"Family", u"Friends", u"Work"}), Texts(Popup()->Menu()));
        RunItem(Popup(), name);
      })};
}

std::vector<Step> PageViewerClosed() {
  return {Expect(
      "the page viewer", [] { return OnStack<CSearchProfileDlg>() != nullptr; },
      [] {
        // ShownOnStack skips hidden windows, whereas OnStack finds them too. A null result here
        // means that the menu is not visible; it may still be on the stack and come back when the
        // viewer closes.
        EXPECT_EQ(nullptr, ShownOnStack<CMainMenuDlg>()) << "the menu is hidden under the viewer";
        // The gateway's address for the page kind, on its community site.
        const CString site = u"http://localhost/community/";
        // Compares just the first 27 characters, the length of the site's address, since the rest
        // depends on the page kind and the same steps serve all five page rows.
        EXPECT_TRUE(OnStack<CSearchProfileDlg>()->GetUrl().Left(site.GetLength()) == site);
        OnStack<CSearchProfileDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      })};
}

// Takes the field's number in the packet, not its position, and reads it as text. Numeric fields
// are read with GetInt, GetShort or GetByte directly.
CString Field(const CPacket& p, short n) { return p.GetField(n).GetString(); }

// One row per action, and each row becomes a test with its own session, so a row may delete or
// move a contact that another row needs. The lambdas have no captures, which lets the table be
// built at program start, before there is a gateway or a window.
const ActionCase kActions[] = {
    {"AddGroup", ChatRooms, u"Add Group", [] { return Enter(u"Travel"); }, PKT_ADD_GROUP,
     [](const CPacket& p) { EXPECT_EQ(CString(u"Travel"), Field(p, 2)); }, Nothing,
     [] {
       // The new group's id is not known beforehand, so it is found through the selection: the
       // added node is selected and carries its id as item data. That id must then lead back to
       // the same node in the tree and to the record in the store.
       HTREEITEM node = Tree().GetSelectedItem();
       ASSERT_NE(nullptr, node);
       EXPECT_EQ(CString(u"Travel"), Tree().GetItemText(node));
       const int id = static_cast<int>(Tree().GetItemData(node));
       EXPECT_EQ(node, Tree().FindGroup(id));
       CContact header;
       ASSERT_TRUE(Store().FindByGroupId(id, &header));
       EXPECT_EQ(CString(u"Travel"), header.m_groupName);
     }},
    {"RenameGroupWithContacts", Group(kWork), u"Rename Group", [] { return Enter(u"Jobs"); }, PKT_RENAME_GROUP,
     [](const CPacket& p) {
       EXPECT_EQ(kWork, p.GetField(1).GetInt());
       EXPECT_EQ(CString(u"Jobs"), Field(p, 2));
     },
     Nothing,
     [] {
       // Looked up again by id, so the check holds whether the rename changed the node's text or
       // replaced the node. The child count below would expose a replacement that lost its
       // contacts.
       HTREEITEM node = Tree().FindGroup(kWork);
       ASSERT_NE(nullptr, node);
       EXPECT_EQ(CString(u"Jobs"), Tree().GetItemText(node));
       EXPECT_EQ(node, Tree().GetSelectedItem());
       EXPECT_EQ(4, Tree().GetChildCount(node)) << "the contacts stay in the renamed group";
       CContact header;
       ASSERT_TRUE(Store().FindByGroupId(kWork, &header));
       EXPECT_EQ(CString(u"Jobs"), header.m_groupName);
     }},
    {"MoveToGroup", Contact(kAlice), u"Move to Group", [] { return ChooseGroup(u"Family"); }, PKT_MOVE_CONTACT,
     [](const CPacket& p) {
       // Field 1 is the contact and field 2 the target group. The group Alice comes from is not
       // among the checked fields; she starts in Friends, so Family is a real move.
       EXPECT_EQ(kAlice, p.GetField(1).GetInt());
       EXPECT_EQ(kFamily, p.GetField(2).GetInt());
     },
     Nothing,
     [] {
       HTREEITEM node = Tree().FindContact(kAlice);
       ASSERT_NE(nullptr, node);
       // Checks the move in the tree through the parent node and then in the store through
       // m_groupId. The two are updated separately, and one without the other would leave the list
       // wrong after it is next rebuilt from the store.
       EXPECT_EQ(Tree().FindGroup(kFamily), Tree().GetParentItem(node));
       EXPECT_EQ(node, Tree().GetSelectedItem());
       CContact alice;
       ASSERT_TRUE(Store().FindById(kAlice, &alice));
       EXPECT_EQ(kFamily, alice.m_groupId);
     }},
    {"DeleteContact", Contact(kAlice), u"Delete Contact",
     [] { return Confirm(IDS_DELETE_CONTACT, u"You are about to delete \"Alice\" from your contact list."); },
     PKT_DELETE_CONTACT, [](const CPacket& p) { EXPECT_EQ(kAlice, p.GetField(1).GetInt()); }, Nothing,
     [] {
       // Tree and store must both have lost her. The record passed to FindById is just the place
       // for a result and is not read, since the lookup is expected to fail.
       EXPECT_EQ(nullptr, Tree().FindContact(kAlice));
       CContact alice;
       EXPECT_FALSE(Store().FindById(kAlice, &alice));
     }},
    {"SendMail", Contact(kFarid), u"Send Mail", [] { return Enter(u"Call me"); }, PKT_MESSAGE,
     [](const CPacket& p) {
       EXPECT_EQ(9, p.GetField(1).GetByte());
       EXPECT_EQ(ReadUsername(), Field(p, 2));
       EXPECT_EQ(1, p.GetField(3).GetByte());
       // The recipient goes out twice, by name in field 4 and by id in field 5, with the login's
       // own name in field 2. The typed text travels in field 8.
       EXPECT_EQ(CString(u"Farid"), Field(p, 4));
       EXPECT_EQ(kFarid, p.GetField(5).GetInt());
       EXPECT_EQ(1, p.GetField(6).GetShort());
       EXPECT_EQ(CString(u"Call me"), Field(p, 8));
     },
     [] {
       // This is the one row whose reply brings up a box. It has to be dismissed here, because the
       // menu does not end while the box is open and the next step would wait in vain.
       return std::vector<Step>{Expect(
           "the gateway's confirmation", [] { return BoxShown(u"Send Mail"); }, [] { Press(VK_TSOFT1); })};
     },
     [] { EXPECT_NE(nullptr, Tree().FindContact(kFarid)); }},
    {"ViewProfile", Contact(kAlice), u"View Profile", Nothing, PKT_GET_PAGE_URL,
     [](const CPacket& p) {
       // Field 1 selects the page: across the rows below it is 1 for the scrapbook, 2 for a
       // contact's profile, 3 for the own profile, 4 for the account and 5 for the community. The
       // packet type is the same for all five, so this byte is what tells them apart.
       EXPECT_EQ(2, p.GetField(1).GetByte());
       EXPECT_EQ(CString(u"alice"), Field(p, 2));
     },
     PageViewerClosed, [] {}},
    {"MyProfile", Group(kFriends), u"My Profile", Nothing, PKT_GET_PAGE_URL,
     [](const CPacket& p) {
       EXPECT_EQ(3, p.GetField(1).GetByte());
       // FindField returns a pointer and so tells a missing field from an empty one. The
       // comparison below is about the content alone.
       EXPECT_TRUE(p.FindField(2) != nullptr) << "an empty field 2 is sent";
       EXPECT_EQ(CString(), Field(p, 2));
     },
     PageViewerClosed, [] {}},
    {"MyScrapbook", Mail, u"My Scrapbook", Nothing, PKT_GET_PAGE_URL,
     [](const CPacket& p) { EXPECT_EQ(1, p.GetField(1).GetByte()); }, PageViewerClosed, [] {}},
    {"MyAccount", ChatRooms, u"My Account", Nothing, PKT_GET_PAGE_URL,
     [](const CPacket& p) { EXPECT_EQ(4, p.GetField(1).GetByte()); }, PageViewerClosed, [] {}},
    {"Community", Contact(kEsther), u"zintu Community", Nothing, PKT_GET_PAGE_URL,
     [](const CPacket& p) {
       EXPECT_EQ(5, p.GetField(1).GetByte());
       EXPECT_EQ(CString(), Field(p, 2)) << "only View Profile names the contact";
     },
     PageViewerClosed, [] {}},
};

class MenuActionTest : public MenuSessionTest, public ::testing::WithParamInterface<ActionCase> {};

// Builds one sequence out of the row: open the menu, choose the item, give the input, check the
// request, handle the reply, check the result. The steps hold the parameter by reference, which
// works because GoogleTest keeps it alive for the whole test.
TEST_P(MenuActionTest, SendsItsPacketAndTheReplyUpdatesStoreAndTree) {
  const ActionCase& c = GetParam();
  auto steps = Ready();
  Append(steps, OpenMenuOn(c.node));
  steps.push_back(Choose<CMainMenuDlg>(c.item));
  Append(steps, c.input());
  // Waits on the gateway's record and not on the client, since the request is read on another
  // thread. The condition also guarantees that back() has an element to return.
  steps.push_back(Expect(
      "the request", [this, &c] { return !Requests(gw, c.type).empty(); },
      [this, &c] { c.packet(Requests(gw, c.type).back()); }));
  Append(steps, c.reply());
  steps.push_back(Expect(
      "the menu has ended", [] { return MenusClosed(); },
      [&c] {
        // A progress window left behind would stay on the stack above the contact list, even
        // though the menus themselves count as closed.
        EXPECT_EQ(nullptr, OnStack<CProgressDlg>()) << "no progress window is left on the stack";
        c.after();
      }));
  RunApplication(std::move(steps));
}

// Replaces the default numbering with the row's name, so a failing action can be picked out and
// run alone by name.
INSTANTIATE_TEST_SUITE_P(Actions, MenuActionTest, ::testing::ValuesIn(kActions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refusals and errors ------------------------------------------------------------------------------

TEST_F(MainMenuTest, RenameToAnExistingNameIsRefusedButAnotherLetterCaseIsSent) {
  auto steps = Ready();
  Append(steps, OpenMenuOn(Group(kWork)));
  steps.push_back(Choose<CMainMenuDlg>(u"Rename Group"));
  Append(steps, Enter(u"Family"));
  steps.push_back(Expect(
      "refused", [] { return BoxShown(Text(IDS_ERROR)); },
      [this] {
        // The exact text, including the missing space after the comma and the space at the end.
        EXPECT_EQ(CString(u"Rename Group name failed,Group name already exist "), TopBox()->GetText());
        EXPECT_TRUE(Requests(gw, PKT_RENAME_GROUP).empty());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Choose<CMainMenuDlg>(u"Rename Group"));
  Append(steps, Enter(u"family"));
  steps.push_back(Expect(
      "sent", [] { return MenusClosed(); },
      [this] {
        // Exactly one request for two tries: the refused name was not sent later either. The node
        // is then found by id, because two groups now have names that differ only in case.
        ASSERT_EQ(1u, Requests(gw, PKT_RENAME_GROUP).size());
        EXPECT_EQ(CString(u"family"), Field(Requests(gw, PKT_RENAME_GROUP)[0], 2));
        EXPECT_EQ(CString(u"family"), Tree().GetItemText(Tree().FindGroup(kWork)));
      }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, DeletingAGroupWithContactsIsRefusedBeforeAnythingIsSent) {
  auto steps = Ready();
  Append(steps, OpenMenuOn(Group(kWork)));
  steps.push_back(Choose<CMainMenuDlg>(u"Delete Group"));
  steps.push_back(Expect(
      "the warning", [] { return BoxShown(Text(IDS_WARNING)); },
      [] {
        EXPECT_EQ(Text(IDS_GROUP_NOT_EMPTY), TopBox()->GetText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the menu stays", [] { return MainMenu() != nullptr; },
      [this] {
        // Checked after the warning is gone and the menu is back, so it also covers what
        // dismissing the box does, not just what choosing the item does.
        EXPECT_TRUE(Requests(gw, PKT_DELETE_GROUP).empty());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
}

// Goes through the question twice in one menu, first with Back and then with Continue. The count
// of delete requests at the end tells the two answers apart: 1 if Back sent nothing, 2 if it did.
TEST_F(MainMenuTest, AnEmptyGroupIsDeletedAfterContinueAndBackSendsNothing) {
  auto steps = Ready();
  steps.push_back(AddEmptyGroup());
  Append(steps, OpenMenuOn(Group(kEmpty)));
  steps.push_back(Choose<CMainMenuDlg>(u"Delete Group"));
  steps.push_back(Expect(
      "the question", [] { return BoxShown(Text(IDS_DELETE_GROUP)); },
      [] {
        // There is no space before the opening quote; the contact's question has one. The
        // comparison is exact, so the two texts can't share a format.
        EXPECT_EQ(CString(u"You are about to delete the group\"Empty\" from your contact list."), TopBox()->GetText());
        Press(VK_TSOFT1);  // Back
      }));
  steps.push_back(Choose<CMainMenuDlg>(u"Delete Group"));
  Append(steps, Confirm(IDS_DELETE_GROUP, u"You are about to delete the group\"Empty\" from your contact list."));
  steps.push_back(Expect(
      "deleted", [] { return MenusClosed(); },
      [this] {
        ASSERT_EQ(1u, Requests(gw, PKT_DELETE_GROUP).size()) << "Back in the first question sent nothing";
        EXPECT_EQ(kEmpty, Requests(gw, PKT_DELETE_GROUP)[0].GetField(1).GetInt());
        EXPECT_EQ(nullptr, Tree().FindGroup(kEmpty));
        CContact header;
        EXPECT_FALSE(Store().FindByGroupId(kEmpty, &header));
      }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, AnErrorReplyKeepsTheMenuOpenAndWritesNothing) {
  // Scripted before the session starts, so the reply is in place when the move is requested. Field
  // 2 of the error packet is the text that the box must show under the Error title.
  gw.Script(PKT_MOVE_CONTACT, {gateway::ScriptedReply{*gateway::BuildPacketFromText("PKT_ERROR 2=\"Not now.\"")}});
  auto steps = Ready();
  Append(steps, OpenMenuOn(Contact(kAlice)));
  steps.push_back(Choose<CMainMenuDlg>(u"Move to Group"));
  Append(steps, ChooseGroup(u"Work"));
  steps.push_back(Expect(
      "the gateway's error", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"Not now."), TopBox()->GetText());
        Press(VK_TSOFT1);
      }));
  // The menu can be back in front while it is still finishing the request. Waiting for IsBusy to
  // clear makes sure that the Back press is taken.
  steps.push_back(Expect(
      "the menu stays", [] { return MainMenu() != nullptr && !MainMenu()->Menu().IsBusy(); },
      [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "nothing changed", [] { return MenusClosed(); },
      [] {
        // Tree and store are both compared with Alice's starting group, since a client that moved
        // her before the reply arrived could have changed just one of them.
        EXPECT_EQ(Tree().FindGroup(kFriends), Tree().GetParentItem(Tree().FindContact(kAlice)));
        CContact alice;
        ASSERT_TRUE(Store().FindById(kAlice, &alice));
        EXPECT_EQ(kFriends, alice.m_groupId);
      }));
  RunApplication(std::move(steps));
}

// ---- Chats arriving under the menu's screens -------------------------------------------------------

struct ArrivingChat {
  const char* name;
  int chatKind;
  const char* peer;
  // 0 means that the packet carries no field 5 at all, as for the private chat. The group chat
  // gives the same number twice, as text in the peer field and as a number here.
  int group;
};

void PrintTo(const ArrivingChat& c, std::ostream* os) { *os << c.name; }

const ArrivingChat kArrivingChats[] = {
    {"GroupChat", CHAT_KIND_GROUP, "9001", 9001},
    {"PrivateChat", CHAT_KIND_PRIVATE, "demo", 0},
};

class ChatUnderTextEntryTest : public MenuSessionTest, public ::testing::WithParamInterface<ArrivingChat> {};

// A new chat opens its tab behind the contact list: the menu's text entry
// stays in front with the keys, and what is typed there is what is sent.
TEST_P(ChatUnderTextEntryTest, TheTextEntryKeepsTheKeysAndSendsItsGroup) {
  const ArrivingChat& c = GetParam();
  auto steps = Ready();
  Append(steps, OpenMenuOn(ChatRooms));
  steps.push_back(Choose<CMainMenuDlg>(u"Add Group"));
  steps.push_back(Expect(
      "the text entry", [] { return Top<CEditDialog>() != nullptr; },
      [this, &c] {
        // Built inside the step, so the message is sent while the text entry is already open.
        // Field 2 names the sender, the same field that carries the login's name in an outgoing
        // message, and field 8 is the text.
        std::vector<gateway::FieldValue> fields = {gateway::FieldValue(1, MSG_CHANNEL_OWN),
                                                   gateway::FieldValue(2, "alice"),
                                                   gateway::FieldValue(3, c.chatKind),
                                                   gateway::FieldValue(4, c.peer),
                                                   gateway::FieldValue(6, 1),
                                                   gateway::FieldValue(8, "Lunch at noon?")};
        if (c.group) fields.push_back(gateway::FieldValue(5, c.group));
        EXPECT_TRUE(gw.SendUnsolicited(*gateway::BuildPacket("PKT_MESSAGE", fields, 0, nullptr)));
      }));
  // Two tabs are the contact list at index 0 and the new chat. Waiting for the count makes sure
  // that the chat has been opened before the focus is checked; otherwise the checks could pass
  // simply by being early.
  steps.push_back(Expect(
      "the chat's tab", [] { return List()->GetTabBar()->GetCount() == 2; },
      [] {
        CEditDialog* entry = Active<CEditDialog>();
        ASSERT_NE(nullptr, entry) << "the text entry is still the active window";
        EXPECT_EQ(entry, Top<CEditDialog>());
        // The focus may be on the dialog itself or on a control inside it. IsChild is true for any
        // descendant but not for the window itself, so both tests are needed.
        const HWND focus = ::GetFocus();
        EXPECT_TRUE(focus == entry->m_hWnd || ::IsChild(entry->m_hWnd, focus)) << "the keys go to the text entry";
        EXPECT_EQ(0, List()->GetTabBar()->GetCurrent()) << "the contact list stays the shown view";
        Type(u"Travel");
        Press(VK_TSOFT2);  // Send
      }));
  steps.push_back(Expect(
      "the group is added", [] { return MenusClosed(); },
      [this] {
        // The packet is the stronger proof: keys that had gone to the chat would have left the
        // group's name incomplete or unsent.
        ASSERT_EQ(1u, Requests(gw, PKT_ADD_GROUP).size());
        EXPECT_EQ(CString(u"Travel"), Field(Requests(gw, PKT_ADD_GROUP)[0], 2));
        EXPECT_EQ(nullptr, OnStack<CEditDialog>()) << "no text entry is left behind";
        HTREEITEM node = Tree().GetSelectedItem();
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(CString(u"Travel"), Tree().GetItemText(node));
        EXPECT_EQ(Tree().m_hWnd, ::GetFocus()) << "the tree has the keys again";
      }));
  RunApplication(std::move(steps));
}

INSTANTIATE_TEST_SUITE_P(Chats, ChatUnderTextEntryTest, ::testing::ValuesIn(kArrivingChats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, ALostSessionClosesTheMenuAndItsProgressWindow) {
  gw.Script(PKT_GET_PAGE_URL, {});  // never answered
  auto steps = Ready();
  Append(steps, OpenMenuOn(ChatRooms));
  steps.push_back(Choose<CMainMenuDlg>(u"My Account"));
  steps.push_back(Expect(
      "the progress window",
      [] {
        // The state between choosing and the reply: the menu is hidden, so MainMenu finds nothing,
        // but it is still on the stack and owns a visible progress window. The order of the tests
        // matters, as the stack lookup guards the pointer used last.
        return MainMenu() == nullptr && OnStack<CMainMenuDlg>() &&
               ShownProgress(OnStack<CMainMenuDlg>()->Menu().GetProgress());
      },
      [this] {
        CProgressDlg* progress = OnStack<CMainMenuDlg>()->Menu().GetProgress();
        EXPECT_EQ(CString(u"My Account"), progress->GetTitle());
        EXPECT_EQ(Text(IDS_RETRIEVING_INFO), progress->GetText());
        // The connection drops while the request is unanswered, which is the moment when the
        // hidden menu and its progress window are both open and have to be cleaned up.
        gw.CloseConnection();
      }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(Text(IDS_ERROR)); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the login screen again", [] { return LoginIdle(); },
      [] {
        // Neither may survive into the login screen: both belong to the session that has just
        // ended.
        EXPECT_EQ(nullptr, OnStack<CMainMenuDlg>());
        EXPECT_EQ(nullptr, OnStack<CProgressDlg>());
      }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, SetPresenceSendsTheCodeAndLeavesNoProgressWindowBehind) {
  // Neighbouring codes must differ. The wait below recognises a new request by its code, and a
  // repeated one would be satisfied by the request of the round before.
  const std::pair<const char16_t*, int> choices[] = {
      {u"Busy", 3}, {u"Away", 4}, {u"Appear Offline", 99}, {u"Online", 1}};
  auto steps = Ready();
  for (const auto& [text, code] : choices) {
    Append(steps, OpenMenuOn(ChatRooms));
    steps.push_back(Choose<CMainMenuDlg>(u"Set Presence"));
    steps.push_back(Expect(
        "the presence menu", [] { return Popup() != nullptr; },
        [text = text] {
          EXPECT_EQ(CString(u"Set Presence"), Popup()->Menu().GetTitleBar()->GetTitle());
          RunItem(Popup(), text);
        }));
    // The gateway reads the request on its own thread: wait until it has
    // it, not only until the client is idle.
    steps.push_back(Expect(
        "both menus closed at once",
        [this, code = code] {
          // The list also holds the requests of earlier rounds, so being non-empty proves
          // something in the first round alone. Comparing the last code does the rest: in the
          // second round, for example, it stays false while the last entry is still 3 and turns
          // true when 4 arrives.
          const auto sent = Requests(gw, PKT_SET_PRESENCE);
          return MenusClosed() && !sent.empty() && sent.back().GetField(1).GetByte() == code;
        },
        [this, code = code] {
          // Nothing but the contact list is left on the open-dialog stack.
          EXPECT_EQ(1u, GetMainDlg()->GetDialogStack().Snapshot().size());
          EXPECT_EQ(nullptr, OnStack<CProgressDlg>());
          ASSERT_FALSE(Requests(gw, PKT_SET_PRESENCE).empty());
          EXPECT_EQ(code, Requests(gw, PKT_SET_PRESENCE).back().GetField(1).GetByte());
        }));
  }
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, ChatOnAnOnlineContactOpensItsTab) {
  auto steps = Ready();
  Append(steps, OpenMenuOn(Contact(kAlice)));
  steps.push_back(Choose<CMainMenuDlg>(u"Chat"));
  // Index 0 is the contact list, so any higher index is a chat. The list is tested for null first
  // because the condition is polled while windows are changing.
  steps.push_back(Expect(
      "the chat tab", [] { return List() && List()->GetTabBar()->GetCurrent() > 0; },
      [] { EXPECT_EQ(CString(u"alice"), List()->GetTabBar()->GetCurrentTab().name); }));
  RunApplication(std::move(steps));
}

// The panel shown in the contact's details stays up when they close: the
// contact menu back in front ends above the panel with whole rows, and the
// chat chosen from it opens above the panel, so what is typed is in view.
TEST_F(MainMenuTest, AfterTheDetailsLeftThePanelUpTheMenuAndTheChatStayAboveIt) {
  // Reads the panel's state anew on each call. The steps below hold this lambda by reference, so
  // it has to live until RunApplication returns.
  const auto panel = [] {
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    return info;
  };
  auto steps = Ready();
  Append(steps, OpenMenuOn(Contact(kAlice)));
  steps.push_back(Choose<CMainMenuDlg>(u"View Details"));
  steps.push_back(Expect(
      "her details", [] { return Top<CViewDetailDlg>() != nullptr; }, [] { Press(VK_TINPUTPANEL); }));
  steps.push_back(Expect(
      "the panel up over the details", [&] { return (panel().fdwFlags & SIPF_ON) != 0; },
      [] { Press(VK_TSOFT1); }));  // Back
  steps.push_back(Expect(
      "the contact menu again, the panel still up",
      [&] { return MainMenu() && !Top<CViewDetailDlg>() && (panel().fdwFlags & SIPF_ON) != 0; },
      [&] {
        CMainMenuDlg* menu = MainMenu();
        // Paints now instead of at the next idle moment, so the measurements and the snapshot
        // below show the menu as laid out above the panel.
        menu->UpdateWindow();
        CRect window;
        menu->GetWindowRect(&window);
        // A window's bottom edge is exclusive, so equal values mean that the menu touches the
        // panel without covering any of it.
        EXPECT_LE(window.bottom, panel().rcSipRect.top) << "the menu ends above the panel";
        const ListMenu& m = menu->Menu();
        for (int i = 0; i < m.GetCount(); ++i) {
          RECT r{};
          m.GetItemRect(i, &r);
          // Rows scrolled out of view are skipped; the rule is that a row is either shown whole or
          // not at all.
          if (m.IsItemShown(i)) {
            EXPECT_LE(r.bottom, m.GetListBottom()) << m.GetItemText(i).ToUtf8();
          }
        }
        // "Exit" is the last item, so its absence shows that the list really was shortened.
        // Without this the checks above would pass trivially with a menu that fits anyway.
        EXPECT_FALSE(m.IsItemShown(IndexOf(m, u"Exit")));
        EXPECT_TRUE(m.IsDownArrowShown()) << "the arrow says there is more";
        std::filesystem::create_directories(dialog_test::SnapshotFolder() / "contacts");
        EXPECT_TRUE(
            display::WriteSnapshot(dialog_test::SnapshotFolder() / "contacts" / "contact_menu_under_panel.png"));
        RunItem(menu, u"Chat");
      }));
  // Finds the chat through the current tab, with null checks on the way because the tab may not be
  // there yet. Waiting for the focus matters: keys typed earlier would go to another window.
  steps.push_back(Expect(
      "her chat, ready to type",
      [] {
        auto* chats = List() ? dynamic_cast<ChatManagerWindows*>(&List()->GetChats()) : nullptr;
        CChat* chat = chats ? chats->FindChat(List()->GetTabBar()->GetCurrent()) : nullptr;
        return chat && ::GetFocus() == chat->GetInput()->m_hWnd;
      },
      [] { Type(u"typed above the panel"); }));
  steps.push_back(Expect(
      "the text in an input line above the panel",
      [] {
        auto* chats = dynamic_cast<ChatManagerWindows*>(&List()->GetChats());
        CChat* chat = chats ? chats->FindChat(List()->GetTabBar()->GetCurrent()) : nullptr;
        return chat && chat->GetInputText() == u"typed above the panel";
      },
      [&] {
        auto* chats = dynamic_cast<ChatManagerWindows*>(&List()->GetChats());
        CChat* chat = chats->FindChat(List()->GetTabBar()->GetCurrent());
        EXPECT_EQ(CString(u"alice"), List()->GetTabBar()->GetCurrentTab().name);
        CRect input;
        chat->GetInput()->GetWindowRect(&input);
        EXPECT_LE(input.bottom, panel().rcSipRect.top) << "the input line is in view";
        // An input line squeezed to nothing would also end above the panel, so its height is
        // checked as well.
        EXPECT_GT(input.Height(), 0);
        chat->UpdateWindow();
        EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "contacts" / "chat_opened_under_panel.png"));
      }));
  RunApplication(std::move(steps));
}

// ---- Screens opened from the menu ------------------------------------------------------------------

TEST_F(MainMenuTest, CallsAndSmsOpenTheirScreensWithTheContactsNumber) {
  auto steps = Ready();
  Append(steps, OpenMenuOn(Contact(kAlice)));
  steps.push_back(Choose<CMainMenuDlg>(u"Send SMS"));
  steps.push_back(Expect(
      "the SMS screen", [] { return Top<CSmsDlg>() != nullptr; },
      [] {
        // Compares the last eight characters only, so a prefix in front of the number does not
        // matter here. The call-back form below is compared whole, with its plus sign.
        EXPECT_EQ(CString(u"15550101"), Top<CSmsDlg>()->GetNumberText().Right(8));
        Top<CSmsDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      }));
  // Without the Wi-Fi edition the call is a call-back.
  steps.push_back(Choose<CMainMenuDlg>(u"Make Call"));
  steps.push_back(Expect(
      "the call-back form", [] { return Top<MakeCallDlg>() != nullptr; },
      [] {
        EXPECT_EQ(CString(u"+15550101"), Top<MakeCallDlg>()->GetDestinationText());
        Top<MakeCallDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      }));
  // Both screens were cancelled, and the menu has come back each time; it needs its own Back to
  // close.
  steps.push_back(Expect(
      "the menu stays after Back", [] { return MainMenu() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  // From another variant nothing is prefilled.
  Append(steps, OpenMenuOn(ChatRooms));
  steps.push_back(Choose<CMainMenuDlg>(u"Make Call"));
  steps.push_back(Expect(
      "an empty call-back form", [] { return Top<MakeCallDlg>() != nullptr; },
      [] {
        EXPECT_EQ(CString(), Top<MakeCallDlg>()->GetDestinationText());
        Top<MakeCallDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, APostponedActivationAsksFirstAndContinueOpensTheActivation) {
  auto steps = Ready();
  steps.push_back(
      Expect("activation postponed", nullptr, [] { GetMainDlg()->Session().SetActivationPostponed(true); }));
  Append(steps, OpenMenuOn(Contact(kAlice)));
  steps.push_back(Choose<CMainMenuDlg>(u"Send SMS"));
  steps.push_back(Expect(
      "the question", [] { return BoxShown(u"Info"); },
      [] {
        EXPECT_EQ(CString(u"You need to activate your account first."), TopBox()->GetText());
        Press(VK_TSOFT1);  // Back
      }));
  steps.push_back(Expect(
      "no SMS screen", [] { return MainMenu() != nullptr; },
      [] {
        EXPECT_EQ(nullptr, OnStack<CSmsDlg>());
        // Back leaves the postponement in place, which is why the next choice in the same menu
        // asks again.
        EXPECT_TRUE(GetMainDlg()->Session().ActivationPostponed());
      }));
  steps.push_back(Choose<CMainMenuDlg>(u"Make Call"));
  steps.push_back(Expect(
      "the question again", [] { return BoxShown(u"Info"); }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect(
      "the activation screen",
      [] {
        // The activation screen is recognised by exclusion: something is on top that is neither
        // the menu, nor the question, nor the contact list. A new kind of window that can come up
        // here would have to be excluded too.
        CWnd* top = TopOfStack();
        return top && !dynamic_cast<CMainMenuDlg*>(top) && !dynamic_cast<CPopupMsgDlg*>(top) &&
               !dynamic_cast<CContactsDlg*>(top);
      },
      [] {
        // Continue clears the postponement as the screen opens, before anything is entered in it.
        // The call-back form must not open behind it: the original choice is dropped.
        EXPECT_FALSE(GetMainDlg()->Session().ActivationPostponed());
        EXPECT_EQ(nullptr, OnStack<MakeCallDlg>());
        TopOfStack()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      }));
  steps.push_back(Expect("the menu ended", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
}

// Each entry that opens a screen of another folder opens that screen over
// the menu; closing it leaves the list in order.
TEST_F(MainMenuTest, EntriesOpenTheirScreensOverTheMenu) {
  struct Case {
    std::function<HTREEITEM(CContactTree&)> node;
    const char16_t* item;
    // Returns the common base class, so that screens of different classes fit one table. It looks
    // the window up each time, and null means that it is not shown.
    std::function<CWnd*()> screen;
  };
  const Case cases[] = {
      {ChatRooms, u"Open Chat Rooms", [] { return ShownOnStack<CChatRoomMenuDlg>(); }},
      {ChatRooms, u"Invite Friend", [] { return ShownOnStack<CInviteFriend>(); }},
      {ChatRooms, u"Other IM", [] { return ShownOnStack<COtherIMDlg>(); }},
      {ChatRooms, u"Add Contact", [] { return ShownOnStack<CAddContactDlg>(); }},
      {Contact(kAlice), u"View Details", [] { return ShownOnStack<CViewDetailDlg>(); }},
  };
  auto steps = Ready();
  for (const Case& c : cases) {
    Append(steps, OpenMenuOn(c.node));
    steps.push_back(Choose<CMainMenuDlg>(c.item));
    const std::string name = CString(c.item).ToUtf8();
    steps.push_back(Expect(
        "the screen of " + name, [&c] { return c.screen() != nullptr; },
        [&c] { c.screen()->PostMessage(WM_COMMAND, IDCANCEL, 0); }));
    // Some entries may end the menu with their screen and others may leave it in front. It is
    // cancelled only if it is there, so both ways arrive at the contact list.
    steps.push_back(Expect(
        "the screen of " + name + " closed", [&c] { return c.screen() == nullptr; },
        [] {
          if (MainMenu()) MainMenu()->PostMessage(WM_COMMAND, IDCANCEL, 0);
        }));
    steps.push_back(Expect("the list after " + name, [] { return MenusClosed(); }));
  }
  RunApplication(std::move(steps));
}

// ---- Results from other screens --------------------------------------------------------------------

TEST_F(MainMenuTest, AnAddedContactGoesIntoTheGroupTheStoreNamesForItsId) {
  auto steps = Ready();
  // Stands in for the Add Contact screen by leaving what the list needs: the record in the store,
  // the note in the session, and then the menu's result. The result comes last because applying it
  // reads the other two; it carries no contact id itself, just -1.
  steps.push_back(Expect("a contact was added to Family", nullptr, [] {
    CMainDlg* main = GetMainDlg();
    CContact added;
    added.m_id = 555;
    added.m_groupId = kFamily;
    added.m_displayName = u"Ines";
    added.m_userName = u"ines";
    Store().Insert(added);
    main->Session().NoteAddedContact(AddedContact{u"Ines", 555, kFamily});
    List()->ApplyMenuResult(ContactMenuResult{u"Add Contact", CString(), -1});
  }));
  steps.push_back(Expect("under Family", nullptr, [] {
    HTREEITEM node = Tree().FindContact(555);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(Tree().FindGroup(kFamily), Tree().GetParentItem(node));
    EXPECT_EQ(CString(u"Family"), Tree().GetItemText(Tree().GetParentItem(node)));
    EXPECT_EQ(node, Tree().GetSelectedItem());
    // The note is used up by applying the result. If it stayed, a later result could add the same
    // contact again.
    EXPECT_FALSE(GetMainDlg()->Session().AddedContactNote());
  }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, ChangedDetailsRelabelTheNodeTheMenuActedOn) {
  auto steps = Ready();
  steps.push_back(Expect("Alice renamed by her details, the caret elsewhere", nullptr, [] {
    CContact alice;
    ASSERT_TRUE(Store().FindById(kAlice, &alice));
    Store().UpdateIdentities(kAlice, u"Zelda", alice.m_userName, alice.m_mobileNumber, alice.m_msnId, alice.m_yahooId,
                             alice.m_gtalkId, alice.m_aimId);
    // Moves the selection away on purpose. Code that relabelled the selected node and not the one
    // with the result's id would now change Chat Rooms and be caught.
    Tree().SelectItem(Tree().GetChatRoomsItem());
    List()->ApplyMenuResult(ContactMenuResult{u"View Details", CString(), kAlice});
  }));
  steps.push_back(Expect("one node, relabelled", nullptr, [] {
    HTREEITEM node = Tree().FindContact(kAlice);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(CString(u"Zelda"), Tree().GetItemText(node));
    EXPECT_EQ(node, Tree().GetSelectedItem());
    int named = 0;
    // Walks the group's children and counts both the old and the new name. A new node added beside
    // the old one would give 2, which the lookup by id alone would not reveal.
    for (HTREEITEM c = Tree().GetChildItem(Tree().FindGroup(kFriends)); c; c = Tree().GetNextSiblingItem(c)) {
      if (Tree().GetItemText(c) == u"Alice" || Tree().GetItemText(c) == u"Zelda") ++named;
    }
    EXPECT_EQ(1, named);
  }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, ActivatingChatRoomsOpensTheRoomListAtOnceAndBackLeavesTheRoomsMenu) {
  auto steps = Ready();
  steps.push_back(Expect("Enter on Chat Rooms", nullptr, [] {
    Tree().SelectItem(Tree().GetChatRoomsItem());
    // The key press goes to the window with the focus, so the tree needs it before Enter.
    Tree().SetFocus();
    Press(VK_RETURN);
  }));
  steps.push_back(Expect(
      "the room list over the menu", [] { return ShownOnStack<CChatRoomMenuDlg>() != nullptr; },
      [] {
        // Looked up with OnStack, which finds the menu even if it is hidden under the room list.
        // Enter thus opened the menu and ran its first item in one go.
        ASSERT_NE(nullptr, OnStack<CMainMenuDlg>());
        EXPECT_EQ(MAIN_MENU_ROOMS, OnStack<CMainMenuDlg>()->GetMode());
        ShownOnStack<CChatRoomMenuDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      }));
  steps.push_back(Expect(
      "the Chat Rooms menu stays", [] { return MainMenu() != nullptr; },
      [] {
        EXPECT_EQ(CString(u"Open Chat Rooms"), MainMenu()->Menu().GetItemText(0));
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
}

TEST_F(MainMenuTest, OpenMailShowsTheMailPageOfTheLogin) {
  CString opened;
  auto steps = Ready();
  Append(steps, OpenMenuOn(Mail));
  steps.push_back(Choose<CMainMenuDlg>(u"Open Mail"));
  steps.push_back(Expect(
      "the page viewer", [] { return OnStack<CSearchProfileDlg>() != nullptr; },
      [&] {
        opened = OnStack<CSearchProfileDlg>()->GetUrl();
        OnStack<CSearchProfileDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
      }));
  steps.push_back(Expect("closed", [] { return MenusClosed(); }));
  RunApplication(std::move(steps));
  // Compared in full, unlike the community pages, where just the start of the address is checked.
  EXPECT_EQ(CString(u"http://mail.example/inbox"), opened);
}

}  // namespace
