// The tree control and the image list, headless: items are inserted,
// navigated, expanded by the program and by the user, scrolled and painted
// into memory device contexts whose pixels are read back.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cdc.h"
#include "afx/cimage_list.h"
#include "afx/ctree_ctrl.h"
#include "core/platform_reset.h"
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

constexpr int kTreeId = 1005;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Doubles as the transparent colour handed to the image list, so a pixel of it that shows up in a
// painted row means the mask was not applied.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Hosts the tree and records its notifications; can veto an expansion or
// take a double-click.
class Host : public CWnd {
 public:
  Host() { CWnd::CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0); }
  ~Host() override {
    // The handle is empty once the window is gone, so a host whose window was destroyed earlier is
    // not destroyed twice.
    if (m_hWnd) DestroyWindow();
  }
  std::vector<std::string> log;
  bool vetoExpand = false;
  bool takeDblClk = false;

 protected:
  // Returning TRUE marks the notification as handled, and the tree's decision hangs on *result:
  // nonzero vetoes an expansion or claims a double-click. Other codes get FALSE with a zero result
  // and leave no trace in the log, so tests can compare the whole log without counting caret
  // changes.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    // The header comes first in NMTREEVIEW, so the code can be read through this type for plain
    // notifications too. The action field is read only in the two expansion cases, which carry it.
    auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
    *result = 0;
    switch (nm->hdr.code) {
      case TVN_ITEMEXPANDING:
        log.push_back(std::string("expanding ") + (nm->action == TVE_EXPAND ? "+" : "-"));
        *result = vetoExpand ? 1 : 0;
        return TRUE;
      case TVN_ITEMEXPANDED:
        log.push_back(std::string("expanded ") + (nm->action == TVE_EXPAND ? "+" : "-"));
        return TRUE;
      case NM_DBLCLK:
        log.push_back("dblclk");
        *result = takeDblClk ? 1 : 0;
        return TRUE;
      default:
        return FALSE;
    }
  }
};

class TreeCtrlTest : public ::testing::Test {
 protected:
  // The order matters: the reset clears what an earlier test left, and the host window must exist
  // before the tree can be created as its child. The 120 x 100 client size is repeated as plain
  // numbers in the scrolling and painting tests, so a change here has to be made there as well.
  void SetUp() override {
    core::ResetPlatformForTests();
    res::RegisterAppResources();
    host = std::make_unique<Host>();
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS, CRect(0, 0, 120, 100), host.get(),
                            kTreeId));
  }
  // The child goes before its parent, and both windows before the platform state they live in is
  // reset.
  void TearDown() override {
    tree.DestroyWindow();
    host.reset();
    core::ResetPlatformForTests();
  }

  // Lists the direct children only, in sibling order; TVI_ROOT gives the top-level items, and an
  // item without children gives an empty list.
  std::vector<std::string> Texts(HTREEITEM parent) const {
    std::vector<std::string> out;
    for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i)) {
      out.push_back(tree.GetItemText(i).ToUtf8());
    }
    return out;
  }
  // Follows the order of rows as shown, so children of a collapsed item are left out. An empty
  // tree has no root item and gives an empty list.
  std::vector<std::string> VisibleRows() const {
    std::vector<std::string> out;
    HTREEITEM first = tree.GetRootItem();
    for (HTREEITEM i = first; i; i = tree.GetNextVisibleItem(i)) out.push_back(tree.GetItemText(i).ToUtf8());
    return out;
  }

  std::unique_ptr<Host> host;
  CTreeCtrl tree;
};

