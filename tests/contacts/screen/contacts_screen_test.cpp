// The contact list screen running modeless over a live main dialog whose
// transport is connected to the test gateway over loopback TCP: the gateway
// sends messages, presence and group chat openings; the main dialog's
// dispatcher forwards them; the screen routes them to its tabs and to a
// recording stand-in for the chat windows. Time is virtual.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/dispatcher/dispatcher_fixture.h"
#include "contacts/chat_manager_windows.h"
#include "contacts/contacts_dlg.h"
#include "core/input.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "messaging/chat.h"
#include "shell/input_panel.h"
#include "shell/menu_bar.h"
#include "store/network_codes.h"
#include "store/settings_store.h"
#include "support/file_text.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using dispatch_test::Build;
using gateway::FieldValue;

// Keeps every chat's kind, name and the messages it was given.
class RecordingChats : public IChatWindows {
 public:
  struct Chat {
    int kind = 0;
    CString name;
    std::vector<ChatMessageRecord> messages;
    std::vector<bool> scrolls;
  };
  std::vector<Chat> chats;  // id i at i - 1
  int active = 0;
  RECT withPanel{};             // the chats' place while the input panel is up
  std::vector<bool> relayouts;  // RelayoutAll's panel states

  void SetLayoutRects(const RECT& panelShown, const RECT&) override { withPanel = panelShown; }
  int OpenChat(CWnd*, const RECT&, int kind, const CString& name) override {
    chats.push_back({kind, name, {}, {}});
    return static_cast<int>(chats.size());
  }
  void CloseChat(int id) override {
    if (id >= 1 && id <= GetCount()) chats.erase(chats.begin() + (id - 1));
  }
  void DestroyAll() override { chats.clear(); }
  void HideAll() override { active = 0; }
  void ActivateChat(int id) override { active = id; }
  void ShowChat(int id) override { active = id; }
  void SetChatType(int id, int kind, const CString& name) override {
    if (id >= 1 && id <= GetCount()) {
      chats[static_cast<std::size_t>(id - 1)].kind = kind;
      chats[static_cast<std::size_t>(id - 1)].name = name;
    }
  }
  void DeliverMessage(int id, const ChatMessageRecord& message, bool scroll) override {
    ASSERT_TRUE(id >= 1 && id <= GetCount()) << "a message for a chat that does not exist: " << id;
    chats[static_cast<std::size_t>(id - 1)].messages.push_back(message);
    chats[static_cast<std::size_t>(id - 1)].scrolls.push_back(scroll);
  }
  void RelayoutAll(bool panelShown) override { relayouts.push_back(panelShown); }
  void SetShowEmoticons(int) override {}
  void AppendToInput(int, const CString&) override {}
  void SendPhotoFromFile(int, const ChatMessageRecord&, const CString&) override {}
  void SendScrapbookPhoto(int, const ChatMessageRecord&) override {}
  int GetCount() const override { return static_cast<int>(chats.size()); }
};

CContact Contact(int id, int group, const char16_t* name, const char16_t* user, int presence) {
  CContact c;
  c.Construct(id, group, name, CString(), user, presence, CString(), CString(), CString(), CString(), 0, 0, 0, 0,
              CString());
  return c;
}

CContact MsnContact(int id, int group, const char16_t* name, const char16_t* msn, int presence) {
  CContact c;
  c.Construct(id, group, name, CString(), CString(), 0, msn, CString(), CString(), CString(), presence, 0, 0, 0,
              CString());
  return c;
}

CContact Header(int group, const char16_t* name) {
  CContact c;
  c.Construct(0, group, CString(), CString(), CString(), 0, CString(), CString(), CString(), CString(), 0, 0, 0, 0,
              name);
  return c;
}

CPacket Message(int channel, const char* sender, int chatKind, const char* peer, const char* text, int group = 0) {
  return Build("PKT_MESSAGE", {FieldValue(1, channel), FieldValue(2, sender), FieldValue(3, chatKind),
                               FieldValue(4, peer), FieldValue(5, group), FieldValue(6, 1), FieldValue(8, text)});
}

