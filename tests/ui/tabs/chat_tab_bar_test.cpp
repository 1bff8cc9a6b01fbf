// The chat tab bar driven as the contact list screen drives it: tabs are
// added, selected, flashed and closed, the bar is tapped, and the blinking
// runs on the virtual clock. Pixels are read back from the headless screen;
// snapshots go under the build folder for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cdc.h"
#include "core/clock.h"
#include "core/platform_reset.h"
#include "display/headless_display.h"
#include "res/resources.h"
#include "ui/app_messages.h"
#include "ui/chat_tab_bar.h"

namespace {

constexpr int kBarId = 300;
constexpr int kParentTop = 24;  // the parent sits below the caption strip
constexpr COLORREF kBackground = RGB(204, 236, 255);
constexpr COLORREF kBackgroundLastRow = RGB(51, 102, 240);
constexpr COLORREF kCurrentLower = RGB(166, 202, 240);
constexpr COLORREF kFlashUpper = RGB(255, 204, 102);
constexpr COLORREF kFlashLower = RGB(255, 153, 0);
constexpr COLORREF kArrowFill = RGB(221, 238, 254);
constexpr COLORREF kArrowBlink = RGB(254, 153, 0);

std::filesystem::path SnapshotDir() {
  const char* env = std::getenv("ZINTU_BINARY_DIR");
  return std::filesystem::path(env ? env : ZINTU_BINARY_DIR) / "snapshots" / "tabs";
}

// The contact list screen's stand-in: keeps what the bar tells it.
class Parent : public CWnd {
 public:
  Parent() { CWnd::CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, kParentTop, 240, 270, nullptr, 0); }
  ~Parent() override {
    if (m_hWnd) DestroyWindow();
  }
  std::vector<std::pair<WPARAM, LPARAM>> changed;
  int focused = 0;
  // What the bar's current tab was when the parent heard of the change.
  std::vector<int> currentWhenTold;
  CChatTabBar* bar = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TAB_CHANGED) {
      changed.emplace_back(wParam, lParam);
      if (bar) currentWhenTold.push_back(bar->GetCurrent());
      return 0;
    }
    if (message == WM_TAB_FOCUSED) {
      ++focused;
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

class ChatTabBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    clock_ = std::make_unique<core::ScopedVirtualClock>();
    res::RegisterAppResources();
    parent_ = std::make_unique<Parent>();
    bar_ = std::make_unique<CChatTabBar>();
    ASSERT_TRUE(bar_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 20), parent_.get(), kBarId));
    parent_->bar = bar_.get();
    display::Settle();
  }
  void TearDown() override {
    bar_.reset();
    parent_.reset();
    core::ResetPlatformForTests();
    clock_.reset();
  }

  // Tabs "t0" .. "t<n-1>", all private chats, labelled "Tab <i>".
  void AddTabs(int n) {
    for (int i = 0; i < n; ++i) {
      CString name;
      name.Format(u"t%d", i);
      CString label;
      label.Format(u"Tab %d", i);
      ASSERT_EQ(bar_->AddTab(CHAT_TAB_PRIVATE, name, u"Title", label), i);
    }
  }
  static CString Name(int i) {
    CString name;
    name.Format(u"t%d", i);
    return name;
  }
  // Brings the bar to the pair (current, neighbour) by key moves from
  // (0, 1), as the screen would.
  void Pair(int current, int neighbour) {
    for (int i = 0; i < 8 && bar_->GetCurrent() < bar_->GetCount() - 1; ++i) bar_->SelectNext();
    while (bar_->GetCurrent() > 0) bar_->SelectPrevious();
    // Now (0, 1): walk right to reach the wanted pair.
    if (neighbour > current) {
      // Reach neighbour going right, then one step back.
      while (bar_->GetCurrent() < neighbour) bar_->SelectNext();
      bar_->SelectPrevious();
    } else {
      while (bar_->GetCurrent() < current) bar_->SelectNext();
    }
    ASSERT_EQ(bar_->GetCurrent(), current);
    ASSERT_EQ(bar_->GetNeighbour(), neighbour);
    parent_->changed.clear();
    parent_->currentWhenTold.clear();
  }
  void Tap(int x, int y) {
    bar_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    display::Settle();
  }
  static COLORREF Pixel(int x, int y) { return display::ScreenPixel(x, kParentTop + y); }
  void Tick() {
    clock_->Advance(CChatTabBar::kBlinkMs);
    display::Settle();
  }

  std::unique_ptr<core::ScopedVirtualClock> clock_;
  std::unique_ptr<Parent> parent_;
  std::unique_ptr<CChatTabBar> bar_;
};

