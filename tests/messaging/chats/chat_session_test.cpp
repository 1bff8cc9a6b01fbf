// Chats over a real session: the application logs in to the test gateway's
// demo account over loopback TCP, then a stand-in for the contact list
// screen opens chat views and routes the gateway's chat messages to them,
// as the screen will. Everything the user does is a key; what the gateway
// receives and what the views show are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "core/input.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "messaging/chat.h"
#include "messaging/chat_window_manager.h"
#include "messaging/emotes_dlg.h"
#include "messaging/emoticon_registry.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "store/settings_store.h"
#include "support/script_driver.h"
#include "support/session_fixture.h"
#include "support/session_steps.h"
#include "tcp_gateway.h"
#include "ui/chat_tab_bar.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/stacked_dialog.h"

namespace {

using accounts_test::BoxShown;
using accounts_test::Expect;
using accounts_test::Requests;
using accounts_test::TopBox;
using test_support::ScriptDriver;
using test_support::Step;

// Just injects the key and returns. A step that needs the effect leaves the waiting to the
// condition of the Expect step after it.
void Press(UINT vk) { core::InjectKeyPress(vk); }
void Type(const char16_t* text) { core::InjectText(text); }

// The text of a line: segment texts, emoticons as [code].
std::u16string LineText(const ChatLine& line) {
  // The sender's header is a segment like the rest, so it becomes part of the text: "hello :)"
  // from alice reads "alice: hello [:)]" when the code was recognised, and has no brackets when it
  // stayed plain text.
  std::u16string out;
  for (const ChatSegment& s : line.segments) {
    out += s.emoticon ? u"[" + std::u16string(s.text.view()) + u"]" : std::u16string(s.text.view());
  }
  return out;
}

// One entry per message shown: its lines joined by a blank (the blank a
// wrap takes away).
std::vector<std::u16string> Lines(const CChat* chat) {
  std::vector<std::u16string> out;
  if (!chat) return out;
  // Starts at -1, a number no message has, since they count from 0. The first line thus opens an
  // entry, and out.back() is not reached while the vector is empty.
  int number = -1;
  for (const ChatLine& line : chat->Layout().Lines()) {
    if (line.messageNumber != number) {
      out.push_back(LineText(line));
      number = line.messageNumber;
    } else {
      out.back() += u" " + LineText(line);
    }
  }
  return out;
}

// Compares whole messages, not parts, so the header and the brackets around emoticons belong in
// the text asked for. A null chat has no lines and gives false, which lets a step poll before the
// view exists.
bool HasLine(const CChat* chat, const std::u16string& text) {
  const auto lines = Lines(chat);
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::u16string Own(const std::u16string& rest) { return std::u16string(ReadUsername().view()) + u": " + rest; }

// The contact list screen's stand-in: opens the chats it is given, shows
// the first, and routes every chat message the main dialog forwards to the
// chat of its sender (private) or group (group chats and rooms), opening
// one when there is none.
class ChatHost : public CStackedDialog {
 public:
  struct Tab {
    int kind;
    CString name;
  };
  explicit ChatHost(std::vector<Tab> tabs) : CStackedDialog(IDD_CONTACTS, GetMainDlg()), tabs_(std::move(tabs)) {}

  // Registers this window with the session as the one to get chat messages, then opens the tabs in
  // the order given. That order fixes their ids, so the first tab is chat 1, and the steps rely on
  // it. Returning FALSE tells the dialog code to leave the focus where ActivateChat() put it.
  BOOL OnInitDialog() override {
    CStackedDialog::OnInitDialog();
    GetMainDlg()->Session().SetContactsWindow(m_hWnd);
    CRect client;
    GetClientRect(&client);
    const RECT area{0, 20, client.right, client.bottom};
    chats.SetLayoutRects(area, area);
    for (const Tab& t : tabs_) Open(t.kind, t.name);
    chats.ActivateChat(1);
    return FALSE;
  }
  // The session lets go of the window first, so no message is routed here while the views are
  // being destroyed. The views go while their host window still exists, and the base class ends
  // the dialog last.
  void OnCancel() override {
    GetMainDlg()->Session().SetContactsWindow(nullptr);
    chats.DestroyAll();
    CStackedDialog::OnCancel();
  }

  CChat* Chat(int id) { return chats.FindChat(id); }
  // Remembers the id under tab kind and name for the routing in WindowProc. The map holds because
  // this host closes no single chat: closing one would renumber those after it. Opening the same
  // kind and name twice would leave the later id in the map.
  int Open(int kind, const CString& name) {
    CRect client;
    GetClientRect(&client);
    chats.OpenChat(this, RECT{0, 20, client.right, client.bottom}, kind, name);
    ids[{kind, std::u16string(name.view())}] = chats.GetLastId();
    return chats.GetLastId();
  }

  CChatWindowManager chats;
  std::map<std::pair<int, std::u16string>, int> ids;
  // "Insert Emoticon": the picker over the host, its code into chat 1.
  static constexpr UINT kInsertEmoticon = WM_APP + 94;
  // Stays -1 until the picker has closed, a value that is neither IDOK nor IDCANCEL.
  INT_PTR pickerResult = -1;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The picker runs its own modal loop inside this handler, so the message has to be posted: a
    // script step that sent it would be stuck until the picker closed. The code is used just when
    // the picker ended with IDOK and left something in it.
    if (message == kInsertEmoticon) {
      CString code;
      CEmotesDlg picker(this);
      picker.SetResult(&code);
      pickerResult = picker.DoModal();
      if (pickerResult == IDOK && !code.IsEmpty()) chats.AppendToInput(1, code);
      return 0;
    }
    if (message == WM_PACKET_ARRIVED && static_cast<short>(wParam) == PKT_MESSAGE) {
      std::vector<CPacket> rows;
      // The rows are taken under the main dialog's window, not this one, because the transport
      // holds them for that window and the host is merely told of them. The low word of lParam
      // says which packets are meant.
      GetTransport()->TakePackets(GetMainDlg()->m_hWnd, PKT_MESSAGE, static_cast<short>(LOWORD(lParam)), rows);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Decoded<ChatMessageRecord> decoded = DecodeMessage(rows[i]);
        if (!decoded) {
          // A row that cannot be decoded fails the test but does not stop the loop, so the good
          // rows after it are still delivered.
          ADD_FAILURE() << "message row refused";
          continue;
        }
        const ChatMessageRecord& record = *decoded;
        const bool isPrivate = record.chatKind == CHAT_KIND_PRIVATE;
        // Private messages are split into MSN and everything else, so one on channel 5 or 6 is
        // looked up as CHAT_TAB_PRIVATE. Messages that are not private are either group chat or,
        // for any other kind, room.
        const int kind = isPrivate ? (record.channel == MSG_CHANNEL_MSN ? CHAT_TAB_MSN : CHAT_TAB_PRIVATE)
                                   : (record.chatKind == CHAT_KIND_GROUP ? CHAT_TAB_GROUP : CHAT_TAB_ROOM);
        // In a private chat the other side is the sender. In a group or room the sender is one
        // member among many, so the chat is found by the peer field, which holds the group or room
        // name: "echo" writing to "Lobby" belongs in "Lobby".
        const CString name = isPrivate ? record.sender : record.peer;
        auto it = ids.find({kind, std::u16string(name.view())});
        const int id = it != ids.end() ? it->second : Open(kind, name);
        // Scrolls once per batch, at its last row: of three rows, the first two are added with
        // kStay and the third with kToEnd.
        chats.DeliverMessage(id, record, MessageOrigin::kIncoming,
                             i + 1 == rows.size() ? ScrollAfter::kToEnd : ScrollAfter::kStay);
      }
      return 0;
    }
    return CStackedDialog::WindowProc(message, wParam, lParam);
  }

