// The chat views as the contact list screen holds them, headless: a small
// host window stands in for the screen and drives the window manager; keys
// are injected and the pixels read back. Nothing here reaches the network
// (the session tests do that against the test gateway).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cdc.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "gdi/images.h"
#include "messaging/chat.h"
#include "messaging/chat_window_manager.h"
#include "messaging/emoticon_store.h"
#include "res/resources.h"
#include "ui/chat_tab_bar.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/input_box.h"

namespace {

// The colour the fixture's loader paints, seen from the screen side. The loader writes 0xAARRGGBB
// words with 250 in bits 16 to 23 and 200 in bits 8 to 15, which read back as RGB(250, 200, 0).
// The two must change together, or the picture counts drop to zero.
constexpr COLORREF kPicture = RGB(250, 200, 0);
constexpr COLORREF kPeerHeader = RGB(64, 64, 255);
constexpr int kTabBarHeight = 20;

// The contact list screen's stand-in: a work-area window with the chats
// below where the tab bar would be; it keeps the keys the chats pass up.
class Host : public CWnd {
 public:
  Host() {
    const RECT work = core::GetWorkArea();
    CWnd::CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, work.left, work.top, work.right - work.left,
                   work.bottom - work.top, nullptr, 0);
  }
  ~Host() override {
    if (m_hWnd) DestroyWindow();
  }
  // Computed from the current client area on each call, so it follows a resize of the host. The
  // coordinates are the host's own, with the top 20 rows left free.
  RECT ChatRect() const {
    CRect client;
    GetClientRect(&client);
    return RECT{0, kTabBarHeight, client.right, client.bottom};
  }
  // After a rotation: the work area's new size, and the chats with it.
  void Relayout(CChatWindowManager& chats) {
    // The order matters: the window takes the new work area first, because ChatRect() reads the
    // client size. Asking for the rectangles before MoveWindow would hand the manager those of the
    // old orientation.
    const RECT work = core::GetWorkArea();
    MoveWindow(&work, FALSE);
    chats.SetLayoutRects(ChatRect(), ChatRect());
    chats.RelayoutAll(FALSE);
  }
  std::vector<WPARAM> keys;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Keys end here in the order they came. A test reads the vector to see which keys a chat let
    // through, and an empty vector means the chat kept them all.
    if (message == WM_KEYDOWN) {
      keys.push_back(wParam);
      return 0;
    }
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(&client);
      dc.FillSolidRect(&client, RGB(255, 255, 255));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ChatViewTest : public dialog_test::DialogFixture {
 protected:
  // The host has to exist before the layout rectangles are set, since ChatRect() measures its
  // window. The virtual clock starts before any window or store of the fixture is made.
  void SetUp() override {
    dialog_test::DialogFixture::SetUp();
    clock_ = std::make_unique<core::ScopedVirtualClock>();
    EmoticonBitmapLoader loader;
    loader.load = [](const CString&) -> HBITMAP {
      std::vector<std::uint32_t> pixels(12 * 12, 0xFF000000u | (250u << 16) | (200u << 8));
      return gdi::CreateBitmapFromPixels(12, 12, pixels.data());
    };
    loader.destroy = [](HBITMAP b) { ::DeleteObject(b); };
    store_ = std::make_unique<EmoticonStore>(loader);
    // Both spellings lead to the name "smile", and the bitmap path is registered under that name.
    // The loader ignores the path and paints its own square, so no picture file is needed.
    store_->AddEmoticonAliases(u":)", u":-)", u"smile");
    store_->SetEmoticonBitmap(u"smile", u"\\Windows\\Zintu\\smile.bmp");
    host_ = std::make_unique<Host>();
    chats_ = std::make_unique<CChatWindowManager>();
    chats_->SetLayoutRects(host_->ChatRect(), host_->ChatRect());
  }
  // The views go first: they were opened on the host and were given a raw pointer to the store, so
  // both must outlive them. The clock goes last of the four, before the base fixture is taken
  // down.
  void TearDown() override {
    chats_.reset();
    host_.reset();
    store_.reset();
    clock_.reset();
    dialog_test::DialogFixture::TearDown();
  }

  // Opens a chat and makes it the active one. The id is taken from GetLastId() right after
  // opening, before another chat can change it. The store is attached before the view is activated
  // and settled, so pictures are available from its first drawing on.
  CChat* Open(int tabType, const CString& name) {
    EXPECT_TRUE(chats_->OpenChat(host_.get(), host_->ChatRect(), tabType, name));
    CChat* chat = chats_->FindChat(chats_->GetLastId());
    chat->SetEmoticonStore(store_.get());
    chats_->ActivateChat(chat->m_chatId);
    display::Settle();
    return chat;
  }

  // A private text message on channel 1. The keys are the emoticon codes found in the text,
  // separated by blanks and named once each: "hi :) and :-) :)" goes with ":) :-)", although the
  // first code occurs twice.
  static ChatMessageRecord Incoming(const CString& sender, const CString& text, const CString& keys = u"") {
    ChatMessageRecord r;
    r.channel = 1;
    r.sender = sender;
    r.chatKind = 1;
    r.peer = u"me";
    r.messageKind = CHAT_MESSAGE_TEXT;
    r.text = text;
    r.emoticonKeys = keys;
    return r;
  }

  // Pixels of a colour inside a segment's box on the screen.
  static int CountInSegment(CChat* chat, int line, int segment, COLORREF color) {
    // Compares exactly, so blended edge pixels are not counted. That suits flat pictures, where
    // the full number is expected, and for text it counts just the solid parts of the letters.
    return CountWhere(chat, line, segment, [color](COLORREF c) { return c == color; });
  }
  // Dark grey to black: text drawn in black, smoothed at its edges.
  static int CountDark(CChat* chat, int line, int segment) {
    return CountWhere(chat, line, segment,
                      [](COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; });
  }
  // SegmentRect() gives client coordinates and the display is read in screen coordinates, hence
  // the conversion for each pixel. The right and bottom edges are exclusive, so a 12 x 12 slot is
  // visited 144 times.
  template <class Pred>
  static int CountWhere(CChat* chat, int line, int segment, Pred pred) {
    RECT r = chat->SegmentRect(line, segment);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        POINT p{x, y};
        ::ClientToScreen(chat->m_hWnd, &p);
        if (pred(display::ScreenPixel(p.x, p.y))) ++n;
      }
    }
    return n;
  }

  // Text may use the client width less 9 pixels: a view 320 wide lays its lines out in 311. The
  // rotation test checks the same figure through GetLaidOutWidth().
  static void ExpectLinesFit(CChat* chat) {
    CRect client;
    chat->GetClientRect(&client);
    for (const ChatLine& line : chat->Layout().Lines()) EXPECT_LE(line.width, client.Width() - 9);
  }

  // Settles after each key, so a test can look at the caret, the scroll position or the host's
  // keys on the next line.
  static void Press(UINT vk) {
    core::InjectKeyPress(vk);
    display::Settle();
  }

  // Members are destroyed in reverse order of declaration, which gives the same sequence as
  // TearDown(): views, host, store, clock. Keep this order when adding one.
  std::unique_ptr<core::ScopedVirtualClock> clock_;
  std::unique_ptr<EmoticonStore> store_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<CChatWindowManager> chats_;
};

