// What the contact tree repaints: a key repaints the old and the new caret
// row, a presence change the rows it changed, a change out of sight
// nothing, a scroll everything; and what is on screen afterwards is, pixel
// for pixel, the tree composed afresh.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "afx/afxwin.h"
#include "afx/cimage_list.h"
#include "contacts/contact_tree.h"
#include "core/platform_reset.h"
#include "display/headless_display.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/contact_store.h"
#include "store/network_codes.h"

namespace {

CContact Contact(int id, int group, const CString& name, int presence) {
  CContact c;
  c.Construct(id, group, name, CString(), name, presence, CString(), CString(), CString(), CString(), 0, 0, 0, 0,
              CString());
  return c;
}

CContact Header(int group, const char16_t* name) {
  CContact c;
  c.Construct(0, group, CString(), CString(), CString(), 0, CString(), CString(), CString(), CString(), 0, 0, 0, 0,
              name);
  return c;
}

class ContactTreeRepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    res::RegisterAppResources();
    host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0);
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS, CRect(5, 22, 240, 300), &host,
                            CContactTree::kControlId));
    ASSERT_TRUE(images.Create(IDB_ICON_STRIP, 12, 25, RGB(255, 0, 255)));
    tree.SetImageList(&images, TVSIL_NORMAL);
    ASSERT_TRUE(tree.SetBackground(IDB_SPLASH));
    store.Insert(Header(1, u"Friends"));
    // c000 .. c199: names sort as they are numbered.
    for (int i = 0; i < 200; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "c%03d", i);
      store.Insert(Contact(100 + i, 1, CString::FromUtf8(name), PRESENCE_ONLINE));
    }
    tree.BuildContactTree(store, 0, true);
    Paint();
  }
  void TearDown() override {
    tree.DestroyWindow();
    host.DestroyWindow();
    core::ResetPlatformForTests();
  }

  void Paint() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    ::UpdateWindow(host.m_hWnd);
  }

  // What the tree will repaint: its update rectangle after the comparison
  // that comes before a paint (empty when nothing).
  RECT Pending() {
    tree.PrepareRepaint();
    RECT r{};
    ::GetUpdateRect(tree.m_hWnd, &r, FALSE);
    return r;
  }

  RECT RowOf(int contactId) {
    RECT r{};
    tree.GetItemRect(tree.FindContact(contactId), &r, FALSE);
    return r;
  }

  RECT Client() {
    RECT r{};
    tree.GetClientRect(&r);
    return r;
  }

  // The screen under the tree equals the tree composed from scratch.
  std::string ScreenMatchesAFreshComposition() {
    const RECT client = Client();
    CDC out;
    out.CreateCompatibleDC(nullptr);
    CBitmap fresh;
    fresh.CreateBitmap(client.right, client.bottom, 1, 32, nullptr);
    CBitmap* old = out.SelectObject(&fresh);
    tree.ComposeInto(&out, client);
    POINT origin{0, 0};
    ::ClientToScreen(tree.m_hWnd, &origin);
    std::string failure;
    for (int y = 0; y < client.bottom && failure.empty(); ++y) {
      for (int x = 0; x < client.right; ++x) {
        if (display::ScreenPixel(origin.x + x, origin.y + y) != out.GetPixel(x, y)) {
          failure = "differs at " + std::to_string(x) + "," + std::to_string(y);
          break;
        }
      }
    }
    out.SelectObject(old);
    return failure;
  }

  static bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  CWnd host;
  CContactTree tree;
  CImageList images;
  CContactStore store;
};

TEST_F(ContactTreeRepaintTest, AKeyRepaintsTheOldAndTheNewCaretRowOnly) {
  tree.SelectItem(tree.FindContact(103));
  Paint();
  const RECT was = RowOf(103);
  tree.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(tree.GetSelectedContactId(), 104);
  const RECT now = RowOf(104);
  const RECT expected{0, was.top, Client().right, now.bottom};
  EXPECT_TRUE(Same(Pending(), expected)) << "rows " << was.top << ".." << now.bottom;
  Paint();
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "");
}

TEST_F(ContactTreeRepaintTest, APresenceChangeInPlaceRepaintsItsRowOnly) {
  const RECT row = RowOf(105);
  store.UpdatePresence(105, PRESENCE_AWAY, 0, 0, 0, 0);
  tree.RefreshContactNode(store, 105);
  ASSERT_TRUE(Same(RowOf(105), row)) << "still in its place";
  const RECT expected{0, row.top, Client().right, row.bottom};
  EXPECT_TRUE(Same(Pending(), expected));
  Paint();
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "");
}