TEST_F(TreeCtrlTest, InsertPositionsAndTheSortComparison) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char16_t*, HTREEITEM>> inserts;
    std::vector<std::string> expected;
  };
  // A sorted insert goes before the first sibling that compares greater. Equal names therefore
  // keep their order of arrival, and in the last case the siblings are z, a when m arrives: z is
  // already greater, so m lands in front of it and the result is m, z, a.
  const std::vector<Case> cases = {
      {"sorted, case folded",
       {{u"carol", TVI_SORT}, {u"Alice", TVI_SORT}, {u"bob", TVI_SORT}},
       {"Alice", "bob", "carol"}},
      {"equal names go after", {{u"bob", TVI_SORT}, {u"Bob", TVI_SORT}, {u"BOB", TVI_SORT}}, {"bob", "Bob", "BOB"}},
      {"first and last", {{u"m", TVI_LAST}, {u"a", TVI_FIRST}, {u"z", TVI_LAST}}, {"a", "m", "z"}},
      {"sorted among unsorted items stops at the first greater",
       {{u"z", TVI_LAST}, {u"a", TVI_LAST}, {u"m", TVI_SORT}},
       {"m", "z", "a"}},
  };
  for (const auto& c : cases) {
    tree.DeleteAllItems();
    for (const auto& [text, where] : c.inserts) ASSERT_NE(nullptr, tree.InsertItem(text, TVI_ROOT, where)) << c.name;
    EXPECT_EQ(c.expected, Texts(TVI_ROOT)) << c.name;
  }

  // After an explicit sibling; a sibling of another parent or a stale
  // parent is refused.
  tree.DeleteAllItems();
  HTREEITEM a = tree.InsertItem(u"a");
  HTREEITEM c = tree.InsertItem(u"c");
  // The third argument may be a sibling's handle instead of a TVI_ constant; b then goes straight
  // after a, ahead of c.
  EXPECT_NE(nullptr, tree.InsertItem(u"b", TVI_ROOT, a));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Texts(TVI_ROOT));
  HTREEITEM child = tree.InsertItem(u"child", a);
  // The child belongs to a, so it cannot mark a position under c; the insert fails instead of
  // falling back to another place.
  EXPECT_EQ(nullptr, tree.InsertItem(u"x", c, child));
  tree.DeleteItem(c);
  // From here c is a stale handle. Inserting under it gives null, its text reads as empty and its
  // data as -1, so callers holding an old handle get an answer they can test.
  EXPECT_EQ(nullptr, tree.InsertItem(u"x", c));
  EXPECT_EQ(u"", tree.GetItemText(c));
  EXPECT_EQ(static_cast<DWORD_PTR>(-1), tree.GetItemData(c));

  // A comparison of the caller's own: by length.
  tree.DeleteAllItems();
  // Only the sign counts: a negative result puts x before y. With lengths 3, 1 and 2 arriving in
  // that order, the list ends up as 1, 2, 3.
  tree.SetSortCompare([](const CString& x, const CString& y) { return x.GetLength() - y.GetLength(); });
  for (const char16_t* t : {u"ccc", u"a", u"bb"}) tree.InsertItem(t, TVI_ROOT, TVI_SORT);
  EXPECT_EQ((std::vector<std::string>{"a", "bb", "ccc"}), Texts(TVI_ROOT));
}

TEST_F(TreeCtrlTest, DeletingTheCaretOrItsGroupLeavesNoCaretAndHandlesAreNeverReused) {
  HTREEITEM group = tree.InsertItem(u"group");
  HTREEITEM bob = tree.InsertItem(u"bob", group);
  HTREEITEM other = tree.InsertItem(u"other");
  tree.SelectItem(bob);
  EXPECT_EQ(bob, tree.GetSelectedItem());
  EXPECT_TRUE(tree.GetItemState(group, TVIS_EXPANDED)) << "selecting a hidden item opens its parents";

  // Deleting the group takes its whole subtree, the caret on bob included. The caret is cleared,
  // not moved to the remaining item.
  EXPECT_TRUE(tree.DeleteItem(group));
  EXPECT_EQ(nullptr, tree.GetSelectedItem());
  EXPECT_EQ(other, tree.GetRootItem());
  EXPECT_FALSE(tree.DeleteItem(bob)) << "already gone with its parent";
  HTREEITEM fresh = tree.InsertItem(u"fresh");
  EXPECT_NE(bob, fresh);
  EXPECT_NE(group, fresh);
  // The two are other and fresh; group and bob no longer count.
  EXPECT_EQ(2u, tree.GetCount());

  // The last child gone: the parent no longer counts as expanded.
  HTREEITEM g2 = tree.InsertItem(u"g2");
  HTREEITEM only = tree.InsertItem(u"only", g2);
  tree.Expand(g2, TVE_EXPAND);
  tree.DeleteItem(only);
  EXPECT_FALSE(tree.GetItemState(g2, TVIS_EXPANDED));
}