 private:
  std::vector<Tab> tabs_;
};

// Searches the main dialog's stack rather than keeping a pointer, since the host lives on the
// stack of Opener's handler and disappears when its DoModal() returns. Gives null before it opens,
// after it closes and when there is no main dialog.
ChatHost* Host() {
  CMainDlg* main = GetMainDlg();
  if (!main) return nullptr;
  for (const auto& entry : main->GetDialogStack().Snapshot()) {
    if (auto* host = dynamic_cast<ChatHost*>(entry.dialog)) return host->m_hWnd ? host : nullptr;
  }
  return nullptr;
}

CChat* ChatOf(int id) {
  ChatHost* host = Host();
  return host ? host->Chat(id) : nullptr;
}

// Gives null for a hidden or destroyed progress window as well as for one that was not created. A
// null result therefore means that the user sees none, which is how the photo test checks that a
// wait is over.
CProgressDlg* Progress(int id) {
  CChat* chat = ChatOf(id);
  CProgressDlg* p = chat ? chat->GetProgress() : nullptr;
  return p && p->m_hWnd && ::IsWindowVisible(p->m_hWnd) ? p : nullptr;
}

// Runs the host's modal loop from a message of its own. The login step posts kOpen and returns, so
// the script can go on while DoModal() is blocking in this window's handler. The window has no
// size and is not shown.
class Opener : public CWnd {
 public:
  static constexpr UINT kOpen = WM_APP + 93;
  Opener() { CWnd::CreateEx(0, nullptr, u"opener", WS_POPUP, 0, 0, 0, 0, nullptr, 0); }
  ~Opener() override {
    if (m_hWnd) DestroyWindow();
  }
  std::vector<ChatHost::Tab> tabs;
  // Holds -1 while the host is open. Run() waits for it to change, which happens after DoModal()
  // has returned.
  INT_PTR result = -1;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kOpen) {
      ChatHost host(tabs);
      result = host.DoModal();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ChatSessionTest : public test_support::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Written before Run() creates the main dialog, so the setting is in place when the session
    // and its chat views start.
    WriteEmoticonsSetting(1);  // pictures on
  }
  void TearDown() override {
    // The opener is a window, so it is destroyed before the session fixture is taken apart.
    opener.reset();
    SessionFixture::TearDown();
  }

  // Logs in as demo/demo, opens the host with `tabs`, runs `steps`, then
  // closes the host with Back.
  void Run(std::vector<ChatHost::Tab> tabs, std::vector<Step> steps) {
    // Login counts as complete once the hot key list has been stored, and then the host is opened
    // by a posted message. The tabs are copied into the lambda, which runs later, from within the
    // main dialog's loop.
    std::vector<Step> all = accounts_test::LoginAsDemo(
        *clock, [] { return !ReadHotKeyList().IsEmpty(); },
        [this, tabs] {
          opener = std::make_unique<Opener>();
          opener->tabs = tabs;
          opener->PostMessage(Opener::kOpen);
        });
    // Holds back the test's own steps until the first chat is visible, so they can use Host() and
    // ChatOf(1) without checking for null.
    all.push_back(Expect("the chats", [] { return Host() && ChatOf(1) && ChatOf(1)->IsWindowVisible(); }));
    for (auto& s : steps) all.push_back(std::move(s));
    all.push_back({"Back closes the host", nullptr, [] { Host()->OnCancel(); }});
    all.push_back(Expect("the host ended", [this] { return opener && opener->result != -1; }));
    // The driver has to exist before DoModal(), which blocks until the application ends; the steps
    // are carried out inside that loop. Locals that steps capture by reference stay valid, because
    // Run() returns after the last step.
    ScriptDriver driver(std::move(all));
    {
      CMainDlg main;
      main.DoModal();
    }
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
  }

  // Answers the last PKT_MESSAGE the gateway holds with `line`.
  void Answer(const std::string& line) {
    const auto requests = Requests(gw, PKT_MESSAGE);
    ASSERT_FALSE(requests.empty());
    auto reply = gateway::BuildPacketFromText(line, requests.back().GetId());
    ASSERT_TRUE(reply.has_value()) << line;
    EXPECT_TRUE(gw.SendUnsolicited(*reply));
  }

  std::unique_ptr<Opener> opener;
};