class ContactsScreenTest : public dispatch_test::DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    Store().Insert(Header(0, u"Zero"));
    Store().Insert(Header(1, u"One"));
    Store().Insert(Contact(10, 0, u"Ann", u"ann", PRESENCE_ONLINE));
    Store().Insert(Contact(11, 0, u"Bob", u"bob", PRESENCE_ONLINE));
    Store().Insert(MsnContact(12, 1, u"Cy", u"cy@msn", PRESENCE_ONLINE));
    Store().Insert(Contact(13, 1, u"Dee", u"dee", PRESENCE_OFFLINE));
    screen = std::make_unique<CContactsDlg>(main.get(), ChatsForScreen());
    ASSERT_TRUE(screen->Create(IDD_CONTACTS, main.get()));
    Pump();
  }
  void TearDown() override {
    if (screen && screen->m_hWnd) screen->DestroyWindow();
    screen.reset();
    DispatcherTest::TearDown();
  }
  // The chat windows the screen is given; null: its own chat views.
  virtual IChatWindows* ChatsForScreen() { return &chats; }
  void EnableKeys() {
    clock_->Advance(CContactsDlg::kKeysEnableMs);
    Pump();
  }
  CChatTabBar& Tabs() { return *screen->GetTabBar(); }
  // Every tab after the first has the chat of the same id, of its kind and name.
  void ExpectTabsMatchChats() {
    ASSERT_EQ(Tabs().GetCount() - 1, chats.GetCount());
    for (int i = 1; i < Tabs().GetCount(); ++i) {
      EXPECT_EQ(Tabs().GetTab(i).kind, chats.chats[static_cast<std::size_t>(i - 1)].kind) << i;
      EXPECT_EQ(Tabs().GetTab(i).name, chats.chats[static_cast<std::size_t>(i - 1)].name) << i;
    }
  }
  // The debug log's lines that contain `part`.
  std::vector<std::string> LogLines(const std::string& part) {
    std::vector<std::string> out;
    std::istringstream log(test_support::ReadFileText(device_.path() / "bugfile.txt"));
    for (std::string line; std::getline(log, line);) {
      if (line.find(part) != std::string::npos) out.push_back(line);
    }
    return out;
  }
  std::string NodeOf(int contactId) {
    HTREEITEM node = screen->GetTree().FindContact(contactId);
    if (!node) return "none";
    int image = 0, selected = 0;
    screen->GetTree().GetItemImage(node, image, selected);
    HTREEITEM parent = screen->GetTree().GetParentItem(node);
    return screen->GetTree().GetItemText(parent).ToUtf8() + "/" + screen->GetTree().GetItemText(node).ToUtf8() + "/" +
           std::to_string(image);
  }

  RecordingChats chats;
  std::unique_ptr<CContactsDlg> screen;
};

// The screen's soft-key menu goes with the screen: nothing is left in the
// menu table once it is closed.
TEST_F(ContactsScreenTest, ClosingTheScreenFreesItsSoftKeyMenu) {
  HWND bar = SHFindMenuBar(screen->m_hWnd);
  ASSERT_NE(bar, nullptr);
  const auto menu = reinterpret_cast<HMENU>(::SendMessage(bar, SHCMBM_GETMENU, 0, 0));
  ASSERT_TRUE(IsMenu(menu));
  screen->DestroyWindow();
  Pump();
  EXPECT_FALSE(IsMenu(menu));
}

TEST_F(ContactsScreenTest, MessagesAreRoutedToTabsByKindAndName) {
  struct Case {
    const char* what;
    int channel;
    const char* sender;
    int chatKind;
    const char* peer;
    int group;
    ChatTabType kind;  // CHAT_TAB_NONE: dropped
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {"own network", 1, "ann", 1, "me", 0, CHAT_TAB_PRIVATE, "ann", "ann"},
      {"MSN", 4, "cy@msn", 1, "me", 0, CHAT_TAB_MSN, "cy@msn", "cy@msn"},
      {"AIM", 5, "aimy", 1, "me", 0, CHAT_TAB_AIM, "aimy", "aimy"},
      {"Yahoo!", 6, "yo", 1, "me", 0, CHAT_TAB_YAHOO, "yo", "yo"},
      {"Google Talk", 8, "gee", 1, "me", 0, CHAT_TAB_GTALK, "gee", "gee"},
      {"group chat", 1, "ann", 2, "4711", 4711, CHAT_TAB_GROUP, "4711", "Group Chat"},
      {"SMS is dropped", 2, "sms", 1, "me", 0, CHAT_TAB_NONE, "", ""},
      {"e-mail is dropped", 9, "mail", 1, "me", 0, CHAT_TAB_NONE, "", ""},
      {"unknown chat kind", 1, "x", 9, "me", 0, CHAT_TAB_NONE, "", ""},
      {"no sender", 1, "", 1, "me", 0, CHAT_TAB_NONE, "", ""},
      {"group chat without id", 1, "ann", 2, "", 0, CHAT_TAB_NONE, "", ""},
      {"room without name", 1, "ann", 3, "", 0, CHAT_TAB_NONE, "", ""},
      // The name is a private tab's already: no chat is made for the room.
      {"room named like a private chat", 1, "ann", 3, "ann", 0, CHAT_TAB_NONE, "", ""},
  };
  for (const Case& c : cases) {
    const int tabsBefore = Tabs().GetCount();
    Handle(Message(c.channel, c.sender, c.chatKind, c.peer, c.what, c.group));
    if (c.kind == CHAT_TAB_NONE) {
      EXPECT_EQ(tabsBefore, Tabs().GetCount()) << c.what;
    } else {
      const int index = Tabs().FindTab(c.kind, CString::FromUtf8(c.name));
      ASSERT_EQ(tabsBefore, index) << c.what;
      const ChatTab tab = Tabs().GetTab(index);
      EXPECT_EQ(CString::FromUtf8(c.label), tab.label) << c.what;
      EXPECT_EQ(CString::FromUtf8(std::to_string(c.group)), tab.title) << c.what;
      ASSERT_EQ(1u, chats.chats[static_cast<std::size_t>(index - 1)].messages.size()) << c.what;
      EXPECT_EQ(CString::FromUtf8(c.what), chats.chats[static_cast<std::size_t>(index - 1)].messages[0].text);
      EXPECT_TRUE(tab.blink) << c.what << ": a new private tab blinks behind the list";
    }
    ExpectTabsMatchChats();
  }
  EXPECT_EQ(0, Tabs().GetCurrent()) << "the list stays in front";
  EXPECT_EQ(0, chats.active) << "no new chat shows over the list";

  // A room's first message opens its tab in front, labelled with the room's
  // name (not with whoever spoke first).
  Handle(Message(1, "ann", 3, "Lobby", "hello room"));
  EXPECT_EQ(Tabs().FindTab(CHAT_TAB_ROOM, u"Lobby"), Tabs().GetCurrent());
  EXPECT_EQ(u"Lobby", Tabs().GetCurrentTab().label);
  ExpectTabsMatchChats();
}

