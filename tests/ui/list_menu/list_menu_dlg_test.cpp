// The list menu run as its openers run it: modally, driven by the keys, the
// soft keys, taps and its arrows, with the chosen action coming back in the
// opener's record. Placement, stacking, wrap-around, scrolling by rows over
// separators, server items, rotation and the busy state are checked on the
// live window; snapshots go under the build folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "session/session.h"
#include "shell/input_panel.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/list_menu.h"
#include "ui/list_menu_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Recorder;
using dialog_test::Script;

std::filesystem::path SnapshotDir() { return dialog_test::SnapshotFolder() / "list_menu"; }

class ListMenuDlgTest : public dialog_test::DialogFixture {
 protected:
  core::ScopedVirtualClock clock_;
  Recorder opener_;
};

// A result record the menu has not touched.
MenuItemData Untouched() {
  MenuItemData r;
  r.text = u"untouched";
  r.argument = u"untouched";
  return r;
}

CListMenuDlg* Menu() { return FindOne<CListMenuDlg>(); }

CString Number(int i) {
  CString n;
  n.Format(u"%d", i);
  return n;
}

CRect Rect(const RECT& r) { return CRect(r); }

RECT ItemRect(int index) {
  RECT r{-1, -1, -1, -1};
  if (CListMenuDlg* m = Menu()) m->Menu().GetItemRect(index, &r);
  return r;
}

// The chat menu of most cases: an item with an argument, a separator, an
// item without one and a grey item.
void AddChatItems(CListMenuDlg& menu) {
  menu.AddItem(u"Private Chat", u"alice");
  menu.AddSeparator();
  menu.AddItem(u"Leave Room");
  menu.AddItem(u"Unavailable", u"", MENU_ICON_NONE, 0);
}