// Removed items' places are taken by new ones (a long session rebuilds and
// moves rows all the time), yet no handle of a removed item ever finds an
// item again, and the order and links of what is left stay whole.
TEST_F(TreeCtrlTest, OldHandlesFindNothingOnceTheirPlacesAreTakenAgain) {
  // Across all rounds, seen collects every row handle ever handed out and gone every handle whose
  // item was removed, group handles included.
  std::set<HTREEITEM> seen, gone;
  std::vector<HTREEITEM> rows;
  for (int round = 0; round < 3; ++round) {
    HTREEITEM group = tree.InsertItem(u"group");
    rows.clear();
    for (int i = 0; i < 20; ++i) rows.push_back(tree.InsertItem(u"row", group));
    // insert().second is false when the set already holds the handle, which catches a repeat
    // within this round or from an earlier one.
    for (HTREEITEM h : rows) EXPECT_TRUE(seen.insert(h).second) << "a handle was given twice";
    // Every other row goes and comes back as a new item at the end.
    for (std::size_t i = 0; i < rows.size(); i += 2) {
      // The ten even indexes are replaced. Each new item joins the end of the group but keeps the
      // old index in the vector, so rows no longer matches the sibling order.
      ASSERT_TRUE(tree.DeleteItem(rows[i]));
      gone.insert(rows[i]);
      rows[i] = tree.InsertItem(u"again", group);
      EXPECT_TRUE(seen.insert(rows[i]).second) << "a removed item's handle came back";
    }
    // Twenty rows and their group.
    EXPECT_EQ(21u, tree.GetCount());
    int children = 0;
    // Counting by sibling links checks the chain itself: a link lost around a removed row would
    // end the walk before 20.
    for (HTREEITEM c = tree.GetChildItem(group); c; c = tree.GetNextSiblingItem(c)) ++children;
    EXPECT_EQ(20, children);
    // The last index, 19, is odd, so this is an original row whose parent link had to survive the
    // removals around it.
    EXPECT_EQ(group, tree.GetParentItem(rows.back()));
    // Deleting TVI_ROOT empties the whole tree, so the next round starts with places to take
    // again.
    ASSERT_TRUE(tree.DeleteItem(TVI_ROOT));
    gone.insert(group);
    gone.insert(rows.begin(), rows.end());
    EXPECT_EQ(0u, tree.GetCount());
    // The set keeps growing: a round adds the group, 20 original rows and 10 replacements, so the
    // third round checks 93 handles, the oldest from two rounds back.
    for (HTREEITEM h : gone) {
      EXPECT_FALSE(tree.IsItem(h));
      EXPECT_FALSE(tree.DeleteItem(h));
    }
  }
}