TEST_F(ContactsScreenTest, ThreePeersLandInThreeTabsAndRowsOfOnePacketScrollOnce) {
  Handle({Message(1, "ann", 1, "me", "a1"), Message(1, "bob", 1, "me", "b1"), Message(4, "cy@msn", 1, "me", "c1"),
          Message(1, "ann", 1, "me", "a2"), Message(1, "ann", 1, "me", "a3")});
  ASSERT_EQ(4, Tabs().GetCount());
  ExpectTabsMatchChats();
  const auto& ann = chats.chats[static_cast<std::size_t>(Tabs().FindTab(CHAT_TAB_PRIVATE, u"ann") - 1)];
  ASSERT_EQ(3u, ann.messages.size());
  EXPECT_EQ(u"a3", ann.messages[2].text);
  EXPECT_EQ(1u, chats.chats[static_cast<std::size_t>(Tabs().FindTab(CHAT_TAB_PRIVATE, u"bob") - 1)].messages.size());
  EXPECT_EQ(1u, chats.chats[static_cast<std::size_t>(Tabs().FindTab(CHAT_TAB_MSN, u"cy@msn") - 1)].messages.size());
  // One packet's rows: only the last one scrolls to the end.
  int scrolls = 0;
  for (const auto& chat : chats.chats) {
    for (bool s : chat.scrolls) scrolls += s ? 1 : 0;
  }
  EXPECT_EQ(1, scrolls);

  // Closing a chat in the middle keeps ids and tab positions together.
  Tabs().SelectTab(CHAT_TAB_PRIVATE, u"bob");
  Pump();
  screen->ApplyChatMenuResult({u"Close Chat", CString()});
  ExpectTabsMatchChats();
  EXPECT_EQ(-1, Tabs().FindTab(CHAT_TAB_PRIVATE, u"bob"));
  Handle(Message(1, "dee", 1, "me", "d1"));
  ExpectTabsMatchChats();
  EXPECT_EQ(u"d1", chats.chats.back().messages.back().text);
}

TEST_F(ContactsScreenTest, PresenceChangeMovesAndReiconsAContactAndTellsItsChat) {
  EXPECT_EQ("Zero/Ann/5", NodeOf(10));
  Handle(Message(1, "ann", 1, "me", "hi"));  // an open chat with Ann
  Handle(Build("PKT_PRESENCE", {FieldValue(1, 10), FieldValue(2, PRESENCE_OFFLINE)}));
  EXPECT_EQ("Zero/Ann/8", NodeOf(10));
  // Offline contacts follow the online ones.
  HTREEITEM zero = screen->GetTree().FindGroup(0);
  EXPECT_EQ(u"Bob", screen->GetTree().GetItemText(screen->GetTree().GetChildItem(zero)));
  const auto& ann = chats.chats[0];
  ASSERT_EQ(2u, ann.messages.size());
  EXPECT_EQ(u"ann is offline", ann.messages[1].text);
  EXPECT_EQ(1, ann.messages[1].infoFlag);
  EXPECT_TRUE(Tabs().GetTab(1).blink);

  // Without an open chat only the tree changes.
  Handle(Build("PKT_PRESENCE", {FieldValue(1, 12), FieldValue(3, PRESENCE_AWAY)}));
  EXPECT_EQ("One/Cy/10", NodeOf(12));
  EXPECT_EQ(1, chats.GetCount());
  // A contact the store does not know changes nothing.
  Handle(Build("PKT_PRESENCE", {FieldValue(1, 999), FieldValue(2, PRESENCE_AWAY)}));
  EXPECT_EQ("none", NodeOf(999));
}