// ---- What each kind of chat is --------------------------------------------------------------------

TEST_F(ChatViewTest, ChatTypesSetChannelKindInputLimitAndSlashCommands) {
  struct Row {
    int tabType;
    int channel;
    int chatKind;
    int limit;
    bool slash;
  };
  const Row rows[] = {{CHAT_TAB_PRIVATE, 1, 1, 160, true}, {CHAT_TAB_MSN, 4, 1, 160, false},
                      {CHAT_TAB_AIM, 5, 1, 160, false},    {CHAT_TAB_YAHOO, 6, 1, 160, false},
                      {CHAT_TAB_GTALK, 8, 1, 160, false},  {CHAT_TAB_GROUP, 1, 2, 80, true},
                      {CHAT_TAB_ROOM, 1, 3, 80, true}};
  CChat* chat = Open(CHAT_TAB_PRIVATE, u"bob");
  for (const Row& row : rows) {
    // A single view is turned through all the rows, so each row also shows that nothing of the
    // previous type sticks, for example the limit falling from 160 to 80 at the group row.
    chats_->SetChatType(chat->m_chatId, row.tabType, u"peer");
    EXPECT_EQ(row.channel, chat->GetChannel()) << row.tabType;
    EXPECT_EQ(row.chatKind, chat->GetChatKind()) << row.tabType;
    EXPECT_EQ(row.slash, chat->HasSlashCommands()) << row.tabType;
    EXPECT_EQ(static_cast<LRESULT>(row.limit), chat->GetInput()->SendMessage(EM_GETLIMITTEXT)) << row.tabType;
  }
  // Unknown kinds change nothing.
  chat->SetChatType(0);
  chat->SetChatType(8);
  // The kind 3 and the name "peer" are left over from the last row, the room. The ids 0 and 8 lie
  // just outside the accepted types, so either one taking effect would show here.
  EXPECT_EQ(3, chat->GetChatKind());
  EXPECT_EQ(CString(u"peer"), chat->GetPeerName());
}

