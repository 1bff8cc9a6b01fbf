// Chatting from the contact list, headless and driven by keys only, against
// the demo gateway over loopback TCP: a chat opened from the tree sends what
// is typed and shows the partner's answer in its own tab; messages from
// several peers and a group chat each get their tab, and a reply typed in a
// tab reaches that tab's peer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue.h"
#include "contacts/chat_manager_windows.h"
#include "contacts/contacts_dlg.h"
#include "demo_chat.h"
#include "messaging/chat.h"
#include "net/incoming_queue.h"
#include "net/packet_types.h"
#include "session/chat_hold.h"
#include "support/contact_list_probe.h"
#include "support/file_text.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"

namespace {

using namespace test_support;
using gateway::FieldValue;

CContactsDlg* Screen() { return accounts_test::ContactListInFront(); }

// The screen's chat view of a tab, or null.
CChat* ChatOfTab(int index) {
  CContactsDlg* screen = Screen();
  auto* chats = screen ? dynamic_cast<ChatManagerWindows*>(&screen->GetChats()) : nullptr;
  return chats ? chats->FindChat(index) : nullptr;
}

int TabOf(ChatTabType kind, const char16_t* name) { return Screen() ? Screen()->GetTabBar()->FindTab(kind, name) : -1; }

// Everything a tab's chat shows, its lines joined, without blanks (a
// message wraps at blanks, which may end a line or go).
std::string ShownText(int tab) {
  std::string out;
  CChat* chat = ChatOfTab(tab);
  if (!chat) return out;
  for (const ChatLine& line : chat->Layout().Lines()) {
    for (const ChatSegment& s : line.segments) out += s.text.ToUtf8();
  }
  std::erase(out, ' ');
  return out;
}

bool Shows(int tab, std::string text) {
  std::erase(text, ' ');
  return ShownText(tab).find(text) != std::string::npos;
}

// The tab is current, its chat shown, and its input has the focus.
bool TypingIn(int tab) {
  CChat* chat = tab > 0 ? ChatOfTab(tab) : nullptr;
  return chat && Screen()->GetTabBar()->GetCurrent() == tab && ::IsWindowVisible(chat->m_hWnd) &&
         ::GetFocus() == chat->GetInput()->m_hWnd;
}

CPacket Incoming(int channel, const char* sender, int chatKind, const char* peer, const char* text, int group = 0) {
  std::vector<FieldValue> fields = {FieldValue(1, channel), FieldValue(2, sender), FieldValue(3, chatKind),
                                    FieldValue(4, peer),    FieldValue(6, 1),      FieldValue(8, text)};
  if (group) fields.push_back(FieldValue(5, group));
  return *gateway::BuildPacket("PKT_MESSAGE", fields, 0, nullptr);
}

class ChatSessionTest : public SessionFixture {
 protected:
  // Signed in, keys on, the list in front.
  std::vector<Step> OnTheList(std::function<void()> then = nullptr) {
    std::vector<Step> steps = LoggedInSession([this] { clock->Advance(CContactsDlg::kKeysEnableMs); });
    steps.push_back(Expect(
        "keys on", [] { return Screen() && Screen()->AreKeysEnabled(); }, std::move(then)));
    return steps;
  }