TEST_F(ContactsScreenTest, RenameLeavesOneNodeUnderTheNewName) {
  screen->GetTree().SelectItem(screen->GetTree().FindContact(11));
  Handle(Build("PKT_CONTACT", {FieldValue(1, 11), FieldValue(2, 0), FieldValue(3, "Aaron"), FieldValue(12, "bob"),
                               FieldValue(13, PRESENCE_ONLINE)}));
  EXPECT_EQ("Zero/Aaron/5", NodeOf(11));
  int nodes = 0;
  for (HTREEITEM c = screen->GetTree().GetChildItem(screen->GetTree().FindGroup(0)); c;
       c = screen->GetTree().GetNextSiblingItem(c)) {
    ++nodes;
    EXPECT_NE(u"Bob", screen->GetTree().GetItemText(c));
  }
  EXPECT_EQ(2, nodes);
  EXPECT_EQ(11, screen->GetTree().GetSelectedContactId());
  EXPECT_EQ(u"Aaron", screen->GetTree().GetItemText(screen->GetTree().GetChildItem(screen->GetTree().FindGroup(0))))
      << "sorted under its new name";
}

TEST_F(ContactsScreenTest, GroupChatOpenedConvertsOnlyThePeersPrivateTab) {
  Handle({Message(1, "ann", 1, "me", "hi"), Message(4, "bob", 1, "me", "msn bob")});
  Handle(Build("PKT_GROUP_CHAT_OPENED", {FieldValue(1, "77"), FieldValue(2, "bob")}));
  EXPECT_EQ(CHAT_TAB_MSN, Tabs().GetTab(2).kind) << "only a tab of the own network converts";
  Handle(Build("PKT_GROUP_CHAT_OPENED", {FieldValue(1, "77"), FieldValue(2, "ann")}));
  EXPECT_EQ(CHAT_TAB_GROUP, Tabs().GetTab(1).kind);
  EXPECT_EQ(u"77", Tabs().GetTab(1).name);
  EXPECT_EQ(u"Group Chat", Tabs().GetTab(1).label);
  ExpectTabsMatchChats();
  Handle(Message(1, "bob", 2, "77", "in the group"));
  EXPECT_EQ(u"in the group", chats.chats[0].messages.back().text);
}

// A message that can have no tab is dropped, and the drop is on record
// with its reason and sender.
TEST_F(ContactsScreenTest, EveryMessageThatGetsNoTabIsLogged) {
  struct Case {
    const char* what;
    CPacket message;
    const char* logged;
  };
  Handle(Message(1, "ann", 1, "me", "opens ann's private tab"));
  const Case cases[] = {
      {"SMS", Message(2, "sms-sender", 1, "me", "x"), "no chat for its channel or kind: the first from \"sms-sender\""},
      {"unknown kind", Message(1, "kind-9", 9, "me", "x"),
       "no chat for its channel or kind: the first from \"kind-9\""},
      {"room named like a private chat", Message(1, "bob", 3, "ann", "x"),
       "another kind of chat has its name: the first from \"bob\""},
  };
  for (const Case& c : cases) {
    Handle(c.message);
    EXPECT_EQ(1u, LogLines(c.logged).size()) << c.what;
  }
  EXPECT_EQ(2, Tabs().GetCount());
}

// The chat limit stays, but what it drops is logged: the first message of
// each of the first senders by name, then running counts, and the whole
// count by sender when the screen closes; a line per message never.
TEST_F(ContactsScreenTest, MessagesBeyondTheChatLimitAreDroppedAndLoggedBoundedly) {
  std::vector<CPacket> opening;
  for (int i = 1; i <= CContactsDlg::kMaxChats; ++i) {
    opening.push_back(Message(1, ("peer" + std::to_string(i)).c_str(), 1, "me", "hi"));
  }
  Handle(opening);
  ASSERT_EQ(CContactsDlg::kMaxChats + 1, Tabs().GetCount());

  // 20 more senders, 10 messages each, between them one for an open chat.
  constexpr int kLateSenders = 20;
  constexpr int kEach = 10;
  std::vector<CPacket> late;
  for (int round = 0; round < kEach; ++round) {
    for (int i = 0; i < kLateSenders; ++i) {
      late.push_back(Message(1, ("late" + std::to_string(i)).c_str(), 1, "me", "lost"));
    }
  }
  late.push_back(Message(1, "peer7", 1, "me", "still shown"));
  Handle(late);
  EXPECT_EQ(CContactsDlg::kMaxChats + 1, Tabs().GetCount());
  ExpectTabsMatchChats();
  const auto& peer7 = chats.chats[static_cast<std::size_t>(Tabs().FindTab(CHAT_TAB_PRIVATE, u"peer7") - 1)];
  EXPECT_EQ(u"still shown", peer7.messages.back().text) << "an open chat still gets its messages";

  const std::string what = "chat message dropped: no room for another chat";
  const std::vector<std::string> firsts = LogLines(what + ": the first from");
  ASSERT_EQ(LossTally::kNamedSenders, firsts.size()) << "named senders are bounded";
  EXPECT_NE(std::string::npos, firsts[0].find("\"late0\""));
  EXPECT_EQ(1u, LogLines(what + ": 10 so far").size());
  EXPECT_EQ(1u, LogLines(what + ": 100 so far").size());
  EXPECT_TRUE(LogLines(what + ": 200 so far").empty());

  screen->DestroyWindow();
  Pump();
  const std::vector<std::string> total = LogLines(what + ": 200 in all");
  ASSERT_EQ(1u, total.size());
  EXPECT_NE(std::string::npos, total[0].find("\"late0\" 10"));
  EXPECT_NE(std::string::npos, total[0].find("40 from other senders"));
  EXPECT_EQ(LossTally::kNamedSenders + 3, LogLines(what).size()) << "no line per message";
}