TEST_F(ChatTabBarTest, AddingTabsMakesTheFirstCurrentAndTheSecondItsNeighbour) {
  EXPECT_EQ(bar_->GetCurrent(), -1);
  EXPECT_EQ(bar_->GetNeighbour(), -1);
  EXPECT_EQ(bar_->AddTab(CHAT_TAB_NONE, u"contacts", u"Contacts", u"Contacts"), 0);
  EXPECT_EQ(bar_->GetCurrent(), 0);
  EXPECT_EQ(bar_->GetNeighbour(), -1);
  EXPECT_EQ(bar_->AddTab(CHAT_TAB_PRIVATE, u"alice", u"Alice", u"alice"), 1);
  EXPECT_EQ(bar_->GetCurrent(), 0);
  EXPECT_EQ(bar_->GetNeighbour(), 1);
  EXPECT_EQ(bar_->AddTab(CHAT_TAB_ROOM, u"lobby", u"Lobby", u"Lobby"), 2);
  EXPECT_EQ(bar_->GetCurrent(), 0);
  EXPECT_EQ(bar_->GetNeighbour(), 1);
  // A name is unique whatever the kind.
  EXPECT_EQ(bar_->AddTab(CHAT_TAB_MSN, u"alice", u"Other", u"other"), -1);
  EXPECT_EQ(bar_->GetCount(), 3);
  // Adding tells the parent nothing: the current tab did not change.
  EXPECT_TRUE(parent_->changed.empty());

  EXPECT_EQ(bar_->FindTab(CHAT_TAB_PRIVATE, u"alice"), 1);
  EXPECT_EQ(bar_->FindTab(CHAT_TAB_PRIVATE, u"Alice"), -1);  // case-sensitive
  EXPECT_EQ(bar_->FindTab(CHAT_TAB_MSN, u"alice"), -1);      // kind must match
  const ChatTab lobby = bar_->GetTab(2);
  EXPECT_EQ(lobby.kind, CHAT_TAB_ROOM);
  EXPECT_EQ(lobby.title, CString(u"Lobby"));
  const ChatTab none = bar_->GetTab(7);
  EXPECT_EQ(none.index, 0);
  EXPECT_EQ(none.kind, CHAT_TAB_NONE);
  EXPECT_TRUE(none.name.IsEmpty());
  EXPECT_EQ(bar_->GetCurrentName(), CString(u"contacts"));
}

TEST_F(ChatTabBarTest, LayoutOfA240By20Bar) {
  // T = 2 * 240 / 5 + 20 / 4 = 101; the tabs overlap by 10.
  EXPECT_EQ(bar_->GetLeftArrowArea(), CRect(0, 0, 24, 19));
  EXPECT_EQ(bar_->GetRightArrowArea(), CRect(216, 0, 240, 19));
  EXPECT_EQ(bar_->GetFirstTabPosition(), CRect(24, -1, 125, 20));
  EXPECT_EQ(bar_->GetSecondTabPosition(), CRect(115, -1, 216, 20));
  // After a move the parent asks for a new layout.
  bar_->MoveWindow(0, 0, 320, 20, FALSE);
  bar_->Layout();
  EXPECT_EQ(bar_->GetFirstTabPosition(), CRect(32, -1, 32 + 133, 20));
}