void Tap(CListMenuDlg* menu, const RECT& r) {
  menu->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

TEST_F(ListMenuDlgTest, PlacedAsAPopupWithItemsStackedBelowTheTitle) {
  MenuItemData result = Untouched();
  CListMenuDlg menu(&opener_);
  menu.SetTitle(u"Menu");
  menu.SetResult(&result);
  menu.AddItem(u"Private Chat", u"alice");
  menu.AddSeparator();
  menu.AddItem(u"Leave Room");
  Script script;
  CRect window;
  CRect client;
  int itemHeight = 0;
  RECT first{}, separator{}, last{};
  int selection = -2;
  bool upShown = true, downShown = true;
  script.Then([&] {
    CListMenuDlg* m = Menu();
    ASSERT_NE(m, nullptr);
    m->GetWindowRect(&window);
    m->GetClientRect(&client);
    itemHeight = m->Menu().GetItemHeight();
    first = ItemRect(0);
    separator = ItemRect(1);
    last = ItemRect(2);
    selection = m->Menu().GetSelection();
    upShown = m->Menu().IsUpArrowShown();
    downShown = m->Menu().IsDownArrowShown();
    EXPECT_EQ(m->Menu().GetListTop(), 22);
    EXPECT_EQ(m->Menu().GetListBottom(), client.Height() - 5);
    EXPECT_EQ(m->Menu().GetUpArrow()->GetDlgCtrlID(), 100);
    EXPECT_EQ(m->Menu().GetDownArrow()->GetDlgCtrlID(), 101);
    EXPECT_NE(SHFindMenuBar(m->m_hWnd), nullptr);
    core::InjectKeyPress(VK_TBACK);
  });
  script.Start();
  EXPECT_EQ(menu.DoModal(), IDCANCEL);
  // 240 x 320 with a 24-pixel caption and a 26-pixel bar: H = 294.
  EXPECT_EQ(window, CRect(15, 47, 15 + 213, 47 + 223));
  ASSERT_GT(itemHeight, 0);
  EXPECT_EQ(Rect(first), CRect(5, 22, client.Width() - 10, 22 + itemHeight));
  EXPECT_EQ(Rect(separator), CRect(5, 22 + itemHeight, client.Width() - 10, 22 + itemHeight + 6));
  EXPECT_EQ(last.top, 22 + itemHeight + 6);
  EXPECT_EQ(selection, 0);
  EXPECT_FALSE(upShown);
  EXPECT_FALSE(downShown);
  // Back writes nothing.
  EXPECT_EQ(result.text, CString(u"untouched"));
  EXPECT_EQ(result.argument, CString(u"untouched"));
}

TEST_F(ListMenuDlgTest, KeysAndSoftKeysChooseAndTheActionTravelsBackToTheOpener) {
  struct Case {
    const char* name;
    std::vector<UINT> keys;
    INT_PTR want;
    const char16_t* text;
    const char16_t* argument;
  };
  const Case cases[] = {
      {"Enter on the first item", {VK_RETURN}, IDOK, u"Private Chat", u"alice"},
      {"Down skips the separator", {VK_DOWN, VK_RETURN}, IDOK, u"Leave Room", u""},
      {"Up on the first wraps to the last (grey)", {VK_UP, VK_RETURN}, IDCANCEL, u"untouched", u"untouched"},
      {"Up twice", {VK_UP, VK_UP, VK_RETURN}, IDOK, u"Leave Room", u""},
      {"Down on the last wraps to the first", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, IDOK, u"Private Chat", u"alice"},
      {"Up skips the separator", {VK_UP, VK_UP, VK_UP, VK_RETURN}, IDOK, u"Private Chat", u"alice"},
      {"Select soft key", {VK_DOWN, VK_TSOFT2}, IDOK, u"Leave Room", u""},
      {"Back soft key", {VK_DOWN, VK_TSOFT1}, IDCANCEL, u"untouched", u"untouched"},
      {"Back key", {VK_TBACK}, IDCANCEL, u"untouched", u"untouched"},
      {"Enter on a grey item does nothing", {VK_DOWN, VK_DOWN, VK_RETURN}, IDCANCEL, u"untouched", u"untouched"},
      {"Left and Right do nothing", {VK_RIGHT, VK_LEFT, VK_RETURN}, IDOK, u"Private Chat", u"alice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuItemData result = Untouched();
    CListMenuDlg menu(&opener_);
    menu.SetTitle(u"Menu");
    menu.SetResult(&result);
    AddChatItems(menu);
    Script script;
    for (UINT key : c.keys) script.Then([key] { core::InjectKeyPress(key); });
    // A case that leaves the menu open is closed here.
    script.Then([] {
      if (Menu()) core::InjectKeyPress(VK_TBACK);
    });
    script.Start();
    EXPECT_EQ(menu.DoModal(), c.want);
    EXPECT_EQ(result.text, CString(c.text));
    EXPECT_EQ(result.argument, CString(c.argument));
  }
}

TEST_F(ListMenuDlgTest, WithoutAResultRecordChoosingStillEndsTheMenu) {
  CListMenuDlg menu(&opener_);
  menu.AddItem(u"Only");
  Script script;
  script.Then([] { core::InjectKeyPress(VK_RETURN); });
  script.Start();
  EXPECT_EQ(menu.DoModal(), IDOK);
}

TEST_F(ListMenuDlgTest, MovingPastTheLastVisibleRowScrollsOneRowAndTheArrowsFollow) {
  MenuItemData result = Untouched();
  CListMenuDlg menu(&opener_);
  menu.SetTitle(u"Chat Rooms");
  menu.SetResult(&result);
  const int total = 30;
  for (int i = 0; i < total; ++i) {
    if (i == 12) {
      menu.AddSeparator();
      continue;
    }
    menu.AddItem(CString(u"Room ") + Number(i));
  }
  Script script;
  std::string failures;
  script.Then([&] {
    CListMenuDlg* m = Menu();
    ASSERT_NE(m, nullptr);
    ListMenu& lm = m->Menu();
    const int ih = lm.GetItemHeight();
    const int bottom = lm.GetListBottom();
    EXPECT_FALSE(lm.IsUpArrowShown());
    EXPECT_TRUE(lm.IsDownArrowShown());
    // Walk down; whenever the new selection would end below the list, the
    // list moves up by one row (one row + 6 over the separator).
    for (int step = 0; step < total - 1; ++step) {
      const int before = lm.GetSelection();
      const RECT first = ItemRect(0);
      m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
      const int s = lm.GetSelection();
      const bool crossed = lm.GetItemText(before + 1) == kMenuSeparator;
      EXPECT_EQ(s, before + (crossed ? 2 : 1));
      const int moved = ItemRect(0).top - first.top;
      const RECT unscrolled{0, ItemRect(s).top - moved, 0, ItemRect(s).bottom - moved};
      if (unscrolled.bottom > bottom) {
        EXPECT_EQ(moved, -(crossed ? ih + 6 : ih)) << "at " << s;
      } else {
        EXPECT_EQ(moved, 0) << "at " << s;
      }
      EXPECT_LE(ItemRect(s).bottom, bottom) << "at " << s;
      if (s == total - 1) break;
    }
    EXPECT_EQ(lm.GetSelection(), total - 1);
    EXPECT_TRUE(lm.IsUpArrowShown());
    EXPECT_FALSE(lm.IsDownArrowShown());
    m->UpdateWindow();
    std::filesystem::create_directories(SnapshotDir());
    EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "list_menu_scrolled_to_end.png"));
    // Down on the last: the first, stacked from the top.
    m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(lm.GetSelection(), 0);
    EXPECT_EQ(ItemRect(0).top, 22);
    EXPECT_FALSE(lm.IsUpArrowShown());
    EXPECT_TRUE(lm.IsDownArrowShown());
    // Up on the first: the last, with the list bottom-aligned.
    m->SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(lm.GetSelection(), total - 1);
    EXPECT_EQ(ItemRect(total - 1).bottom, bottom);
    EXPECT_TRUE(lm.IsUpArrowShown());
    EXPECT_FALSE(lm.IsDownArrowShown());
    // Up from the last visible rows scrolls back only when the new
    // selection's top is above the list.
    for (int i = 0; i < total; ++i) {
      m->SendMessage(WM_KEYDOWN, VK_UP, 1);
      const int s = lm.GetSelection();
      if (s > 0) {
        EXPECT_GE(ItemRect(s).top, 22) << "at " << s;
      }
      if (s == 0) break;
    }
    EXPECT_EQ(ItemRect(0).top, 22);
    // The arrows move the selection as Up and Down do.
    m->SendMessage(WM_FIELD_ACTIVATED, ListMenu::kDownArrowId, 0);
    EXPECT_EQ(lm.GetSelection(), 1);
    m->SendMessage(WM_FIELD_ACTIVATED, ListMenu::kUpArrowId, 0);
    EXPECT_EQ(lm.GetSelection(), 0);
    m->SendMessage(WM_FIELD_ACTIVATED, ListMenu::kUpArrowId, 0);
    EXPECT_EQ(lm.GetSelection(), total - 1);
    EXPECT_TRUE(lm.IsUpArrowShown());
    // Back at the top, the rows below the list are not drawn and cannot be
    // tapped.
    m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    ASSERT_EQ(ItemRect(0).top, 22);
    const POINT below{50, bottom + 2};
    const int hidden = lm.HitTest(below);
    ASSERT_GE(hidden, 0);
    EXPECT_FALSE(lm.IsItemShown(hidden));
    m->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(below.x, below.y));
    EXPECT_EQ(lm.GetSelection(), 0);
    EXPECT_TRUE(lm.IsItemShown(0));
    m->SendMessage(WM_KEYDOWN, VK_UP, 1);
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  EXPECT_EQ(menu.DoModal(), IDOK);
  EXPECT_EQ(result.text, CString(u"Room 29"));
}

// Wherever the list is scrolled to, no row shows in part under the title:
// between the list's top and its first whole row the menu stays white.
TEST_F(ListMenuDlgTest, ScrolledRowsNeverShowHalfUnderTheTitle) {
  CListMenuDlg menu(&opener_);
  menu.SetTitle(u"Chat Rooms");
  for (int i = 0; i < 30; ++i) menu.AddItem(CString(u"Room ") + Number(i));
  Script script;
  script.Then([&] {
    CListMenuDlg* m = Menu();
    ASSERT_NE(m, nullptr);
    ListMenu& lm = m->Menu();
    for (int step = 0; step < 60; ++step) {
      // Up from the first row bottom-aligns the list; then down through it.
      m->SendMessage(WM_KEYDOWN, step == 0 ? VK_UP : VK_DOWN, 1);
      m->UpdateWindow();
      int firstWhole = lm.GetListBottom();
      for (int i = 0; i < lm.GetCount(); ++i) {
        const RECT r = ItemRect(i);
        if (r.top >= lm.GetListTop() && r.top < firstWhole) firstWhole = r.top;
      }
      CRect client;
      m->GetClientRect(&client);
      int inked = 0;
      for (int y = lm.GetListTop(); y < firstWhole; ++y) {
        for (int x = 6; x < client.right - 14; ++x) {
          POINT p{x, y};
          m->ClientToScreen(&p);
          const COLORREF c = display::ScreenPixel(p.x, p.y);
          if (GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128) ++inked;
        }
      }
      EXPECT_EQ(inked, 0) << "selection " << lm.GetSelection();
    }
    m->PostMessage(WM_COMMAND, IDCANCEL, 0);
  });
  script.Start();
  menu.DoModal();
  EXPECT_TRUE(script.Done());
}

TEST_F(ListMenuDlgTest, TapsRunTheItemUnderThemButNotSeparatorsOrGreyItems) {
  struct Case {
    const char* name;
    int item;
    bool ends;
    const char16_t* text;
    int selectionAfter;
  };
  const Case cases[] = {
      {"an item", 2, true, u"Leave Room", 2},
      {"the separator", 1, false, u"untouched", 0},
      {"a grey item", 3, false, u"untouched", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuItemData result = Untouched();
    CListMenuDlg menu(&opener_);
    menu.SetResult(&result);
    AddChatItems(menu);
    Script script;
    int selection = -2;
    script.Then([&] { Tap(Menu(), ItemRect(c.item)); }).Then([&] {
      if (CListMenuDlg* m = Menu()) {
        selection = m->Menu().GetSelection();
        // Below the last item: nothing.
        m->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 190));
        EXPECT_EQ(m->Menu().GetSelection(), selection);
        core::InjectKeyPress(VK_TBACK);
      }
    });
    script.Start();
    EXPECT_EQ(menu.DoModal(), c.ends ? IDOK : IDCANCEL);
    EXPECT_EQ(result.text, CString(c.text));
    if (!c.ends) {
      EXPECT_EQ(selection, c.selectionAfter);
    }
  }
}