// ---- The manager's ids --------------------------------------------------------------------------------

TEST_F(ChatViewTest, ClosingAViewRenumbersTheRestLikeTheTabBar) {
  CChat* a = Open(CHAT_TAB_PRIVATE, u"a");
  Open(CHAT_TAB_PRIVATE, u"b");
  CChat* c = Open(CHAT_TAB_MSN, u"c");
  // The views are 1, 2 and 3 at this point. Closing 2 leaves the first alone and moves the third
  // down to 2, so ids stay without gaps and the next chat opened gets 3. An id kept by a caller is
  // therefore stale once a lower one has been closed.
  chats_->CloseChat(2);
  EXPECT_EQ(2, chats_->GetCount());
  EXPECT_EQ(1, a->m_chatId);
  EXPECT_EQ(2, c->m_chatId) << "the third view is now the second";
  EXPECT_EQ(c, chats_->FindChat(2));
  CChat* d = Open(CHAT_TAB_PRIVATE, u"d");
  EXPECT_EQ(3, d->m_chatId);
  EXPECT_EQ(CString(u"d"), d->GetPeerName());

  // Ids no view has change nothing and send nothing.
  ChatMessageRecord photo = Incoming(u"me", u"");
  photo.messageKind = CHAT_MESSAGE_PHOTO;
  const BYTE bytes[] = {1, 2, 3};
  EXPECT_FALSE(chats_->SendPhotoFile(7, photo, bytes, 3));
  EXPECT_FALSE(chats_->SendScrapbookPhoto(0, photo));
  chats_->AppendToInput(9, u"x");
  chats_->DeliverMessage(9, Incoming(u"x", u"y"), MessageOrigin::kIncoming, ScrollAfter::kToEnd);
  // Three views are open, so 0, 7 and 9 match none of them. Their counts of zero show that the
  // stray message did not land in some other view.
  for (int id = 1; id <= 3; ++id) EXPECT_EQ(0, chats_->FindChat(id)->Layout().MessageCount());

  // Only the active view is shown.
  chats_->ActivateChat(1);
  EXPECT_TRUE(a->IsWindowVisible());
  EXPECT_FALSE(c->IsWindowVisible());
  EXPECT_FALSE(d->IsWindowVisible());
  chats_->HideAll();
  EXPECT_FALSE(a->IsWindowVisible());
}

// ---- Drawing --------------------------------------------------------------------------------------

TEST_F(ChatViewTest, EmoticonsAreDrawnAsPicturesOrAsTheirCodes) {
  CChat* chat = Open(CHAT_TAB_PRIVATE, u"alice");
  // The alias is found through the main code's name: one picture for both.
  chats_->DeliverMessage(1, Incoming(u"alice", u"hi :) and :-) :)", u":) :-)"), MessageOrigin::kIncoming,
                         ScrollAfter::kToEnd);
  display::Settle();
  ASSERT_EQ(1, chat->Layout().TotalLines());
  const auto& segments = chat->Layout().Lines()[0].segments;
  ASSERT_EQ(7u, segments.size());  // header, "hi ", pic, " and ", pic, " ", pic
  EXPECT_GT(CountInSegment(chat, 0, 0, kPeerHeader), 10) << "the sender's name in blue";
  for (int s : {2, 4, 6}) {
    EXPECT_TRUE(segments[static_cast<std::size_t>(s)].emoticon);
    // All 144 pixels must have the picture's colour, which shows it at its natural size: scaling,
    // clipping or text drawn over it would change the count.
    EXPECT_EQ(144, CountInSegment(chat, 0, s, kPicture)) << "a 12 x 12 picture in slot " << s;
  }
  std::filesystem::create_directories(dialog_test::SnapshotFolder() / "chats");
  EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "chats" / "chat_emoticons.png"));

  chats_->SetShowEmoticons(0);
  // The test asks for the repaint itself after switching the setting, because the next lines read
  // pixels and need the view drawn again.
  chat->Invalidate(FALSE);
  display::Settle();
  EXPECT_EQ(0, CountInSegment(chat, 0, 2, kPicture));
  EXPECT_GT(CountDark(chat, 0, 2), 5) << "the code as black text";
}