// Chat traffic that came while no contact list was open is shown when the
// screen opens, in the order it came: group chat openings included, each
// chat scrolled to its end once.
TEST_F(ContactsScreenTest, ChatTrafficFromBeforeTheScreenOpenedIsShownWhenItOpens) {
  screen->DestroyWindow();
  screen.reset();
  Pump();
  Handle({Message(1, "ann", 1, "me", "a1"), Message(4, "cy@msn", 1, "me", "c1"), Message(1, "ann", 1, "me", "a2")});
  Handle(Build("PKT_GROUP_CHAT_OPENED", {FieldValue(1, "77"), FieldValue(2, "ann")}));
  Handle(Message(1, "bob", 2, "77", "g1", 77));
  EXPECT_EQ(0u, main->Session().Transport().IncomingCount()) << "nothing left to age out";

  screen = std::make_unique<CContactsDlg>(main.get(), &chats);
  ASSERT_TRUE(screen->Create(IDD_CONTACTS, main.get()));
  Pump();
  ASSERT_EQ(3, Tabs().GetCount());
  ExpectTabsMatchChats();
  EXPECT_EQ(CHAT_TAB_GROUP, Tabs().GetTab(1).kind) << "ann's chat became the group chat";
  EXPECT_EQ(u"77", Tabs().GetTab(1).name);
  const auto& group = chats.chats[0];
  ASSERT_EQ(3u, group.messages.size());
  EXPECT_EQ(u"a1", group.messages[0].text);
  EXPECT_EQ(u"a2", group.messages[1].text);
  EXPECT_EQ(u"g1", group.messages[2].text);
  EXPECT_EQ((std::vector<bool>{false, true, true}), group.scrolls);
  EXPECT_EQ(CHAT_TAB_MSN, Tabs().GetTab(2).kind);
  EXPECT_EQ((std::vector<bool>{true}), chats.chats[1].scrolls);
  EXPECT_EQ(0, Tabs().GetCurrent()) << "the list stays in front";
  EXPECT_EQ(0u, main->Session().HeldChat().Size()) << "shown once";

  // Later traffic goes straight to the screen.
  Handle(Message(4, "cy@msn", 1, "me", "c2"));
  EXPECT_EQ(u"c2", chats.chats[1].messages.back().text);
}

// Group chat openings that arrive together are each applied: the first one
// handled takes the rows of all of them.
TEST_F(ContactsScreenTest, GroupChatOpeningsThatArriveTogetherAreEachApplied) {
  Handle({Message(1, "ann", 1, "me", "hi"), Message(1, "bob", 1, "me", "hi")});
  Handle({Build("PKT_GROUP_CHAT_OPENED", {FieldValue(1, "77"), FieldValue(2, "ann")}),
          Build("PKT_GROUP_CHAT_OPENED", {FieldValue(1, "78"), FieldValue(2, "bob")})});
  EXPECT_EQ(CHAT_TAB_GROUP, Tabs().GetTab(1).kind);
  EXPECT_EQ(u"77", Tabs().GetTab(1).name);
  EXPECT_EQ(CHAT_TAB_GROUP, Tabs().GetTab(2).kind);
  EXPECT_EQ(u"78", Tabs().GetTab(2).name);
  ExpectTabsMatchChats();
}