// A menu that adds server entries after its own items, as the chat menus do.
class ServerMenu : public CListMenuDlg {
 public:
  using CListMenuDlg::CListMenuDlg;
  std::vector<ServerMenuEntry> entries;
  int inserted = -1;

 protected:
  void BuildItems() override {
    CListMenuDlg::BuildItems();
    inserted = Menu().AddServerItems(6, entries);
  }
};

TEST_F(ListMenuDlgTest, ServerItemsGoBeforeTheirKeyAndOpenTheirPage) {
  MenuItemData result = Untouched();
  ServerMenu menu(&opener_);
  menu.SetResult(&result);
  menu.AddItem(u"A");
  menu.AddItem(u"B");
  menu.AddItem(u"C");
  menu.entries = {
      {6, 1, u"S1", u"http://pages/1"},           {7, 0, u"Other category", u"http://pages/x"},
      {6, 1, u"S2", u"http://pages/2"},  // counts S1: goes before it
      {6, 5, u"Past the end", u"http://pages/5"}, {6, -1, u"Negative", u"http://pages/n"},
  };
  std::vector<CString> opened;
  menu.SetPageOpener([&](CWnd* parent, const CString& address) {
    EXPECT_EQ(parent, Menu());
    opened.push_back(address);
  });
  Script script;
  std::vector<CString> texts;
  script.Then([&] {
    CListMenuDlg* m = Menu();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < m->Menu().GetCount(); ++i) texts.push_back(m->Menu().GetItemText(i));
    EXPECT_EQ(m->Menu().IsServerItem(1), 1);
    EXPECT_EQ(m->Menu().IsItemSelectable(1), 1);
    EXPECT_EQ(m->Menu().GetItemArgument(1), CString(u"http://pages/2"));
    EXPECT_EQ(m->Menu().IsServerItem(3), 0);
    // Re-stacked from the top after the insertions.
    EXPECT_EQ(ItemRect(1).top, ItemRect(0).bottom);
    EXPECT_EQ(ItemRect(4).top, ItemRect(3).bottom);
    // Look-ups of a number no item has.
    EXPECT_EQ(m->Menu().GetItemText(9), CString());
    EXPECT_EQ(m->Menu().IsItemSelectable(-1), 0);
    RECT r{1, 2, 3, 4};
    m->Menu().GetItemRect(9, &r);
    EXPECT_EQ(Rect(r), CRect(1, 2, 3, 4));
    core::InjectKeyPress(VK_DOWN);
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  EXPECT_EQ(menu.DoModal(), IDOK);
  EXPECT_EQ(menu.inserted, 2);
  EXPECT_EQ(texts, (std::vector<CString>{u"A", u"S2", u"S1", u"B", u"C"}));
  EXPECT_EQ(opened, std::vector<CString>{u"http://pages/2"});
  // A server item ends the menu without a result.
  EXPECT_EQ(result.text, CString(u"untouched"));
}

// Rotation replaces the menu at the next paint, sized for the new screen;
// the selection stays, and the list moves only as far as it must to keep
// the selected row drawn.
TEST_F(ListMenuDlgTest, RotationReplacesTheMenuAndKeepsSelectionAndScroll) {
  struct Case {
    const char* name;
    bool upToFirstDrawnRow;  // else the selected row is the list's last drawn
    const char* snapshot;
  };
  const Case cases[] = {
      {"the selected row falls below the shorter list", false, "list_menu_landscape.png"},
      {"the selected row is still drawn", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuItemData result = Untouched();
    CListMenuDlg menu(&opener_);
    menu.SetResult(&result);
    for (int i = 0; i < 20; ++i) menu.AddItem(CString(u"Item ") + Number(i));
    Script script;
    int selection = -1;
    script.Then([&] {
      CListMenuDlg* m = Menu();
      ASSERT_NE(m, nullptr);
      for (int i = 0; i < 15; ++i) m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
      // Up to the first drawn row: the list does not move.
      while (c.upToFirstDrawnRow && ItemRect(m->Menu().GetSelection() - 1).top >= m->Menu().GetListTop()) {
        m->SendMessage(WM_KEYDOWN, VK_UP, 1);
      }
      selection = m->Menu().GetSelection();
      const int top = ItemRect(0).top;
      ASSERT_LT(top, 22);  // scrolled
      core::RotateScreen();
      m->UpdateWindow();
      CRect window;
      m->GetWindowRect(&window);
      // 320 x 240: H = 214, x = 20, y = 24 + 17, width 284, height y + 117.
      EXPECT_EQ(window, CRect(20, 41, 20 + 284, 41 + 158));
      CRect client;
      m->GetClientRect(&client);
      EXPECT_EQ(m->Menu().GetClientWidth(), client.Width());
      EXPECT_EQ(m->Menu().GetListBottom(), client.Height() - 5);
      EXPECT_EQ(m->Menu().GetSelection(), selection);
      EXPECT_TRUE(m->Menu().IsItemShown(selection));
      if (c.upToFirstDrawnRow) {
        EXPECT_EQ(ItemRect(0).top, top);
      } else {
        // The list moved just far enough to draw the row at the bottom.
        EXPECT_EQ(ItemRect(selection).bottom, m->Menu().GetListBottom());
        EXPECT_LT(ItemRect(0).top, top);
      }
      EXPECT_TRUE(m->Menu().IsDownArrowShown());
      EXPECT_EQ(ItemRect(0).right, client.Width() - 10);
      RECT up{}, down{};
      GetClientArrowRects(client, &up, &down);
      CRect arrow;
      m->Menu().GetDownArrow()->GetWindowRect(&arrow);
      m->ScreenToClient(&arrow);
      EXPECT_EQ(arrow, CRect(down));
      if (c.snapshot) {
        std::filesystem::create_directories(SnapshotDir());
        EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / c.snapshot));
      }
      core::RotateScreen();
      m->UpdateWindow();
      m->GetWindowRect(&window);
      EXPECT_EQ(window, CRect(15, 47, 15 + 213, 47 + 223));
      EXPECT_TRUE(m->Menu().IsItemShown(selection));
      core::InjectKeyPress(VK_RETURN);
    });
    script.Start();
    EXPECT_EQ(menu.DoModal(), IDOK);
    EXPECT_EQ(result.text, CString(u"Item ") + Number(selection));
    if (!c.upToFirstDrawnRow) {
      EXPECT_EQ(selection, 15);
    }
  }
}