TEST_F(ChatViewTest, TheHundredAndFirstMessageLeavesSeventyOne) {
  CChat* chat = Open(CHAT_TAB_PRIVATE, u"alice");
  for (int i = 0; i < 100; ++i) {
    // The first 99 messages leave the scroll position alone and the hundredth goes to the end, the
    // way a batch of rows is delivered.
    chats_->DeliverMessage(1, Incoming(u"alice", CString::FromUtf8("message " + std::to_string(i))),
                           MessageOrigin::kIncoming, i == 99 ? ScrollAfter::kToEnd : ScrollAfter::kStay);
  }
  EXPECT_EQ(100, chat->Layout().MessageCount());
  chats_->DeliverMessage(1, Incoming(u"alice", u"the last"), MessageOrigin::kIncoming, ScrollAfter::kToEnd);
  display::Settle();
  // The message over the limit drops the oldest 30: messages 0 to 29 go, 30 to 99 stay, which is
  // 70, and the new one makes 71. Every text here fits on one line, so the line count is the same.
  EXPECT_EQ(71, chat->Layout().MessageCount());
  ASSERT_EQ(71, chat->Layout().TotalLines());
  EXPECT_EQ(CString(u"message 30"), chat->Layout().Lines()[0].segments[1].text);
  // What is left is numbered afresh from 0, so message numbers and line indexes held from before
  // the cut no longer point at the same text. The last of the 71 lines has index 70.
  EXPECT_EQ(0, chat->Layout().Lines()[0].messageNumber);
  EXPECT_EQ(70, chat->Layout().Lines().back().index);
  EXPECT_EQ(chat->Layout().TotalLines() - chat->GetVisibleLines(), chat->GetFirstVisibleLine())
      << "scrolled to the end";
}

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F(ChatViewTest, UpAndDownScrollOnlyWhileTheInputIsEmpty) {
  CChat* chat = Open(CHAT_TAB_PRIVATE, u"alice");
  const int visible = chat->GetVisibleLines();
  ASSERT_GT(visible, 2);
  // Three more one-line messages than fit, each scrolled to the end, so the top line is number 3
  // whatever the font and the screen size are.
  for (int i = 0; i < visible + 3; ++i) {
    chats_->DeliverMessage(1, Incoming(u"alice", CString::FromUtf8("line " + std::to_string(i))),
                           MessageOrigin::kIncoming, ScrollAfter::kToEnd);
  }
  display::Settle();
  EXPECT_EQ(3, chat->GetFirstVisibleLine());
  EXPECT_TRUE(chat->GetUpArrow()->IsWindowVisible());
  EXPECT_FALSE(chat->GetDownArrow()->IsWindowVisible());

  // Two steps up take the top line from 3 to 1. There are now lines below the window, so the down
  // arrow has to appear.
  Press(VK_UP);
  Press(VK_UP);
  EXPECT_EQ(1, chat->GetFirstVisibleLine());
  EXPECT_TRUE(chat->GetDownArrow()->IsWindowVisible());
  chat->SendMessage(WM_FIELD_ACTIVATED, CChat::kUpArrowId);  // the up arrow tapped
  chat->SendMessage(WM_FIELD_ACTIVATED, CChat::kUpArrowId);
  EXPECT_EQ(0, chat->GetFirstVisibleLine()) << "never above the first line";
  EXPECT_FALSE(chat->GetUpArrow()->IsWindowVisible());
  chat->SendMessage(WM_FIELD_ACTIVATED, CChat::kDownArrowId);
  EXPECT_EQ(1, chat->GetFirstVisibleLine());

  core::InjectText(u"typing");
  display::Settle();
  Press(VK_DOWN);
  Press(VK_UP);
  EXPECT_EQ(1, chat->GetFirstVisibleLine()) << "the keys move the caret instead";
  EXPECT_EQ(CString(u"typing"), chat->GetInputText());
  // No key of this test reached the host: the view uses Up and Down itself, both for scrolling and
  // while text is being typed.
  EXPECT_TRUE(host_->keys.empty());
}