TEST_F(ChatTabBarTest, MovingBetweenTabsKeepsThePairAndTellsTheParent) {
  AddTabs(4);
  struct Case {
    const char* name;
    int current, neighbour;
    int action;  // 0 previous, 1 next, 2 select tab `target`
    int target;
    int wantCurrent, wantNeighbour;
    bool told;
  };
  const Case cases[] = {
      {"previous from (1,2)", 1, 2, 0, 0, 0, 1, true},        {"next from (1,2)", 1, 2, 1, 0, 2, 1, true},
      {"previous on the first tab", 0, 1, 0, 0, 0, 1, false}, {"next on the last tab", 3, 2, 1, 0, 3, 2, false},
      {"select right of current", 1, 2, 2, 3, 3, 2, true},    {"select left of current", 2, 3, 2, 0, 0, 1, true},
      {"select the current tab", 2, 1, 2, 2, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair(c.current, c.neighbour);
    if (c.action == 0) bar_->SelectPrevious();
    if (c.action == 1) bar_->SelectNext();
    if (c.action == 2) bar_->SelectTab(CHAT_TAB_PRIVATE, Name(c.target));
    EXPECT_EQ(bar_->GetCurrent(), c.wantCurrent);
    EXPECT_EQ(bar_->GetNeighbour(), c.wantNeighbour);
    if (c.told) {
      ASSERT_EQ(parent_->changed.size(), 1u);
      EXPECT_EQ(parent_->changed[0], std::make_pair(WPARAM{kBarId}, LPARAM{kBarId}));
      // Sent, not posted: the parent sees the new current tab at once.
      EXPECT_EQ(parent_->currentWhenTold, std::vector<int>{c.wantCurrent});
    } else {
      EXPECT_TRUE(parent_->changed.empty());
    }
  }
}

TEST_F(ChatTabBarTest, ClosingTheCurrentTabRenumbersAndPicksTheNextPair) {
  struct Case {
    const char* name;
    int tabs;
    int current, neighbour;
    int wantCurrent, wantNeighbour;
  };
  const Case cases[] = {
      {"last of three, neighbour left", 3, 2, 1, 1, 0},
      {"middle, neighbour right", 3, 1, 2, 0, 1},
      {"first, neighbour right", 3, 0, 1, 0, 1},
      {"middle, neighbour left", 4, 2, 1, 2, 1},
      {"one of two", 2, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar_ = std::make_unique<CChatTabBar>();
    parent_->bar = bar_.get();
    ASSERT_TRUE(bar_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 20), parent_.get(), kBarId));
    AddTabs(c.tabs);
    Pair(c.current, c.neighbour);
    const CString closed = bar_->GetCurrentName();
    EXPECT_EQ(bar_->CloseCurrentTab(), 1);
    EXPECT_EQ(bar_->GetCount(), c.tabs - 1);
    EXPECT_EQ(bar_->GetCurrent(), c.wantCurrent);
    EXPECT_EQ(bar_->GetNeighbour(), c.wantNeighbour);
    EXPECT_EQ(bar_->FindTab(CHAT_TAB_PRIVATE, closed), -1);
    for (int i = 0; i < bar_->GetCount(); ++i) EXPECT_EQ(bar_->GetTab(i).index, i);
    EXPECT_EQ(parent_->changed.size(), 1u);
  }
}

TEST_F(ChatTabBarTest, ClosingEveryTabLeavesAnEmptyBarThatStillAnswers) {
  AddTabs(2);
  bar_->CloseCurrentTab();
  bar_->CloseCurrentTab();
  EXPECT_EQ(bar_->GetCount(), 0);
  EXPECT_EQ(bar_->GetCurrent(), -1);
  EXPECT_EQ(bar_->GetNeighbour(), -1);
  // Nothing left to close, select or flash; the bar still paints.
  EXPECT_EQ(bar_->CloseCurrentTab(), 1);
  EXPECT_EQ(bar_->GetCount(), 0);
  bar_->SelectNext();
  bar_->SelectPrevious();
  bar_->FlashTab(CHAT_TAB_PRIVATE, u"t0");
  EXPECT_FALSE(bar_->IsBlinkTimerRunning());
  display::Settle();
  EXPECT_EQ(Pixel(120, 5), kBackground);
  // It takes new tabs as a fresh bar does.
  EXPECT_EQ(bar_->AddTab(CHAT_TAB_PRIVATE, u"bob", u"Bob", u"bob"), 0);
  EXPECT_EQ(bar_->GetCurrent(), 0);
}