// The input panel is drawn over every window. A menu under it (opened while
// it is up, in either orientation, or turned under it) ends where the panel
// begins: whole rows only, the last drawn one above the panel, and its down
// arrow in view saying there is more. When the panel goes the menu grows
// back to its place with the selected row still drawn.
TEST_F(ListMenuDlgTest, UnderTheInputPanelTheMenuEndsAboveItWithWholeRowsAndItsArrow) {
  struct Case {
    const char* name;
    bool landscape;
    bool turnWhileOpen;
    CRect place;  // the menu's place without the panel
  };
  const Case cases[] = {
      {"portrait", false, false, CRect(15, 47, 15 + 213, 47 + 223)},
      {"landscape", true, false, CRect(20, 41, 20 + 284, 41 + 158)},
      {"turned to landscape under the panel", false, true, CRect(20, 41, 20 + 284, 41 + 158)},
  };
  const auto panelTop = [] {
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    return static_cast<int>(info.rcSipRect.top);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SIZE screen = core::GetScreenSize();
    if (c.landscape != (screen.cx > screen.cy)) core::RotateScreen();
    SipShowIM(SIPF_ON);
    MenuItemData result = Untouched();
    CListMenuDlg menu(&opener_);
    menu.SetTitle(u"Menu");
    menu.SetResult(&result);
    const int total = 14;
    for (int i = 0; i < total; ++i) menu.AddItem(CString(u"zintu Community ") + Number(i));
    // Every drawn row lies wholly in the list, which ends above the panel;
    // between the last drawn row and the frame nothing is inked (no half row).
    const auto expectWholeRowsAbovePanel = [&](CListMenuDlg* m) {
      ListMenu& lm = m->Menu();
      m->UpdateWindow();
      CRect window;
      m->GetWindowRect(&window);
      EXPECT_LE(window.bottom, panelTop()) << "the menu ends above the panel";
      EXPECT_EQ(window.top, c.place.top);
      CRect client;
      m->GetClientRect(&client);
      EXPECT_EQ(lm.GetListBottom(), client.Height() - 5);
      int lastDrawn = lm.GetListTop();
      for (int i = 0; i < lm.GetCount(); ++i) {
        if (!lm.IsItemShown(i)) continue;
        const RECT r = ItemRect(i);
        EXPECT_GE(r.top, lm.GetListTop()) << i;
        EXPECT_LE(r.bottom, lm.GetListBottom()) << i;
        lastDrawn = std::max<int>(lastDrawn, r.bottom);
      }
      int inked = 0;
      for (int y = lastDrawn; y < lm.GetListBottom(); ++y) {
        for (int x = 6; x < client.right - 14; ++x) {
          POINT p{x, y};
          m->ClientToScreen(&p);
          const COLORREF px = display::ScreenPixel(p.x, p.y);
          if (GetRValue(px) < 128 && GetGValue(px) < 128 && GetBValue(px) < 128) ++inked;
        }
      }
      EXPECT_EQ(inked, 0) << "a row cut in half below the last whole one";
      const RECT selected = ItemRect(lm.GetSelection());
      EXPECT_TRUE(lm.IsItemShown(lm.GetSelection()));
      POINT selectedBottom{0, selected.bottom};
      m->ClientToScreen(&selectedBottom);
      EXPECT_LE(selectedBottom.y, panelTop());
    };
    Script script;
    script.Then([&] {
      CListMenuDlg* m = Menu();
      ASSERT_NE(m, nullptr);
      if (c.turnWhileOpen) {
        m->UpdateWindow();
        core::RotateScreen();
      }
      expectWholeRowsAbovePanel(m);
      ListMenu& lm = m->Menu();
      EXPECT_TRUE(lm.IsDownArrowShown()) << "the arrow says there is more";
      CRect arrow;
      lm.GetDownArrow()->GetWindowRect(&arrow);
      EXPECT_LE(arrow.bottom, panelTop()) << "the down arrow is in view";
      // Down through the list: the selected row is always drawn whole
      // above the panel.
      for (int i = 0; i < total - 1; ++i) {
        m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
        expectWholeRowsAbovePanel(m);
      }
      EXPECT_EQ(lm.GetSelection(), total - 1);
      EXPECT_FALSE(lm.IsDownArrowShown());
      EXPECT_TRUE(lm.IsUpArrowShown());
      if (!c.landscape && !c.turnWhileOpen) {
        std::filesystem::create_directories(SnapshotDir());
        EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "list_menu_under_panel.png"));
      }
      // Up a few rows, then the panel goes (the panel button hides it over
      // any bar).
      for (int i = 0; i < 4; ++i) m->SendMessage(WM_KEYDOWN, VK_UP, 1);
      SipShowIM(SIPF_OFF);
    });
    int selection = -1;
    script.Then([&] {
      CListMenuDlg* m = Menu();
      ASSERT_NE(m, nullptr);
      m->UpdateWindow();
      CRect window;
      m->GetWindowRect(&window);
      EXPECT_EQ(window, c.place) << "grown back to its place";
      CRect client;
      m->GetClientRect(&client);
      EXPECT_EQ(m->Menu().GetListBottom(), client.Height() - 5);
      selection = m->Menu().GetSelection();
      EXPECT_EQ(selection, total - 5);
      EXPECT_TRUE(m->Menu().IsItemShown(selection));
      CRect arrow;
      m->Menu().GetDownArrow()->GetWindowRect(&arrow);
      m->ScreenToClient(&arrow);
      RECT up{}, down{};
      GetClientArrowRects(client, &up, &down);
      EXPECT_EQ(arrow, CRect(down));
      core::InjectKeyPress(VK_RETURN);
    });
    script.Start();
    EXPECT_EQ(menu.DoModal(), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(result.text, CString(u"zintu Community ") + Number(selection));
  }
}