// ---- A conversation ------------------------------------------------------------------------------

TEST_F(ChatSessionTest, ConversationBothWaysWithEmoticonPictures) {
  int emoticonRequests = -1;
  std::vector<Step> steps = {
      {"type and send", nullptr,
       [] {
         // Has no visible effect to wait for. It is covered after the run, where exactly one
         // message may have reached the gateway.
         Press(VK_RETURN);  // nothing typed: nothing sent
         Type(u"hello :)");
         Press(VK_RETURN);
       }},
      Expect(
          "the own line and the answer", [] { return HasLine(ChatOf(1), u"alice: You said: hello [:)]"); },
          [] {
            EXPECT_EQ(CString(), ChatOf(1)->GetInputText()) << "the input is emptied";
            EXPECT_TRUE(HasLine(ChatOf(1), Own(u"hello [:)]")));
          }),
      Expect(
          "the picture arrived and is drawn",
          [] {
            CChat* chat = ChatOf(1);
            return GetMainDlg()->Session().Emoticons().LookupBitmap(u":)") != nullptr && chat &&
                   chat->SegmentRect(0, 2).right > 0;
          },
          [&] {
            display::Settle();
            CChat* chat = ChatOf(1);
            RECT slot = chat->SegmentRect(0, 2);
            int coloured = 0;
            for (int y = slot.top; y < slot.bottom; ++y) {
              for (int x = slot.left; x < slot.right; ++x) {
                POINT p{x, y};
                ::ClientToScreen(chat->m_hWnd, &p);
                // The picture comes from the gateway, so the test does not assume its colours and
                // counts whatever is not white background.
                if (display::ScreenPixel(p.x, p.y) != RGB(255, 255, 255)) ++coloured;
              }
            }
            EXPECT_GT(coloured, 30) << "the smile is drawn in its slot";
            std::filesystem::create_directories(dialog_test::SnapshotFolder() / "chats");
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "chats" / "conversation.png"));
            // Counted here, after the picture has been drawn in two messages, and compared once
            // the session is over.
            emoticonRequests = static_cast<int>(Requests(gw, PKT_GET_EMOTICON).size());
          }),
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));

  const auto sent = Requests(gw, PKT_MESSAGE);
  ASSERT_EQ(1u, sent.size());
  const CPacket& m = sent.front();
  // The fields as sent: 1 is the channel, 2 the sender, 3 the kind of chat, 4 the peer, 6 the kind
  // of message and 8 its content.
  EXPECT_EQ(1, m.GetField(1).GetByte());
  EXPECT_EQ(ReadUsername(), m.GetField(2).GetString());
  EXPECT_EQ(1, m.GetField(3).GetByte());
  EXPECT_EQ(CString(u"alice"), m.GetField(4).GetString());
  EXPECT_EQ(nullptr, m.FindField(5)) << "typed text has no group id";
  EXPECT_EQ(1, m.GetField(6).GetShort());
  EXPECT_EQ(CString(u"hello :)"), m.GetField(8).GetString());
  EXPECT_EQ(1, emoticonRequests) << "the picture is asked for once, however often it is drawn";
}