TEST_F(TreeCtrlTest, ProgramExpandsQuietlyUserTogglesNotify) {
  HTREEITEM empty = tree.InsertItem(u"empty");
  HTREEITEM group = tree.InsertItem(u"group");
  tree.InsertItem(u"alice", group);
  tree.InsertItem(u"bob", group);

  tree.Expand(empty, TVE_EXPAND);
  EXPECT_FALSE(tree.GetItemState(empty, TVIS_EXPANDED)) << "nothing to show";
  tree.Expand(group, TVE_EXPAND);
  EXPECT_TRUE(tree.GetItemState(group, TVIS_EXPANDED));
  EXPECT_EQ((std::vector<std::string>{"empty", "group", "alice", "bob"}), VisibleRows());
  EXPECT_TRUE(host->log.empty()) << "programmatic expansion sends nothing";

  // A double-click on the group's label: double-click, then the toggle.
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(group, &label, TRUE));
  // The point is packed in client coordinates, x in the low word and y in the high word, as a real
  // mouse message carries it.
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(label.CenterPoint().x, label.CenterPoint().y));
  EXPECT_EQ((std::vector<std::string>{"dblclk", "expanding -", "expanded -"}), host->log);
  // The double-click also moved the caret here, and the key presses below rely on it.
  EXPECT_EQ(group, tree.GetSelectedItem());
  EXPECT_EQ((std::vector<std::string>{"empty", "group"}), VisibleRows());

  // Vetoed: nothing changes, no "expanded".
  host->log.clear();
  host->vetoExpand = true;
  // The group is collapsed and holds the caret, so Right asks the host first. The veto stops the
  // change before the flag is set and before the second notification.
  tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ((std::vector<std::string>{"expanding +"}), host->log);
  EXPECT_FALSE(tree.GetItemState(group, TVIS_EXPANDED));
  host->vetoExpand = false;

  // Right expands, Right again goes to the first child, Left to the
  // parent, Left again collapses.
  host->log.clear();
  tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(tree.GetItemState(group, TVIS_EXPANDED));
  tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(u"alice", tree.GetItemText(tree.GetSelectedItem()));
  tree.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(group, tree.GetSelectedItem());
  tree.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_FALSE(tree.GetItemState(group, TVIS_EXPANDED));
  // Four key presses leave only two pairs: the steps to the first child and back to the parent
  // toggle nothing.
  EXPECT_EQ((std::vector<std::string>{"expanding +", "expanded +", "expanding -", "expanded -"}), host->log);

  // A double-click the parent takes does not toggle; one on a leaf only
  // tells the parent.
  host->log.clear();
  host->takeDblClk = true;
  // The label rectangle measured earlier still fits, as only rows below the group have come and
  // gone since.
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(label.CenterPoint().x, label.CenterPoint().y));
  EXPECT_EQ((std::vector<std::string>{"dblclk"}), host->log);
  host->takeDblClk = false;
  host->log.clear();
  CRect emptyRow;
  // FALSE asks for the whole row instead of the label.
  ASSERT_TRUE(tree.GetItemRect(empty, &emptyRow, FALSE));
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, emptyRow.CenterPoint().y));
  EXPECT_EQ((std::vector<std::string>{"dblclk"}), host->log);
  EXPECT_EQ(empty, tree.GetSelectedItem());
}

TEST_F(TreeCtrlTest, UpAndDownWalkVisibleRowsAndScrollTheCaretIntoView) {
  // Whole rows only: with a height of 16, for example, 100 / 16 gives 6 and the partial seventh
  // row is not counted.
  const int rowsOnScreen = 100 / tree.GetItemHeight();
  HTREEITEM group = tree.InsertItem(u"group");
  // The parent is created inside the call and never expanded, so its child exists without having a
  // row.
  HTREEITEM hidden = tree.InsertItem(u"hidden", tree.InsertItem(u"closed"));
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 20; ++i) items.push_back(tree.InsertItem(CString::FromUtf8("c" + std::to_string(i)), group));
  tree.Expand(group, TVE_EXPAND);
  // Without more children than fit on screen, nothing would scroll and the checks below would
  // prove little.
  ASSERT_GT(20, rowsOnScreen);

  tree.SetFocus();
  EXPECT_EQ(group, tree.GetSelectedItem()) << "the focus with no caret selects the first item";
  // The visible rows are the group, its 20 children and the closed item, 22 in all. From index 0,
  // 21 presses reach index 21, the last one.
  for (int i = 0; i < 21; ++i) tree.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(u"closed", tree.GetItemText(tree.GetSelectedItem())) << "the hidden child is skipped";
  EXPECT_NE(hidden, tree.GetSelectedItem());
  CRect row;
  ASSERT_TRUE(tree.GetItemRect(tree.GetSelectedItem(), &row, FALSE));
  EXPECT_GE(row.top, 0);
  EXPECT_LE(row.bottom, 100) << "the caret stays in view";
  CRect first;
  ASSERT_TRUE(tree.GetItemRect(group, &first, FALSE));
  // Scrolling goes just far enough to show the last row, so 22 - rowsOnScreen rows lie above the
  // client. With a height of 16 that is 22 - 6 = 16 rows, a top of -256.
  EXPECT_EQ(-(22 - rowsOnScreen) * tree.GetItemHeight(), first.top) << "the first row's top is above the client";
  tree.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(u"closed", tree.GetItemText(tree.GetSelectedItem())) << "the last row stays";

  tree.SendMessage(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(group, tree.GetSelectedItem());
  ASSERT_TRUE(tree.GetItemRect(group, &first, FALSE));
  EXPECT_EQ(0, first.top);
}