TEST_F(ContactTreeRepaintTest, AContactThatMovesRepaintsTheRowsBetweenItsPlaces) {
  const RECT from = RowOf(104);
  // Offline: it goes behind every online contact, out of sight.
  store.UpdatePresence(104, PRESENCE_OFFLINE, 0, 0, 0, 0);
  tree.RefreshContactNode(store, 104);
  const RECT pending = Pending();
  EXPECT_EQ(pending.top, from.top);
  EXPECT_EQ(pending.bottom, Client().bottom);
  Paint();
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "");
}

TEST_F(ContactTreeRepaintTest, AChangeOutOfSightRepaintsNothing) {
  store.UpdatePresence(290, PRESENCE_AWAY, 0, 0, 0, 0);
  tree.RefreshContactNode(store, 290);
  store.UpdatePresence(299, PRESENCE_OFFLINE, 0, 0, 0, 0);
  tree.RefreshContactNode(store, 299);
  EXPECT_TRUE(Same(Pending(), RECT{}));
}

TEST_F(ContactTreeRepaintTest, AScrollRepaintsEverything) {
  tree.SelectItem(tree.FindContact(100));
  Paint();
  const int rows = static_cast<int>(tree.GetVisibleCount());
  for (int i = 0; i < rows; ++i) {
    tree.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    Paint();
  }
  tree.SendMessage(WM_KEYDOWN, VK_DOWN, 0);  // past the bottom row: the tree scrolls
  EXPECT_TRUE(Same(Pending(), Client()));
  Paint();
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "");
}

// The tree keeps its own drawing between paints and moves the rows that
// stay on screen when it scrolls: whatever the way there, the screen is the
// tree composed from scratch.
TEST_F(ContactTreeRepaintTest, ScrollsBothWaysJumpsAndChangesWhileScrolledLeaveWhatAFreshCompositionShows) {
  tree.SelectItem(tree.FindContact(100));
  Paint();
  const int rows = static_cast<int>(tree.GetVisibleCount());
  auto keys = [&](UINT key, int n) {
    for (int i = 0; i < n; ++i) {
      tree.SendMessage(WM_KEYDOWN, key, 0);
      Paint();
    }
  };
  keys(VK_DOWN, rows + 5);  // five single-row scrolls down
  ASSERT_GT(tree.GetScrollPos(SB_VERT), 0);
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "after scrolling down";
  keys(VK_UP, rows + 2);  // and two up past the first row shown
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "after scrolling up";

  // A contact on screen goes offline (its row empties, the rows below it
  // move up) and one above the screen changes presence, while scrolled.
  const int shown = tree.GetSelectedContactId();
  store.UpdatePresence(shown + 1, PRESENCE_OFFLINE, 0, 0, 0, 0);
  tree.RefreshContactNode(store, shown + 1);
  store.UpdatePresence(100, PRESENCE_AWAY, 0, 0, 0, 0);
  tree.RefreshContactNode(store, 100);
  Paint();
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "after presence changes";

  // Jumps of more than a screen, and the horizontal scroll.
  keys(VK_END, 1);
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "at the end";
  keys(VK_UP, 3);
  keys(VK_HOME, 1);
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "back at the top";
  tree.SetScrollPos(SB_HORZ, 3, TRUE);
  Paint();
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "scrolled sideways";
}

}  // namespace

namespace {

// The row cut by the client area's bottom edge was drawn only down to that
// edge; a scroll that brings it up into full view shows all of it, not the
// undrawn rest as a black band.
TEST_F(ContactTreeRepaintTest, ARowCutAtTheBottomShowsWholeOnceAScrollBringsItUp) {
  CContactStore few;
  few.Insert(Header(1, u"Family"));
  few.Insert(Header(2, u"Friends"));
  few.Insert(Header(3, u"Work"));
  for (int i = 0; i < 11; ++i) {
    few.Insert(
        Contact(100 + i, 1 + i % 3, CString::FromUtf8(std::string(1, static_cast<char>('a' + i))), PRESENCE_ONLINE));
  }
  tree.RebuildContactTree(few, 2);
  tree.SelectItem(tree.GetChatRoomsItem());
  Paint();
  ASSERT_NE(Client().bottom % static_cast<int>(tree.GetItemHeight()), 0) << "the last row shows in part";
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "before";
  // A new group sorts last, below the screen, and is selected: the tree
  // scrolls to show it.
  tree.AddGroupSorted(u"Zeta", TREE_IMAGE_GROUP_EXPANDED, 9);
  tree.SelectItem(tree.FindGroup(9));
  Paint();
  ASSERT_GT(tree.GetScrollPos(SB_VERT), 0);
  EXPECT_EQ(ScreenMatchesAFreshComposition(), "") << "after the group came";
}

}  // namespace