TEST_F(ChatSessionTest, SlashCommandsAreSentButShownOnlyWhereTheNetworkHasNone) {
  std::vector<Step> steps = {
      {"a command in the own-network chat", nullptr,
       [] {
         Type(u"/away");
         Press(VK_RETURN);
       }},
      Expect(
          "sent", [this] { return Requests(gw, PKT_MESSAGE).size() == 1; },
          [] {
            EXPECT_FALSE(HasLine(ChatOf(1), Own(u"/away"))) << "a command is not shown";
            // Typed text goes to the active view, so the second chat must be active before the
            // next step types. The check that the command is not shown comes after the gateway has
            // received it, when a line would already have been added.
            Host()->chats.ActivateChat(2);
          }),
      {"the same in the MSN chat", nullptr,
       [] {
         Type(u"/away");
         Press(VK_RETURN);
       }},
      Expect("sent and shown", [] { return HasLine(ChatOf(2), Own(u"/away")); }),
      Expect("and answered", [] { return HasLine(ChatOf(2), u"bob: You said: /away"); }),
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}, {CHAT_TAB_MSN, u"bob"}}, std::move(steps));
  const auto sent = Requests(gw, PKT_MESSAGE);
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(1, sent[0].GetField(1).GetByte());
  // The limit to own-network chats concerns showing, not sending: both commands went out, and they
  // differ in the channel.
  EXPECT_EQ(4, sent[1].GetField(1).GetByte()) << "MSN";
}

// Every kind of tab sends with its own channel and fields, and the answer
// comes back into the same view.
TEST_F(ChatSessionTest, EveryKindOfChatSendsWithItsOwnChannelAndFields) {
  // The position in this list is the chat's id less one, and it is also the index into the
  // expected rows below.
  const std::vector<ChatHost::Tab> tabs = {
      {CHAT_TAB_PRIVATE, u"alice"}, {CHAT_TAB_MSN, u"bob"},    {CHAT_TAB_AIM, u"carol"}, {CHAT_TAB_YAHOO, u"dave"},
      {CHAT_TAB_GTALK, u"erin"},    {CHAT_TAB_GROUP, u"4711"}, {CHAT_TAB_ROOM, u"Lobby"}};
  std::vector<Step> steps;
  for (int id = 1; id <= 7; ++id) {
    steps.push_back({"type in chat " + std::to_string(id), nullptr, [id] {
                       Host()->chats.ActivateChat(id);
                       Type(u"hi");
                       Press(VK_RETURN);
                     }});
    // Waits until the gateway has as many messages as chats have typed. Without this the next chat
    // could be activated too early, and sent[i] would no longer be sure to belong to chat i + 1.
    steps.push_back(Expect("sent from chat " + std::to_string(id),
                           [this, id] { return Requests(gw, PKT_MESSAGE).size() == static_cast<std::size_t>(id); }));
  }
  // These two answers come from "echo", not from the chat's name, so they reach views 6 and 7
  // through the peer field, "4711" and "Lobby".
  steps.push_back(Expect("the group chat and the room answered", [] {
    return HasLine(ChatOf(6), u"echo: You said: hi") && HasLine(ChatOf(7), u"echo: You said: hi");
  }));
  Run(tabs, std::move(steps));

  struct Expected {
    int channel;
    int chatKind;
    const char16_t* to;
    bool field5;
  };
  const Expected expected[] = {{1, 1, u"alice", false}, {4, 1, u"bob", false},  {5, 1, u"carol", false},
                               {6, 1, u"dave", false},  {8, 1, u"erin", false}, {1, 2, u"4711", true},
                               {1, 3, u"Lobby", true}};
  const auto sent = Requests(gw, PKT_MESSAGE);
  ASSERT_EQ(7u, sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].channel, sent[i].GetField(1).GetByte());
    EXPECT_EQ(ReadUsername(), sent[i].GetField(2).GetString());
    EXPECT_EQ(expected[i].chatKind, sent[i].GetField(3).GetByte());
    EXPECT_EQ(CString(expected[i].to), sent[i].GetField(4).GetString());
    // Field 5 must be missing from private messages altogether, not present with a zero, so its
    // presence is compared and its value is read just for the group and the room.
    EXPECT_EQ(expected[i].field5, sent[i].FindField(5) != nullptr);
    if (expected[i].field5) {
      EXPECT_EQ(1, sent[i].GetField(5).GetShort()) << "a group message repeats its kind";
    }
    EXPECT_EQ(1, sent[i].GetField(6).GetShort());
    EXPECT_EQ(CString(u"hi"), sent[i].GetField(8).GetString());
  }
}