TEST_F(ChatViewTest, LeftAtTheStartAndRightAtTheEndGoToTheScreen) {
  CChat* chat = Open(CHAT_TAB_PRIVATE, u"alice");
  Press(VK_LEFT);
  Press(VK_RIGHT);
  EXPECT_EQ((std::vector<WPARAM>{VK_LEFT, VK_RIGHT}), host_->keys) << "an empty input passes both";
  host_->keys.clear();

  core::InjectText(u"ab");
  display::Settle();
  Press(VK_LEFT);  // caret 2 -> 1
  EXPECT_TRUE(host_->keys.empty());
  Press(VK_LEFT);  // caret 1 -> 0
  EXPECT_TRUE(host_->keys.empty());
  Press(VK_LEFT);  // at the start
  EXPECT_EQ(std::vector<WPARAM>{VK_LEFT}, host_->keys);
  // The caret goes from 0 to 1, so the key is used up in the input. The next press takes it from 1
  // to 2, the end of "ab", and the one after that has nowhere to go and is passed on.
  Press(VK_RIGHT);
  EXPECT_EQ(std::vector<WPARAM>{VK_LEFT}, host_->keys) << "not at the end yet";
  Press(VK_RIGHT);
  Press(VK_RIGHT);  // at the end
  EXPECT_EQ((std::vector<WPARAM>{VK_LEFT, VK_RIGHT}), host_->keys);
  EXPECT_EQ(CString(u"ab"), chat->GetInputText());
}

TEST_F(ChatViewTest, AppendingToACommandPutsABlankFirstAndTheCaretAtTheEnd) {
  CChat* chat = Open(CHAT_TAB_PRIVATE, u"alice");
  chats_->AppendToInput(1, u":)");
  EXPECT_EQ(CString(u":)"), chat->GetInputText());
  // Starts again from a command without a trailing blank. The first call, on an empty input, added
  // no blank; this one must, or the code would run into the command as "/me:)".
  chat->GetInput()->SetWindowText(u"/me");
  chats_->AppendToInput(1, u":)");
  EXPECT_EQ(CString(u"/me :)"), chat->GetInputText());
  int start = -1, end = -1;
  chat->GetInput()->GetSel(start, end);
  // Three characters of "/me", the blank and two of ":)" make 6. Start and end being equal means a
  // bare caret, so further typing does not replace a selection.
  EXPECT_EQ(6, start);
  EXPECT_EQ(6, end);
}

// ---- Rotation and narrowing ---------------------------------------------------------------------------

TEST_F(ChatViewTest, TurningThePhoneRewrapsTheShownViewAtOnceAndAHiddenOneWhenShown) {
  core::RotateScreen();  // landscape: the views open wide
  host_->Relayout(*chats_);
  // Open() activates each chat in turn, so bob's view is hidden as soon as alice's opens. Both
  // receive the same two messages, which makes their line counts comparable at the end.
  CChat* hidden = Open(CHAT_TAB_PRIVATE, u"bob");
  CChat* shown = Open(CHAT_TAB_PRIVATE, u"alice");
  const CString text = u"http://example.com/a/rather/long/address/here and then many more words to wrap";
  for (CChat* chat : {hidden, shown}) {
    chats_->DeliverMessage(chat->m_chatId, Incoming(u"alice", text), MessageOrigin::kIncoming, ScrollAfter::kToEnd);
    chats_->DeliverMessage(chat->m_chatId, Incoming(u"alice", u"wide :) line", u":)"), MessageOrigin::kIncoming,
                           ScrollAfter::kToEnd);
  }
  chats_->ActivateChat(shown->m_chatId);
  display::Settle();
  const int wideLines = shown->Layout().TotalLines();

  core::RotateScreen();  // portrait: narrower
  host_->Relayout(*chats_);
  display::Settle();
  EXPECT_GT(shown->Layout().TotalLines(), wideLines);
  ExpectLinesFit(shown);
  // Still the landscape width of 320 less 9, although RelayoutAll() ran for every view. A hidden
  // view's lines are thus out of date until it is activated, and code reading them must allow for
  // that.
  EXPECT_EQ(hidden->Layout().GetLaidOutWidth(), 320 - 9) << "a hidden view waits";

  chats_->ActivateChat(hidden->m_chatId);
  display::Settle();
  EXPECT_FALSE(shown->IsWindowVisible());
  ExpectLinesFit(hidden);
  // The same messages at the same width must wrap into the same number of lines, so the late
  // rewrap gives the result of the immediate one.
  EXPECT_EQ(shown->Layout().TotalLines(), hidden->Layout().TotalLines());
  std::filesystem::create_directories(dialog_test::SnapshotFolder() / "chats");
  EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "chats" / "chat_rewrapped.png"));
}

}  // namespace