TEST_F(ChatTabBarTest, NewsBeyondTheVisiblePairBlinksTheArrowUntilThatTabIsSelected) {
  AddTabs(4);
  Pair(1, 2);
  display::Settle();
  ASSERT_TRUE(bar_->IsLeftArrowShown());
  ASSERT_TRUE(bar_->IsRightArrowShown());
  // A point inside the right arrow's triangle: tip at 240 - 19/8 = 238,
  // base at 238 - 6 = 232, middle row 9.
  const int ax = 235, ay = 9;
  EXPECT_EQ(Pixel(ax, ay), kArrowFill);

  bar_->FlashTab(CHAT_TAB_PRIVATE, Name(3));
  EXPECT_TRUE(bar_->HasRightNews());
  EXPECT_FALSE(bar_->HasLeftNews());
  EXPECT_TRUE(bar_->IsBlinkTimerRunning());
  EXPECT_EQ(bar_->GetTab(3).blink, 1);
  // Each tick repaints; the arrow alternates between its two fills.
  std::vector<COLORREF> seen;
  for (int i = 0; i < 4; ++i) {
    Tick();
    seen.push_back(Pixel(ax, ay));
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(seen[1], seen[3]);
  EXPECT_TRUE((seen[0] == kArrowBlink && seen[1] == kArrowFill) || (seen[1] == kArrowBlink && seen[0] == kArrowFill));
  std::filesystem::create_directories(SnapshotDir());
  EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "tabs_right_news.png"));

  bar_->SelectTab(CHAT_TAB_PRIVATE, Name(3));
  EXPECT_FALSE(bar_->HasRightNews());
  EXPECT_EQ(bar_->GetTab(3).blink, 0);
  EXPECT_FALSE(bar_->IsBlinkTimerRunning());
  Tick();
  Tick();
  EXPECT_FALSE(bar_->IsRightArrowShown());
}

TEST_F(ChatTabBarTest, NewsForTheNeighbourFlashesItsTabAndNewsForTheCurrentTabDoesNothing) {
  AddTabs(3);
  Pair(1, 2);
  bar_->FlashTab(CHAT_TAB_PRIVATE, Name(1));
  EXPECT_FALSE(bar_->IsBlinkTimerRunning());
  EXPECT_EQ(bar_->GetTab(1).blink, 0);

  bar_->FlashTab(CHAT_TAB_PRIVATE, Name(2));
  EXPECT_TRUE(bar_->HasNeighbourNews());
  EXPECT_TRUE(bar_->IsBlinkTimerRunning());
  // The neighbour (second position, right of the overlap) alternates
  // between the flashing look (orange upper and lower halves) and the
  // inactive one.
  const int x = 200;
  std::vector<std::pair<COLORREF, COLORREF>> seen;
  for (int i = 0; i < 2; ++i) {
    Tick();
    seen.emplace_back(Pixel(x, 3), Pixel(x, 15));
  }
  EXPECT_NE(seen[0], seen[1]);
  const auto flashing = std::make_pair(kFlashUpper, kFlashLower);
  const auto inactive = std::make_pair(kBackground, kBackground);
  EXPECT_TRUE((seen[0] == flashing && seen[1] == inactive) || (seen[0] == inactive && seen[1] == flashing))
      << std::hex << seen[0].first << " " << seen[0].second << " " << seen[1].first << " " << seen[1].second;
  std::filesystem::create_directories(SnapshotDir());
  EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "tabs_neighbour_news.png"));

  // Moving onto the tab with news clears it and stops the timer.
  bar_->SelectNext();
  EXPECT_FALSE(bar_->HasNeighbourNews());
  EXPECT_FALSE(bar_->IsBlinkTimerRunning());
}

TEST_F(ChatTabBarTest, NewsMovesToTheSideItLiesOnWhenThePairMoves) {
  AddTabs(5);
  Pair(3, 4);
  bar_->FlashTab(CHAT_TAB_PRIVATE, Name(0));
  EXPECT_TRUE(bar_->HasLeftNews());
  // Moving left: tab 0 becomes the neighbour, then current.
  bar_->SelectPrevious();  // (2, 3)
  EXPECT_TRUE(bar_->HasLeftNews());
  bar_->SelectPrevious();  // (1, 2)
  bar_->SelectPrevious();  // (0, 1): seen
  EXPECT_FALSE(bar_->HasLeftNews());
  EXPECT_FALSE(bar_->IsBlinkTimerRunning());
  // Closing a tab with news stops its blinking with it.
  Pair(1, 2);
  bar_->FlashTab(CHAT_TAB_PRIVATE, Name(2));
  EXPECT_TRUE(bar_->HasNeighbourNews());
  bar_->SelectNext();  // (2, 1): seen
  bar_->FlashTab(CHAT_TAB_PRIVATE, Name(4));
  EXPECT_TRUE(bar_->HasRightNews());
  bar_->SelectTab(CHAT_TAB_PRIVATE, Name(4));
  bar_->CloseCurrentTab();
  EXPECT_FALSE(bar_->IsBlinkTimerRunning());
}