TEST_F(ContactsScreenTest, KeysWaitASecondThenEnterOpensTheSelectedContactsChat) {
  CContactTree& tree = screen->GetTree();
  tree.SelectItem(tree.FindContact(12));
  screen->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(1, Tabs().GetCount()) << "keys are ignored for the first second";
  EnableKeys();
  EXPECT_TRUE(screen->AreKeysEnabled());
  tree.SetFocus();
  core::InjectKeyPress(VK_RETURN);
  Pump();
  ASSERT_EQ(2, Tabs().GetCount());
  EXPECT_EQ(1, Tabs().GetCurrent());
  EXPECT_EQ(CHAT_TAB_MSN, Tabs().GetCurrentKind());
  EXPECT_EQ(u"cy@msn", Tabs().GetCurrentName());
  EXPECT_EQ(u"12", Tabs().GetCurrentTitle());
  EXPECT_EQ(u"Cy", Tabs().GetCurrentTab().label);
  EXPECT_EQ(1, chats.active);
  EXPECT_FALSE(tree.IsWindowVisible());

  // Back to the list with Left; Enter on a group folds it.
  screen->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  Pump();
  EXPECT_EQ(0, Tabs().GetCurrent());
  EXPECT_TRUE(tree.IsWindowVisible());
  tree.SelectItem(tree.FindGroup(0));
  screen->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  int image = 0, selected = 0;
  tree.GetItemImage(tree.FindGroup(0), image, selected);
  EXPECT_EQ(TREE_IMAGE_GROUP_COLLAPSED, image);
  EXPECT_EQ(2, Tabs().GetCount());
}

TEST_F(ContactsScreenTest, PresenceWhileAPopupIsOpenWaitsForActivationInOrder) {
  // The poll's dialogs count as open popups: a contact request arrives
  // and, while its screen is up, presence changes come in.
  main->Session().ContactRequests().Push({u"zed", u"http://profile"});
  std::vector<int> queuedWhileOpen;
  dialog_test::Script script;
  script.Then([&] {
    // The poll's timer fires (once: the clock stays, so the timer itself
    // does not come due as well and poll again inside the request screen);
    // its screen opens and runs the next steps.
    screen->PostMessage(WM_TIMER, CContactsDlg::TIMER_CONTACTS_POLL);
    script.Continue();
  });
  script.Then([&] {
    EXPECT_TRUE(screen->IsPopupOpen());
    Deliver({Build("PKT_PRESENCE", {FieldValue(1, 11), FieldValue(2, PRESENCE_OFFLINE)}),
             Build("PKT_PRESENCE", {FieldValue(1, 10), FieldValue(2, PRESENCE_AWAY)})});
    script.Continue();
  });
  script.Then([&] {
    queuedWhileOpen = screen->GetRefreshIds();
    EXPECT_EQ("Zero/Bob/5", NodeOf(11)) << "not redrawn yet";
    core::InjectKeyPress(VK_TBACK);  // leaves the request screen unanswered
    script.Continue();
  });
  script.Start();
  Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ((std::vector<int>{11, 10}), queuedWhileOpen);
  Pump();
  EXPECT_TRUE(screen->GetRefreshIds().empty());
  EXPECT_EQ("Zero/Bob/8", NodeOf(11));
  EXPECT_EQ("Zero/Ann/6", NodeOf(10));
  EXPECT_FALSE(screen->IsPopupOpen());
}

// The session is lost just after a call prompt over the list closed: the
// prompt's activation of the list is still queued when the list ends and
// the connection error opens over the login screen. That activation takes
// neither the keys nor the soft keys from the box, and Back closes it.
TEST_F(ContactsScreenTest, AnActivationQueuedBehindALostSessionLeavesTheKeysWithTheBox) {
  dispatch_test::FakeLogin& login = OpenLogin();
  ::SetActiveWindow(screen->m_hWnd);
  EnableKeys();
  screen->GetTree().SetFocus();
  Pump();
  ASSERT_TRUE(main->GetDialogStack().Contains(screen.get()));
  dialog_test::Script script;
  script.Then([&] {
    screen->PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    script.Continue();  // the connection error's loop runs the next steps
    main->ReturnToLogin();
  });
  script.Then([&] {
    auto* box = dialog_test::FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(screen->IsWindowVisible());
    EXPECT_EQ(::GetActiveWindow(), box->m_hWnd);
    const HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == box->m_hWnd || ::IsChild(box->m_hWnd, focus));
    EXPECT_EQ(shell::FrontMenuBar(), ::SHFindMenuBar(box->m_hWnd));
    core::InjectKeyPress(VK_TBACK);
  });
  script.Then([&] {
    // Back closed the box (else it is closed here, so the test ends).
    if (auto* box = dialog_test::FindOne<CPopupMsgDlg>()) {
      ADD_FAILURE() << "Back did not close the box";
      box->EndDialog(IDCANCEL);
    }
  });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();
  EXPECT_EQ(::GetActiveWindow(), login.m_hWnd);
}