  // The chat messages the gateway read that went to `peer`.
  std::vector<CPacket> SentTo(const char* peer) {
    std::vector<CPacket> out;
    for (const CPacket& p : Requests(gw, PKT_MESSAGE)) {
      if (p.GetField(4).GetString().ToUtf8() == peer) out.push_back(p);
    }
    return out;
  }
};

TEST_F(ChatSessionTest, AChatOpenedFromTheListSendsWhatIsTypedAndShowsTheAnswerInItsTab) {
  constexpr int kAlice = 101;  // online on the own network, user "alice"
  std::vector<Step> steps = OnTheList([] {
    // Down from the caret to Alice's row, as many rows as lie between.
    CContactTree& tree = Screen()->GetTree();
    const HTREEITEM alice = tree.FindContact(kAlice);
    ASSERT_NE(nullptr, alice);
    int downs = 0;
    for (HTREEITEM i = tree.GetSelectedItem(); i && i != alice; i = tree.GetNextVisibleItem(i)) ++downs;
    PressTimes(VK_DOWN, downs);
  });
  steps.push_back(Expect(
      "Alice selected", [] { return Screen()->GetTree().GetSelectedContactId() == kAlice; }, [] { Press(VK_RETURN); }));
  int tab = -1;
  steps.push_back(Expect(
      "her chat, ready to type", [&] { return (tab = TabOf(CHAT_TAB_PRIVATE, u"alice")) > 0 && TypingIn(tab); },
      [] {
        Type(u"hello there");
        Press(VK_RETURN);
      }));
  steps.push_back(Expect(
      "the answer in her tab", [&] { return Shows(tab, "You said: hello there"); },
      [&] {
        EXPECT_TRUE(Shows(tab, "hello there")) << "the typed line is shown as sent";
        EXPECT_EQ(CString(), ChatOfTab(tab)->GetInputText()) << "the input is emptied once sent";
        EXPECT_EQ(2, Screen()->GetTabBar()->GetCount()) << "the answer found the open tab";
        EXPECT_EQ(tab, Screen()->GetTabBar()->GetCurrent());
      }));
  RunApplication(std::move(steps));

  const std::vector<CPacket> sent = SentTo("alice");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(MSG_CHANNEL_OWN, sent[0].GetField(1).GetByte());
  EXPECT_EQ(CHAT_KIND_PRIVATE, sent[0].GetField(3).GetByte());
  EXPECT_EQ(u"hello there", sent[0].GetField(8).GetString());
}

TEST_F(ChatSessionTest, TwoPeersLandInTwoTabsAndAReplyGoesToTheTabsPeer) {
  int alice = -1, bruno = -1;
  std::vector<Step> steps = OnTheList([this] {
    gw.SendUnsolicited(Incoming(MSG_CHANNEL_OWN, "alice", CHAT_KIND_PRIVATE, "demo", "from alice"));
    gw.SendUnsolicited(Incoming(MSG_CHANNEL_MSN, "bruno@msn.example", CHAT_KIND_PRIVATE, "demo", "from bruno"));
  });
  steps.push_back(Expect(
      "two tabs, each with its message",
      [&] {
        alice = TabOf(CHAT_TAB_PRIVATE, u"alice");
        bruno = TabOf(CHAT_TAB_MSN, u"bruno@msn.example");
        return alice > 0 && bruno > 0 && Shows(alice, "from alice") && Shows(bruno, "from bruno");
      },
      [&] {
        EXPECT_FALSE(Shows(alice, "from bruno"));
        EXPECT_FALSE(Shows(bruno, "from alice"));
        EXPECT_EQ(0, Screen()->GetTabBar()->GetCurrent()) << "new chats stay behind the list";
        EXPECT_TRUE(::IsWindowVisible(Screen()->GetTree().m_hWnd));
        // Right, tab by tab, to Bruno's chat; on the list a second Right at
        // the tree's right end is the one that leaves it.
        PressTimes(VK_RIGHT, 2);
      }));
  steps.push_back(Expect(
      "the first chat", [] { return TypingIn(1); }, [] { Press(VK_RIGHT); }));
  steps.push_back(Expect(
      "the second chat", [] { return TypingIn(2); },
      [&] {
        ASSERT_EQ(2, bruno) << "the tabs open in the order the messages came";
        EXPECT_FALSE(::IsWindowVisible(ChatOfTab(alice)->m_hWnd)) << "one chat shown at a time";
        Type(u"hi bruno");
        Press(VK_RETURN);
      }));
  steps.push_back(Expect(
      "Bruno's answer in his tab", [&] { return Shows(bruno, "You said: hi bruno"); },
      [&] {
        EXPECT_FALSE(Shows(alice, "hi bruno")) << "Alice's chat got nothing of it";
        EXPECT_EQ(3, Screen()->GetTabBar()->GetCount());
      }));
  RunApplication(std::move(steps));

  EXPECT_TRUE(SentTo("alice").empty());
  const std::vector<CPacket> sent = SentTo("bruno@msn.example");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(MSG_CHANNEL_MSN, sent[0].GetField(1).GetByte()) << "an MSN tab answers on MSN";
  EXPECT_EQ(u"hi bruno", sent[0].GetField(8).GetString());
}

TEST_F(ChatSessionTest, AGroupChatOpensItsTabAndWhatIsTypedThereGoesToTheGroup) {
  int group = -1;
  std::vector<Step> steps = OnTheList(
      [this] { gw.SendUnsolicited(Incoming(MSG_CHANNEL_OWN, "alice", CHAT_KIND_GROUP, "9001", "lunch?", 9001)); });
  steps.push_back(Expect(
      "the group chat's tab", [&] { return (group = TabOf(CHAT_TAB_GROUP, u"9001")) > 0 && Shows(group, "lunch?"); },
      [&] {
        EXPECT_EQ(u"Group Chat", Screen()->GetTabBar()->GetTab(group).label);
        EXPECT_EQ(u"9001", Screen()->GetTabBar()->GetTab(group).title);
        PressTimes(VK_RIGHT, 2);
      }));
  steps.push_back(Expect(
      "in the group chat", [&] { return TypingIn(group); },
      [] {
        Type(u"yes");
        Press(VK_RETURN);
      }));
  steps.push_back(Expect(
      "the group's echo in its tab", [&] { return Shows(group, "You said: yes"); },
      [] { EXPECT_EQ(2, Screen()->GetTabBar()->GetCount()) << "no tab for the echoing member"; }));
  RunApplication(std::move(steps));

  const std::vector<CPacket> sent = SentTo("9001");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(CHAT_KIND_GROUP, sent[0].GetField(3).GetByte());
  EXPECT_EQ(u"yes", sent[0].GetField(8).GetString());
}

// Messages the gateway sends between the login reply and the end of the
// contact list: sent right before the list's rows.
class MessagesDuringLoginTest : public ChatSessionTest {
 protected:
  void SendBeforeTheList(std::vector<CPacket> messages) {
    gw.SetRequestHandler([demo = demo, messages = std::move(messages)](const CPacket& request) {
      std::vector<gateway::ScriptedReply> replies;
      if (request.GetType() == PKT_GET_CONTACT_LIST) {
        for (const CPacket& m : messages) replies.push_back({m, gateway::ReplyId::kUnsolicited});
      }
      for (gateway::ScriptedReply& r : demo->Handle(request)) replies.push_back(std::move(r));
      return replies;
    });
  }
};

TEST_F(MessagesDuringLoginTest, AreShownInTheirTabsOnceTheContactListIsUp) {
  SendBeforeTheList({Incoming(MSG_CHANNEL_OWN, "alice", CHAT_KIND_PRIVATE, "demo", "first from alice"),
                     Incoming(MSG_CHANNEL_MSN, "bruno@msn.example", CHAT_KIND_PRIVATE, "demo", "from bruno"),
                     Incoming(MSG_CHANNEL_OWN, "alice", CHAT_KIND_GROUP, "9001", "lunch?", 9001),
                     Incoming(MSG_CHANNEL_OWN, "alice", CHAT_KIND_PRIVATE, "demo", "second from alice")});
  std::vector<Step> steps = LoggedInSession([] {
    const int alice = TabOf(CHAT_TAB_PRIVATE, u"alice");
    const int bruno = TabOf(CHAT_TAB_MSN, u"bruno@msn.example");
    const int group = TabOf(CHAT_TAB_GROUP, u"9001");
    ASSERT_EQ(1, alice) << "tabs open in the order the messages came";
    ASSERT_EQ(2, bruno);
    ASSERT_EQ(3, group);
    const std::string shown = ShownText(alice);
    EXPECT_LT(shown.find("firstfromalice"), shown.find("secondfromalice")) << shown;
    EXPECT_TRUE(Shows(bruno, "from bruno"));
    EXPECT_TRUE(Shows(group, "lunch?"));
    EXPECT_FALSE(Shows(alice, "from bruno"));
    EXPECT_EQ(0, Screen()->GetTabBar()->GetCurrent()) << "the list is in front";
  });
  RunApplication(std::move(steps));
}

// A flood of messages during login must not hold up the contact list
// behind it: the incoming queue is made small here, so that the flood fills
// it many times over unless the messages are taken as they come. What the
// client keeps is shown; the rest is logged.
TEST_F(MessagesDuringLoginTest, AFloodNeitherFailsTheLoginNorHidesWhatIsKept) {
  constexpr std::size_t kQueue = 50;
  constexpr std::size_t kFlood = ChatHold::kMaxRows + 488;
  constexpr int kSenders = 20;
  std::vector<CPacket> flood;
  for (std::size_t i = 0; i < kFlood; ++i) {
    const std::string sender = "s" + std::to_string(i % kSenders);
    flood.push_back(
        Incoming(MSG_CHANNEL_OWN, sender.c_str(), CHAT_KIND_PRIVATE, "demo", ("#" + std::to_string(i) + "#").c_str()));
  }
  SendBeforeTheList(std::move(flood));
  std::vector<Step> steps = {{"the session", [] { return GetTransport() != nullptr; },
                              [] { GetTransport()->SetIncomingLimits(kQueue, IncomingQueue::kDefaultMaxBytes); }}};
  for (Step& step : LoggedInSession([this] {
         EXPECT_EQ(kSenders + 1, Screen()->GetTabBar()->GetCount());
         const int first = TabOf(CHAT_TAB_PRIVATE, u"s0");
         EXPECT_TRUE(Shows(first, "#0#"));
         const std::size_t lastKept = ChatHold::kMaxRows - 1;
         const int last = TabOf(CHAT_TAB_PRIVATE, CString::FromUtf8("s" + std::to_string(lastKept % kSenders)));
         EXPECT_TRUE(Shows(last, "#" + std::to_string(lastKept) + "#"));
         const int next = TabOf(CHAT_TAB_PRIVATE, CString::FromUtf8("s" + std::to_string((lastKept + 1) % kSenders)));
         EXPECT_FALSE(Shows(next, "#" + std::to_string(lastKept + 1) + "#"));
         const std::string log = test_support::ReadFileText(device_.path() / "bugfile.txt");
         EXPECT_NE(std::string::npos, log.find("too many waiting for the contact list: " +
                                               std::to_string(kFlood - ChatHold::kMaxRows) + " in all"))
             << log;
       })) {
    steps.push_back(std::move(step));
  }
  RunApplication(std::move(steps));
}

}  // namespace