TEST_F(ChatTabBarTest, TapsOnArrowsAndTheOtherTabMoveTheSelection) {
  AddTabs(4);
  Pair(1, 2);
  display::Settle();
  Tap(5, 9);  // left arrow
  EXPECT_EQ(bar_->GetCurrent(), 0);
  EXPECT_EQ(bar_->GetNeighbour(), 1);
  display::Settle();
  EXPECT_FALSE(bar_->IsLeftArrowShown());
  Tap(5, 9);  // no left arrow any more: nothing
  EXPECT_EQ(bar_->GetCurrent(), 0);
  Tap(230, 9);  // right arrow
  EXPECT_EQ(bar_->GetCurrent(), 1);
  EXPECT_EQ(bar_->GetNeighbour(), 0);
  display::Settle();
  Tap(60, 10);  // the neighbour in the first position
  EXPECT_EQ(bar_->GetCurrent(), 0);
  display::Settle();
  Tap(180, 10);  // the neighbour in the second position
  EXPECT_EQ(bar_->GetCurrent(), 1);
  EXPECT_EQ(parent_->changed.size(), 4u);
}

TEST_F(ChatTabBarTest, PaintsBackgroundTabsAndLabels) {
  bar_->AddTab(CHAT_TAB_NONE, u"contacts", u"Contacts", u"Contacts");
  display::Settle();
  EXPECT_EQ(Pixel(2, 5), kBackground);
  EXPECT_EQ(Pixel(2, 19), kBackgroundLastRow);
  // One tab is drawn current in the first position; its lower half and the
  // band over its bottom edge are the darker blue.
  EXPECT_EQ(Pixel(120, 15), kCurrentLower);
  EXPECT_EQ(Pixel(100, 19), kCurrentLower);
  int ink = 0;
  for (int x = 44; x < 125; ++x) {
    for (int y = 2; y < 18; ++y) ink += Pixel(x, y) == RGB(0, 0, 0);
  }
  EXPECT_GT(ink, 10);  // the label
  bar_->AddTab(CHAT_TAB_PRIVATE, u"alice", u"Alice", u"alice");
  bar_->AddTab(CHAT_TAB_ROOM, u"lobby", u"Lobby", u"A chat room with a very long name indeed");
  display::Settle();
  // The right arrow shows; the left one does not.
  EXPECT_FALSE(bar_->IsLeftArrowShown());
  EXPECT_TRUE(bar_->IsRightArrowShown());
  EXPECT_EQ(Pixel(235, 9), kArrowFill);
  std::filesystem::create_directories(SnapshotDir());
  EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "tabs_three.png"));
}

TEST_F(ChatTabBarTest, TabInfoLabelsAndGroupChatConversion) {
  AddTabs(3);
  bar_->SetTabLabel(2, u"renamed");
  EXPECT_EQ(bar_->GetTab(2).label, CString(u"renamed"));
  bar_->SetTabLabel(9, u"nobody");  // no such tab: nothing
  bar_->SetCurrentTabInfo(CHAT_TAB_GTALK, u"g@x", u"G", u"g");
  EXPECT_EQ(bar_->GetCurrentKind(), CHAT_TAB_GTALK);
  EXPECT_EQ(bar_->GetCurrentTitle(), CString(u"G"));
  EXPECT_EQ(bar_->ConvertToGroupChat(u"t1", u"g17", u"Group 17", u"Group"), 1);
  const ChatTab group = bar_->GetTab(1);
  EXPECT_EQ(group.kind, CHAT_TAB_GROUP);
  EXPECT_EQ(group.name, CString(u"g17"));
  // Only private chats of the own network become group chats.
  EXPECT_EQ(bar_->ConvertToGroupChat(u"g@x", u"g18", u"", u""), -1);
  EXPECT_EQ(bar_->ConvertToGroupChat(u"nobody", u"g19", u"", u""), -1);
}

TEST_F(ChatTabBarTest, FocusIsPostedToTheParentAndTheDestructorStopsTheTimer) {
  bar_->SetFocus();
  EXPECT_EQ(parent_->focused, 0);  // posted, not sent
  display::Settle();
  EXPECT_EQ(parent_->focused, 1);
  AddTabs(3);
  bar_->FlashTab(CHAT_TAB_PRIVATE, Name(2));
  ASSERT_TRUE(bar_->IsBlinkTimerRunning());
  bar_.reset();
  parent_->bar = nullptr;
  Tick();  // no timer reaches a dead bar
}

}  // namespace