TEST_F(ChatSessionTest, AnErrorReplyToATypedMessageAddsAnErrorLine) {
  std::vector<Step> steps = {
      {"hold the replies", nullptr, [this] { gw.Script(PKT_MESSAGE, {}); }},
      {"send", nullptr,
       [] {
         Type(u"are you there?");
         Press(VK_RETURN);
       }},
      Expect(
          "sent", [this] { return Requests(gw, PKT_MESSAGE).size() == 1; },
          [this] { Answer("PKT_ERROR 2=\"alice is offline.\""); }),
      Expect(
          "the error line", [] { return HasLine(ChatOf(1), u"Error: alice is offline."); },
          [] {
            // Compares the complete list: the user's line stays although sending failed, and the
            // error is added once, below it.
            EXPECT_EQ((std::vector<std::u16string>{Own(u"are you there?"), u"Error: alice is offline."}),
                      Lines(ChatOf(1)));
            EXPECT_EQ(CChat::DISPLAY_ERROR, ChatOf(1)->GetDisplayState());
          }),
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));
}

// A message the transport refuses as too large to send is not a lost
// connection: the box says what is wrong, and nothing goes out.
TEST_F(ChatSessionTest, AMessageTooLargeToSendSaysSoInsteadOfAConnectionError) {
  std::vector<Step> steps = {
      {"deliver a message larger than anything the transport sends", nullptr,
       [] {
         // Delivered as kTypedHere, the message is sent as if it had come from the input, but
         // without passing its limit of 160 characters, so a text this long can reach the
         // transport.
         ChatMessageRecord r;
         r.channel = 1;
         r.chatKind = 1;
         r.sender = ReadUsername();
         r.peer = u"alice";
         r.messageKind = CHAT_MESSAGE_TEXT;
         // Grows by three characters a round and stops at 156000, after 52000 rounds. Even at one
         // byte a character that is over 153600.
         std::u16string words;
         while (words.size() < 156000) words += u"ab ";  // over 153600 bytes, in ordinary words
         r.text = CString(words.c_str());
         Host()->chats.DeliverMessage(1, r, MessageOrigin::kTypedHere, ScrollAfter::kToEnd);
       }},
      Expect(
          "the error box", [] { return BoxShown(u"Error"); },
          [this] {
            EXPECT_EQ(CString(u"This is too large to send."), TopBox()->GetText());
            EXPECT_TRUE(Requests(gw, PKT_MESSAGE).empty());
            // Closes the box with the left soft key. The box has to go before Run() can close the
            // host below it.
            Press(VK_TSOFT1);
          }),
      Expect("closed", [] { return TopBox() == nullptr; }),
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));
}