// The input panel's button over the screen: in a chat it shows the panel and
// every chat is laid out above it; the list's own bar has no button, but a
// panel shown from a chat is put away from there too.
TEST_F(ContactsScreenTest, ThePanelButtonLaysTheChatsOutAboveThePanel) {
  const auto panelUp = [] {
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    return (info.fdwFlags & SIPF_ON) != 0;
  };
  EnableKeys();
  Handle(Message(1, "ann", 3, "Lobby", "hello room"));  // a room's tab comes to the front
  ASSERT_EQ(1, Tabs().GetCurrent());
  ::SetActiveWindow(screen->m_hWnd);
  core::InjectKeyPress(VK_TINPUTPANEL);
  Pump();
  ASSERT_TRUE(panelUp());
  EXPECT_EQ(std::vector<bool>{true}, chats.relayouts);
  SIPINFO info;
  SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
  POINT panelTop{0, info.rcSipRect.top};
  screen->ScreenToClient(&panelTop);
  EXPECT_EQ(panelTop.y, chats.withPanel.bottom) << "the chat ends where the panel begins";

  screen->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  Pump();
  ASSERT_EQ(0, Tabs().GetCurrent());
  core::InjectKeyPress(VK_TINPUTPANEL);
  Pump();
  EXPECT_FALSE(panelUp());
  EXPECT_EQ((std::vector<bool>{true, false}), chats.relayouts);
  core::InjectKeyPress(VK_TINPUTPANEL);
  Pump();
  EXPECT_FALSE(panelUp()) << "the list's bar has no panel button";
  EXPECT_EQ(2u, chats.relayouts.size());
}

// A panel left up over the list (by a screen that showed it) shortens the
// tree to end above it, in either orientation: walking down the list keeps
// the caret row in view; the panel going gives the list its room back.
TEST_F(ContactsScreenTest, ThePanelUpOverTheListKeepsTheCaretRowAboveIt) {
  const auto panelTop = [] {
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    return static_cast<int>(info.rcSipRect.top);
  };
  CContactTree& tree = screen->GetTree();
  EnableKeys();
  ::SetActiveWindow(screen->m_hWnd);
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    if (landscape) core::RotateScreen();
    SipShowIM(SIPF_ON);
    Pump();
    CRect treeRect;
    tree.GetWindowRect(&treeRect);
    EXPECT_EQ(panelTop(), treeRect.bottom) << "the list ends where the panel begins";
    tree.SelectItem(tree.GetRootItem());
    tree.SetFocus();
    for (int step = 0; step < 12; ++step) {
      core::InjectKeyPress(VK_DOWN);
      Pump();
      RECT caret{};
      ASSERT_TRUE(tree.GetItemRect(tree.GetSelectedItem(), &caret, FALSE));
      tree.ClientToScreen(&caret);
      EXPECT_LE(caret.bottom, panelTop()) << "the caret row under the panel, step " << step;
    }
    SipShowIM(SIPF_OFF);
    Pump();
    CRect client;
    screen->GetClientRect(&client);
    tree.GetClientRect(&treeRect);
    EXPECT_EQ(client.bottom - CContactsDlg::kTabBarHeight, treeRect.Height()) << "its room back";
  }
}

// ---- The screen with its own chat views ------------------------------------------------------

// The screen as the application runs it, with its real chat views.
class ContactsScreenChatsTest : public ContactsScreenTest {
 protected:
  IChatWindows* ChatsForScreen() override { return nullptr; }

