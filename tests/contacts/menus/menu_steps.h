#pragma once

// What the menu tests share: the menus in front, moving a menu's selection to an item with
// Down presses and running it, and the tree's nodes of the demo account.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "afx/cstring.h"
#include "contacts/contact_tree.h"
#include "contacts/contacts_dlg.h"
#include "contacts/main_menu_dlg.h"
#include "contacts/popup_menu_dlg.h"
#include "core/clock.h"
#include "support/contact_list_probe.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "ui/list_menu_dlg.h"

namespace menus_test {

using test_support::Expect;
using test_support::Press;
using test_support::Step;

// Demo account: groups Friends 10, Work 20, Family 30; contacts Alice 101
// (own network, online), Farid 106 (own network, offline), Grandma 107 (a
// mobile number only), Esther 105 (AIM, online).
inline constexpr int kFriends = 10;
inline constexpr int kWork = 20;
inline constexpr int kFamily = 30;
inline constexpr int kAlice = 101;
inline constexpr int kEsther = 105;
inline constexpr int kFarid = 106;
inline constexpr int kGrandma = 107;

inline CContactsDlg* List() { return test_support::OnStack<CContactsDlg>(); }
inline CContactTree& Tree() { return List()->GetTree(); }
inline CMainMenuDlg* MainMenu() { return test_support::Top<CMainMenuDlg>(); }
inline CPopupMenuDlg* Popup() { return test_support::Top<CPopupMenuDlg>(); }

// The first item with that text, or -1.
inline int IndexOf(const ListMenu& menu, const CString& text) {
  for (int i = 0; i < menu.GetCount(); ++i) {
    if (menu.GetItemText(i) == text) return i;
  }
  return -1;
}

// Every item's text, in order.
inline std::vector<CString> Texts(const ListMenu& menu) {
  std::vector<CString> out;
  for (int i = 0; i < menu.GetCount(); ++i) out.push_back(menu.GetItemText(i));
  return out;
}

// Down (or Up) presses from the selection to the item (separators are
// skipped by the menu), then Enter.
inline void RunItem(CListMenuDlg* menu, const CString& text) {
  const ListMenu& m = menu->Menu();
  const int target = IndexOf(m, text);
  ASSERT_GE(target, 0) << text.ToUtf8();
  const int from = m.GetSelection();
  int presses = 0;
  for (int i = std::min(from, target) + 1; i <= std::max(from, target); ++i) {
    if (m.GetItemText(i) != kMenuSeparator) ++presses;
  }
  test_support::PressTimes(target >= from ? VK_DOWN : VK_UP, presses);
  Press(VK_RETURN);
}

// Puts the caret on the node and presses Menu; the step after waits for the
// menu in front.
inline std::vector<Step> OpenMenuOn(std::function<HTREEITEM(CContactTree&)> node) {
  return {
      Expect(
          "Menu on the node", [] { return accounts_test::ContactListShown(); },
          [node] {
            HTREEITEM item = node(Tree());
            ASSERT_NE(nullptr, item);
            Tree().SelectItem(item);
            Press(VK_TSOFT1);
          }),
      Expect("the contact menu", [] { return MainMenu() != nullptr; }),
  };
}

// Runs the item of the menu in front (a main menu or a popup menu).
template <class Menu>
Step Choose(const CString& text) {
  return Expect(
      "choose " + text.ToUtf8(),
      [] {
        Menu* menu = test_support::Top<Menu>();
        return menu && !menu->Menu().IsBusy();
      },
      [text] { RunItem(test_support::Top<Menu>(), text); });
}

// The contact list is in front again, no menu left on the stack.
inline bool MenusClosed() {
  return accounts_test::ContactListShown() && !test_support::OnStack<CMainMenuDlg>() &&
         !test_support::OnStack<CPopupMenuDlg>();
}

}  // namespace menus_test

namespace menus_test {

// Signed in as demo with keys only, the contact list in front with its
// keys on.
class MenuSessionTest : public test_support::SessionFixture {
 protected:
  std::vector<Step> Ready() {
    auto steps = LoggedInSession([this] { clock->Advance(CContactsDlg::kKeysEnableMs); });
    steps.push_back(Expect("keys on", [] { return accounts_test::ContactListShown() && List()->AreKeysEnabled(); }));
    return steps;
  }
};

}  // namespace menus_test