TEST_F(ListMenuDlgTest, WhileARequestRunsKeysAndTapsWaitAndBackStillCloses) {
  MenuItemData result = Untouched();
  CListMenuDlg menu(&opener_);
  menu.SetResult(&result);
  menu.AddItem(u"Join Room");
  menu.AddItem(u"Search");
  Script script;
  script.Then([&] {
    CListMenuDlg* m = Menu();
    ASSERT_NE(m, nullptr);
    m->Menu().OpenProgress(u"Search", u"Searching...");
    EXPECT_EQ(m->Menu().IsBusy(), 1);
    ASSERT_NE(m->Menu().GetProgress(), nullptr);
    EXPECT_TRUE(m->Menu().GetProgress()->IsWindowVisible());
    m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    m->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    Tap(m, ItemRect(1));
    EXPECT_EQ(m->Menu().GetSelection(), 0);
    // The progress window was given up (Back or its time-out).
    m->SendMessage(WM_PROGRESS_CANCELLED, 0, 0);
    EXPECT_EQ(m->Menu().IsBusy(), 0);
    m->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(m->Menu().GetSelection(), 1);
    // A second request, then the menu is closed from outside (a lost
    // session): IDCANCEL ends it and takes the progress window with it.
    m->Menu().OpenProgress(u"Search", u"Searching...");
    m->PostMessage(WM_COMMAND, IDCANCEL, 0);
  });
  script.Start();
  EXPECT_EQ(menu.DoModal(), IDCANCEL);
  EXPECT_EQ(menu.Menu().IsBusy(), 0);
  EXPECT_EQ(result.text, CString(u"untouched"));
  EXPECT_EQ(FindOne<CProgressDlg>(), nullptr);
}