  CChat* Chat(int id) {
    auto* own = dynamic_cast<ChatManagerWindows*>(&screen->GetChats());
    return own ? own->FindChat(id) : nullptr;
  }
  static bool PanelUp() {
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    return (info.fdwFlags & SIPF_ON) != 0;
  }
  // Where a chat belongs: below the tab bar, across the screen, down to the
  // panel while it is up or to the bottom of the screen's client area.
  CRect ExpectedChatRect() {
    CRect client;
    screen->GetClientRect(&client);
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    POINT visibleBottom{0, info.rcVisibleDesktop.bottom};
    screen->ScreenToClient(&visibleBottom);
    return CRect(1, CContactsDlg::kTabBarHeight, ::GetSystemMetrics(SM_CXSCREEN) - 1,
                 std::min<int>(client.bottom, visibleBottom.y));
  }
  // The chat fills its place and its input line lies wholly in view, as
  // wide as the chat; with `shown`, its lines fit the width it has now.
  void ExpectChatInView(CChat* chat, bool shown) {
    ASSERT_NE(chat, nullptr);
    CRect rect;
    chat->GetWindowRect(&rect);
    screen->ScreenToClient(&rect);
    EXPECT_EQ(ExpectedChatRect(), rect) << "the chat's place";
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    CRect input;
    chat->GetInput()->GetWindowRect(&input);
    EXPECT_GE(input.left, 0);
    EXPECT_LE(input.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(input.top, info.rcVisibleDesktop.top);
    EXPECT_LE(input.bottom, info.rcVisibleDesktop.bottom) << "the input line is in view, above any panel";
    CRect client;
    chat->GetClientRect(&client);
    EXPECT_EQ(client.Width(), input.Width()) << "the input line spans the chat";
    EXPECT_GT(input.Height(), 0);
    EXPECT_EQ(shown, chat->IsWindowVisible() != FALSE);
    if (!shown) return;
    ASSERT_GT(chat->Layout().TotalLines(), 0);
    for (const ChatLine& line : chat->Layout().Lines()) {
      EXPECT_LE(line.width, client.Width() - 9) << "a line wider than the chat is cut at its edge";
    }
  }
};

// Every turn of the screen lays every chat out again, shown or hidden, for
// the input panel as it is at that moment, whatever the panel did before;
// a hidden chat's lines are wrapped again when it comes to the front.
TEST_F(ContactsScreenChatsTest, EveryTurnLaysEveryChatOutForThePanelAsItIsNow) {
  EnableKeys();
  const char* text =
      "a message long enough to wrap on every screen, with http://example.com/a/rather/long/address/here "
      "and then many more words after it";
  Handle(Message(1, "ann", 1, "me", text));
  Handle(Message(1, "bob", 1, "me", text));
  ASSERT_EQ(3, Tabs().GetCount());
  ::SetActiveWindow(screen->m_hWnd);
  screen->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  Pump();
  ASSERT_EQ(1, Tabs().GetCurrent());

  struct Step {
    const char* what;
    bool panel;  // the panel's state after the step
    bool turn;
    const char* snapshot = nullptr;
  };
  const Step steps[] = {
      {"the panel up in portrait", true, false},
      {"turned to landscape with the panel up", true, true, "chat_turned_panel_up.png"},
      {"turned back to portrait with the panel up", true, true},
      {"the panel down in portrait", false, false},
      {"turned to landscape with the panel down", false, true},
      {"the panel up in landscape", true, false},
      {"turned to portrait with the panel up", true, true},
      // The portrait panel-up height is the landscape panel-down height:
      // only the width changes.
      {"the panel down and turned to landscape at once", false, true, "chat_turned_panel_down.png"},
      {"turned back to portrait with the panel down", false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.panel != PanelUp()) SipShowIM(step.panel ? SIPF_ON : SIPF_OFF);
    if (step.turn) core::RotateScreen();
    Pump();
    ASSERT_EQ(step.panel, PanelUp());
    const int front = Tabs().GetCurrent();
    const int behind = front == 1 ? 2 : 1;
    ExpectChatInView(Chat(front), true);
    ExpectChatInView(Chat(behind), false);
    // The chat behind comes to the front, wrapped for its width.
    screen->SendMessage(WM_KEYDOWN, front == 1 ? VK_RIGHT : VK_LEFT, 0);
    Pump();
    ASSERT_EQ(behind, Tabs().GetCurrent());
    ExpectChatInView(Chat(behind), true);
    ExpectChatInView(Chat(front), false);
    if (step.snapshot) {
      screen->UpdateWindow();
      Chat(behind)->UpdateWindow();
      std::filesystem::create_directories(dialog_test::SnapshotFolder() / "contacts");
      EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "contacts" / step.snapshot));
    }
  }
}

// A chat opened while the panel is up (the panel left up by another screen
// over the list) starts above it, whether it opens behind the list or in
// front, in either orientation; the panel going down gives it the screen.
TEST_F(ContactsScreenChatsTest, AChatOpenedUnderThePanelStartsAboveIt) {
  struct Case {
    const char* what;
    bool landscape;
    bool fromTheList;  // Enter on the contact; else a message opens it behind the list
  };
  const Case cases[] = {
      {"Enter on a contact, portrait", false, true},
      {"a message, portrait", false, false},
      {"Enter on a contact, landscape", true, true},
      {"a message, landscape", true, false},
  };
  EnableKeys();
  ::SetActiveWindow(screen->m_hWnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.landscape != (core::GetScreenSize().cx > core::GetScreenSize().cy)) core::RotateScreen();
    SipShowIM(SIPF_ON);
    Pump();
    ASSERT_EQ(0, Tabs().GetCurrent());
    if (c.fromTheList) {
      CContactTree& tree = screen->GetTree();
      tree.SelectItem(tree.FindContact(10));
      tree.SetFocus();
      core::InjectKeyPress(VK_RETURN);
      Pump();
      Handle(Message(1, "ann", 1, "me", "hello from under the panel"));  // into her open chat
    } else {
      Handle(Message(1, "bob", 1, "me", "hello from under the panel"));
    }
    ASSERT_EQ(2, Tabs().GetCount());
    if (!c.fromTheList) {
      ExpectChatInView(Chat(1), false);
      screen->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
      Pump();
    }
    ASSERT_EQ(1, Tabs().GetCurrent());
    ExpectChatInView(Chat(1), true);
    SipShowIM(SIPF_OFF);
    Pump();
    ExpectChatInView(Chat(1), true);
    // Back to the list; the tab goes for the next case.
    screen->ApplyChatMenuResult(ContactMenuResult{u"Close Chat", CString()});
    Pump();
    ASSERT_EQ(1, Tabs().GetCount());
    ASSERT_EQ(0, screen->GetChats().GetCount());
  }
}

}  // namespace