TEST_F(ChatSessionTest, ThePickerFetchesMissingPicturesOneByOneAndInsertsTheChosenCode) {
  std::vector<Step> steps = {
      {"Insert Emoticon", nullptr, [] { Host()->PostMessage(ChatHost::kInsertEmoticon); }},
      Expect(
          "every picture fetched",
          [] {
            // The picker begins on ":)". Besides no request being pending, the second picture must
            // be in the cache, because a count of zero alone could also be seen before the
            // fetching has begun.
            CEmotesDlg* picker = dialog_test::FindOne<CEmotesDlg>();
            return picker && picker->GetPendingCount() == 0 && picker->SelectedCode() == u":)" &&
                   GetMainDlg()->Session().Emoticons().FindCachedBitmap(u";)") != nullptr;
          },
          [] {
            // One step right moves from ":)" to ";)", and Return chooses it. The different code
            // shows that the selection is inserted and not simply the first entry.
            Press(VK_RIGHT);
            Press(VK_RETURN);
          }),
      Expect(
          "the code in the input", [] { return ChatOf(1)->GetInputText() == u";)"; },
          [] { EXPECT_EQ(IDOK, Host()->pickerResult); }),
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));
  const auto asked = Requests(gw, PKT_GET_EMOTICON);
  ASSERT_EQ(2u, asked.size()) << "one request per missing picture";
  // The order shows one request after the other, in the order of the picker's entries, with no
  // code asked for twice.
  EXPECT_EQ(CString(u":)"), asked[0].GetField(1).GetString());
  EXPECT_EQ(CString(u";)"), asked[1].GetField(1).GetString());
}

// A code the gateway does not know: the view asks once, and the gateway's
// error is not part of the conversation.
TEST_F(ChatSessionTest, AnUnknownEmoticonIsAskedForOnceAndItsErrorNeverShows) {
  // Builds the packet by hand with id 0, so it answers no request. Field 11 lists the emoticon
  // codes in the text; because "%(" is named there, the view treats it as an emoticon and shows it
  // in brackets although no picture exists.
  auto incoming = [this](const char* text) {
    auto p = gateway::BuildPacketFromText(
        std::string("PKT_MESSAGE 1=1 2=\"alice\" 3=1 4=\"demo\" 6=1 8=\"") + text + "\" 11=\"%(\"", 0);
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(gw.SendUnsolicited(*p));
  };
  std::vector<Step> steps = {
      {"a message with an unknown code", nullptr, [&] { incoming("odd %("); }},
      Expect(
          "shown and asked for",
          [this] { return HasLine(ChatOf(1), u"alice: odd [%(]") && !Requests(gw, PKT_GET_EMOTICON).empty(); },
          [&] { incoming("again %("); }),
      Expect(
          "the second message", [] { return HasLine(ChatOf(1), u"alice: again [%(]"); },
          [] {
            // Forces another drawing, which looks for the missing picture again. A view that
            // forgot the failed request would ask a second time here.
            ChatOf(1)->Invalidate(FALSE);
            display::Settle();
          }),
      {"a moment for any reply", nullptr, [] { display::Settle(); }},
      Expect(
          "no error line", [this] { return !GetTransport()->IsPending(); },
          [this] {
            // Two messages and a forced repaint lead to one request, and the list of lines is
            // compared in full, so an error line anywhere in it would be noticed.
            EXPECT_EQ((std::vector<std::u16string>{u"alice: odd [%(]", u"alice: again [%(]"}), Lines(ChatOf(1)));
            EXPECT_EQ(1u, Requests(gw, PKT_GET_EMOTICON).size());
          }),
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));
}

// ---- Photos ------------------------------------------------------------------------------------------

ChatMessageRecord PhotoRecord() {
  ChatMessageRecord r;
  r.channel = 1;
  r.chatKind = 1;
  r.sender = ReadUsername();
  r.peer = u"alice";
  r.groupId = 12;
  r.messageKind = CHAT_MESSAGE_PHOTO;
  return r;
}