TEST_F(ListMenuDlgTest, TheSharedKeyFilterTakesOnlyEnterBackAndTheDirectionKeys) {
  struct Case {
    UINT message;
    WPARAM wParam;
    bool taken;
  };
  const Case cases[] = {
      {WM_KEYDOWN, VK_RETURN, true}, {WM_KEYDOWN, VK_ESCAPE, true},  {WM_KEYDOWN, VK_LEFT, true},
      {WM_KEYDOWN, VK_UP, true},     {WM_KEYDOWN, VK_RIGHT, true},   {WM_KEYDOWN, VK_DOWN, true},
      {WM_KEYDOWN, 'A', false},      {WM_KEYUP, VK_DOWN, false},     {WM_CHAR, VK_RETURN, false},
      {WM_TIMER, VK_UP, false},      {WM_COMMAND, VK_RETURN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message * 1000 + c.wParam);
    const MSG msg{nullptr, c.message, c.wParam, 0, 0, {}};
    EXPECT_EQ(IsFormKey(msg), c.taken);
  }
}

TEST_F(ListMenuDlgTest, SnapshotOfIconsArgumentsSeparatorAndGreyItems) {
  CListMenuDlg menu(&opener_);
  menu.SetTitle(u"Chat Rooms");
  menu.AddItem(u"Lobby", u"(12/50)", MENU_ICON_ROOM, 1, 1);
  menu.AddItem(u"alice", u"", MENU_ICON_ONLINE);
  menu.AddItem(u"bob", u"", MENU_ICON_AWAY);
  menu.AddItem(u"carol", u"", MENU_ICON_BUSY);
  menu.AddItem(u"dave", u"", MENU_ICON_OFFLINE);
  menu.AddSeparator();
  menu.AddItem(u"Online", u"", MENU_ICON_CHECKED);
  menu.AddItem(u"Away", u"", MENU_ICON_BLANK);
  menu.AddItem(u"A choice whose text is far too long for the menu's width", u"");
  menu.AddItem(u"Cannot be chosen", u"", MENU_ICON_NONE, 0);
  Script script;
  script.Then([&] {
    CListMenuDlg* m = Menu();
    ASSERT_NE(m, nullptr);
    m->UpdateWindow();
    // White inside, a black frame and the grey shadow at the right.
    CRect window;
    m->GetWindowRect(&window);
    EXPECT_EQ(display::ScreenPixel(window.left, window.top + 100), RGB(0, 0, 0));
    EXPECT_EQ(display::ScreenPixel(window.right - 2, window.top + 100), RGB(153, 153, 153));
    EXPECT_EQ(display::ScreenPixel(window.left + 3, window.bottom - 30), RGB(255, 255, 255));
    std::filesystem::create_directories(SnapshotDir());
    EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "list_menu_icons.png"));
    core::InjectKeyPress(VK_TBACK);
  });
  script.Start();
  EXPECT_EQ(menu.DoModal(), IDCANCEL);
}

}  // namespace