TEST_F(TreeCtrlTest, HorizontalRangeIsInPixelsAndScrollingShiftsThePaintedRows) {
  tree.InsertItem(u"short");
  int min = -1, max = -1;
  tree.GetScrollRange(SB_HORZ, &min, &max);
  EXPECT_EQ(0, min);
  EXPECT_EQ(0, max) << "no overflow";
  HTREEITEM wide = tree.InsertItem(u"a rather long name that overflows the client");
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(wide, &label, TRUE));
  tree.GetScrollRange(SB_HORZ, &min, &max);
  // The range is the part of the widest label beyond the 120-pixel client: a right edge at 300
  // would give 180.
  EXPECT_EQ(label.right - 120, max);
  // The call returns the previous position, hence 0, while the new one is cut down to the maximum.
  EXPECT_EQ(0, tree.SetScrollPos(SB_HORZ, 5000));
  EXPECT_EQ(max, tree.GetScrollPos(SB_HORZ)) << "clamped to the range";

  // The painted label moves left by the scroll position.
  auto inkLeft = [&]() {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(120, 100, 1, 32, nullptr);
    CBitmap* old = mem.SelectObject(&bmp);
    // The device context travels in wParam, so the tree paints into the bitmap and not onto a
    // screen.
    tree.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(mem.GetSafeHdc()), 0);
    // A start value beyond the bitmap's width: a result of 1000 means the row was left blank.
    int left = 1000;
    // Only the first row is searched, so the wide item below cannot affect the result.
    for (int y = 0; y < tree.GetItemHeight(); ++y) {
      for (int x = 0; x < 120; ++x) {
        if (mem.GetPixel(x, y) != kWhite) left = std::min(left, x);
      }
    }
    // The bitmap is destroyed before the device context, being declared after it, so it must be
    // deselected first.
    mem.SelectObject(old);
    return left;
  };
  tree.SetScrollPos(SB_HORZ, 0);
  const int atZero = inkLeft();
  tree.SetScrollPos(SB_HORZ, 10);
  EXPECT_EQ(atZero - 10, inkLeft());
}