TEST_F(ChatSessionTest, PhotoSentRefusedAsTooLargeAndFailed) {
  const std::vector<BYTE> photo(2000, 0x5A);
  // Ten bytes below 153600, so the check on the file's size passes. The sender, the peer and the
  // other fields need more than those ten bytes, and the finished message goes over the limit.
  const std::vector<BYTE> huge(153590, 0x5A);  // under the file limit, over the message limit with its fields
  std::size_t linesBefore = 0;
  std::vector<Step> steps = {
      {"hold the replies and send a photo", nullptr,
       [&] {
         gw.Script(PKT_MESSAGE, {});
         EXPECT_TRUE(Host()->chats.SendPhotoFile(1, PhotoRecord(), photo.data(), static_cast<int>(photo.size())));
       }},
      Expect(
          "the progress window and the request",
          [this] { return Progress(1) && Requests(gw, PKT_MESSAGE).size() == 1; },
          [this] {
            EXPECT_EQ(CString(u"Send Photo"), Progress(1)->GetTitle());
            EXPECT_EQ(CString(u"Sending Photo in Progress..."), Progress(1)->GetText());
            EXPECT_TRUE(HasLine(ChatOf(1), Own(u"Sending Photo in Progress...")));
            // A message from alice arrives while the photo is on its way.
            auto incoming =
                gateway::BuildPacketFromText("PKT_MESSAGE 1=1 2=\"alice\" 3=1 4=\"demo\" 6=1 8=\"wait, sending?\"", 0);
            ASSERT_TRUE(incoming.has_value());
            // This packet has id 0 and must not be taken for the photo's reply. The next step sees
            // alice's line first and then sends the real answer, so the two are told apart by id
            // and not by arrival.
            EXPECT_TRUE(gw.SendUnsolicited(*incoming));
          }),
      Expect(
          "alice's line", [] { return HasLine(ChatOf(1), u"alice: wait, sending?"); },
          [this] { Answer("PKT_OK 1=\"ok\""); }),
      Expect(
          "the photo's own reply ends the wait", [] { return HasLine(ChatOf(1), u"Info: Photo Sent!"); },
          [&] {
            EXPECT_EQ(nullptr, Progress(1));
            EXPECT_FALSE(ChatOf(1)->IsBusy());
            // Taken once the first photo is finished, as the mark for the refused one: that must
            // add neither a progress line nor a status line.
            linesBefore = Lines(ChatOf(1)).size();
            // Returns true although the photo is about to be refused. The result does not report
            // the sending, so the steps look at the box, the lines and the gateway instead.
            EXPECT_TRUE(Host()->chats.SendPhotoFile(1, PhotoRecord(), huge.data(), static_cast<int>(huge.size())));
          }),
      Expect(
          "too large: the warning", [] { return BoxShown(u"Warning"); },
          [&] {
            EXPECT_EQ(CString(u"The File is too large,must less than 150K"), TopBox()->GetText());
            Press(VK_TSOFT1);
          }),
      Expect(
          "nothing sent, nothing shown", [&] { return TopBox() == nullptr; },
          [&] {
            EXPECT_EQ(1u, Requests(gw, PKT_MESSAGE).size());
            EXPECT_EQ(linesBefore, Lines(ChatOf(1)).size());
            EXPECT_EQ(nullptr, Progress(1));
            // A normal photo straight after the refused one shows that the view was not left busy.
            Host()->chats.SendPhotoFile(1, PhotoRecord(), photo.data(), static_cast<int>(photo.size()));
          }),
      Expect(
          "the second photo on its way", [this] { return Progress(1) && Requests(gw, PKT_MESSAGE).size() == 2; },
          [this] { Answer("PKT_ERROR 2=\"The photo could not be delivered.\""); }),
      Expect(
          "failed: the gateway's words", [] { return HasLine(ChatOf(1), u"Error: The photo could not be delivered."); },
          [&] {
            EXPECT_EQ(nullptr, Progress(1));
            Host()->chats.SendPhotoFile(1, PhotoRecord(), photo.data(), static_cast<int>(photo.size()));
          }),
      // The gateway's answer is not about the photo: the link is fine, but the
      // progress window's time-out runs out.
      Expect(
          "the third photo on its way", [this] { return Progress(1) && Requests(gw, PKT_MESSAGE).size() == 3; },
          [this] { Answer("PKT_PING_REPLY"); }),
      Expect(
          "the link's wait ended", [] { return !GetTransport()->IsPending(); },
          [this] { clock->Advance(CProgressDlg::kTimeoutMs); }),
      Expect(
          "the wait timed out", [] { return HasLine(ChatOf(1), u"Error: Phone not send!"); },
          [&] {
            EXPECT_EQ(nullptr, Progress(1));
            // The count is taken again because the second and third photos have added lines. The
            // late reply carries the third request's id, and without the wait it belonged to it
            // must leave this number unchanged.
            linesBefore = Lines(ChatOf(1)).size();
            Answer("PKT_OK 1=\"late\"");  // too late: nothing more is shown
          }),
      {"let the late reply arrive", nullptr, [] {}},
      {"and once more", nullptr, [&] { EXPECT_EQ(linesBefore, Lines(ChatOf(1)).size()); }},
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));

  const auto sent = Requests(gw, PKT_MESSAGE);
  // Three requests for four attempts: the refused photo did not reach the gateway. Kind 2 marks a
  // photo, and its 2000 bytes arrive in field 8 with nothing added.
  ASSERT_EQ(3u, sent.size());
  EXPECT_EQ(2, sent[0].GetField(6).GetShort());
  EXPECT_EQ(12, sent[0].GetField(5).GetInt()) << "the tab's group id";
  EXPECT_EQ(photo.size(), sent[0].GetField(8).GetLength());
}