TEST_F(TreeCtrlTest, PaintsIconsThroughTheMaskAndTheCaretInHighlight) {
  // A strip of two 12 x 12 icons: red with a magenta corner, then blue.
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap strip;
  strip.CreateBitmap(24, 12, 1, 32, nullptr);
  CBitmap* old = mem.SelectObject(&strip);
  mem.FillSolidRect(0, 0, 12, 12, RGB(255, 0, 0));
  mem.FillSolidRect(0, 0, 3, 3, kMagenta);
  mem.FillSolidRect(12, 0, 12, 12, RGB(0, 0, 255));
  // A bitmap has to leave the device context before others use its handle; the image list reads it
  // next.
  mem.SelectObject(old);
  CImageList images;
  ASSERT_TRUE(images.Create(static_cast<HBITMAP>(strip), 12, kMagenta));
  EXPECT_EQ(2, images.GetImageCount());
  tree.SetImageList(&images, TVSIL_NORMAL);

  // The two numbers are the normal and the selected image, so red is expected on a and blue on the
  // caret b.
  HTREEITEM a = tree.InsertItem(u"a", 0, 1);
  HTREEITEM b = tree.InsertItem(u"b", 0, 1);
  tree.SelectItem(b);

  CBitmap canvas;
  canvas.CreateBitmap(120, 100, 1, 32, nullptr);
  old = mem.SelectObject(&canvas);
  tree.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(mem.GetSafeHdc()), 0);
  CRect rowA, rowB, labelB;
  tree.GetItemRect(a, &rowA, FALSE);
  tree.GetItemRect(b, &rowB, FALSE);
  tree.GetItemRect(b, &labelB, TRUE);
  const int iconX = CTreeCtrl::kLeftMargin;
  // The icon is centred in its row: a 16-pixel row leaves (16 - 12) / 2 = 2 pixels above it.
  const int iconYA = rowA.top + (rowA.Height() - 12) / 2;
  const int iconYB = rowB.top + (rowB.Height() - 12) / 2;
  // Offset 1 falls inside the 3 x 3 magenta corner, offset 6 in the solid body of the icon.
  EXPECT_EQ(kWhite, mem.GetPixel(iconX + 1, iconYA + 1)) << "magenta is transparent";
  EXPECT_EQ(RGB(255, 0, 0), mem.GetPixel(iconX + 6, iconYA + 6)) << "image";
  EXPECT_EQ(RGB(0, 0, 255), mem.GetPixel(iconX + 6, iconYB + 6)) << "the caret shows its selected image";
  // The right edge is exclusive, so right - 1 is the label's last column.
  EXPECT_EQ(CTreeCtrl::kHighlight, mem.GetPixel(labelB.right - 1, labelB.top + 1)) << "caret label highlighted";
  EXPECT_EQ(kWhite, mem.GetPixel(119, rowA.top + 1)) << "white ground";
  mem.SelectObject(old);
}

// There is no fixture here, so the test resets the platform itself at both ends and registers the
// resources that the strip is loaded from.
TEST(ImageListTest, CutsTheIconStripResourceAndRefusesBadInput) {
  core::ResetPlatformForTests();
  res::RegisterAppResources();
  CImageList list;
  ASSERT_TRUE(list.Create(IDB_ICON_STRIP, 12, 25, RGB(255, 0, 255)));
  EXPECT_EQ(25, list.GetImageCount());
  int cx = 0, cy = 0;
  EXPECT_TRUE(list.GetIconSize(&cx, &cy));
  EXPECT_EQ(12, cx);
  EXPECT_EQ(12, cy);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  // Valid indexes run from 0 to 24, so 25 is the first one past the end.
  EXPECT_FALSE(list.Draw(&mem, 25, POINT{0, 0}, ILD_TRANSPARENT));
  EXPECT_FALSE(list.Draw(&mem, -1, POINT{0, 0}, ILD_TRANSPARENT));
  EXPECT_FALSE(list.Draw(nullptr, 0, POINT{0, 0}, ILD_TRANSPARENT));

  CImageList missing;
  // No bitmap is registered under this id; the failed call leaves the list empty and usable for
  // the next attempt.
  EXPECT_FALSE(missing.Create(65000u, 12, 25, RGB(255, 0, 255)));
  EXPECT_EQ(0, missing.GetImageCount());
  CBitmap narrow;
  narrow.CreateBitmap(8, 12, 1, 32, nullptr);
  // At 8 pixels the bitmap is narrower than a single 12-pixel icon, so there is nothing to cut.
  EXPECT_FALSE(missing.Create(static_cast<HBITMAP>(narrow), 12, RGB(255, 0, 255)));
  core::ResetPlatformForTests();
}

}  // namespace