// A picture file at or over the file limit, or one that cannot be read, is
// refused with its box before anything is sent.
TEST_F(ChatSessionTest, AScrapbookItemIsSentAsTextWithItsProgressAndStatusLines) {
  std::vector<Step> steps = {
      {"hold the replies and send the item", nullptr,
       [] {
         // Starts from the photo record and changes the kind and the text. The item travels as a
         // link, so there are no bytes to pass along and SendScrapbookPhoto() takes the record
         // alone.
         ChatMessageRecord item = PhotoRecord();
         item.messageKind = CHAT_MESSAGE_SCRAPBOOK;
         item.text = u"http://scrapbook.example.com/item/7";
         EXPECT_TRUE(Host()->chats.SendScrapbookPhoto(1, item));
       }},
      Expect(
          "on its way", [this] { return Progress(1) && Requests(gw, PKT_MESSAGE).size() == 1; },
          [this] { Answer("PKT_OK 1=\"ok\""); }),
      Expect(
          "sent", [] { return HasLine(ChatOf(1), u"Info: Photo Sent!"); },
          [] {
            EXPECT_EQ(nullptr, Progress(1));
            // The same two lines as for a photo, and the link itself is not among them.
            EXPECT_EQ((std::vector<std::u16string>{Own(u"Sending Photo in Progress..."), u"Info: Photo Sent!"}),
                      Lines(ChatOf(1)));
          }),
  };
  // Set before Run(), so the gateway holds its replies to chat messages from the start. That gives
  // the step time to see the progress window before it answers.
  gw.Script(PKT_MESSAGE, {});
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));
  const auto sent = Requests(gw, PKT_MESSAGE);
  ASSERT_EQ(1u, sent.size());
  // Kind 5 tells the item from a photo, which is kind 2. Field 8 holds the link here, where a
  // photo has its bytes.
  EXPECT_EQ(5, sent[0].GetField(6).GetShort());
  EXPECT_EQ(CString(u"http://scrapbook.example.com/item/7"), sent[0].GetField(8).GetString());
}

TEST_F(ChatSessionTest, PhotoFilesOverTheLimitOrUnreadableAreNotSent) {
  // The fixture's folder stands for the root of the device, so the file made here is the one the
  // view opens as \My Documents\My Picture\big.jpg.
  const std::filesystem::path folder = device_.path() / "My Documents" / "My Picture";
  std::filesystem::create_directories(folder);
  // Exactly 153600 bytes, the first size that is refused: the limit itself is already too much,
  // and a file must be smaller.
  std::ofstream(folder / "big.jpg", std::ios::binary) << std::string(153600, 'x');
  std::vector<std::pair<CString, CString>> boxes;
  // True is expected for both files, the oversized one and the missing one. What went wrong is
  // told by the box alone.
  auto sendFile = [](const char16_t* path) { EXPECT_TRUE(Host()->chats.SendPhotoFromFile(1, PhotoRecord(), path)); };
  std::vector<Step> steps = {
      {"a file of 153600 bytes", nullptr, [&] { sendFile(u"\\My Documents\\My Picture\\big.jpg"); }},
      Expect(
          "the warning", [] { return TopBox() != nullptr; },
          [&] {
            // Title and text are kept for comparing after the run, because the box is gone by
            // then. The step waits for any box, so a wrong one shows up as a failed comparison and
            // not as a step that does not finish.
            boxes.push_back({TopBox()->GetTitle(), TopBox()->GetText()});
            Press(VK_TSOFT1);
          }),
      Expect(
          "closed", [] { return TopBox() == nullptr; }, [&] { sendFile(u"\\My Documents\\My Picture\\gone.jpg"); }),
      Expect(
          "the error", [] { return TopBox() != nullptr; },
          [&] {
            boxes.push_back({TopBox()->GetTitle(), TopBox()->GetText()});
            Press(VK_TSOFT1);
          }),
      Expect("closed again", [] { return TopBox() == nullptr; }),
  };
  Run({{CHAT_TAB_PRIVATE, u"alice"}}, std::move(steps));
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(CString(u"Warning"), boxes[0].first);
  EXPECT_EQ(CString(u"The File is too large,must less than 150K"), boxes[0].second);
  // The file gone.jpg is not created, so reading it fails, and that is an error rather than the
  // size warning. The order of the two entries follows the order of the sends.
  EXPECT_EQ(CString(u"Error"), boxes[1].first);
  EXPECT_TRUE(Requests(gw, PKT_MESSAGE).empty());
}

}  // namespace
