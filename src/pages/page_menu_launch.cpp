/*
 * Builds the viewer's menu with Continue only when the caller allows it, and recognises the choice
 * by the item's text, since Close sits at index 1 with Continue and at 0 without.
 */
#include "contacts/popup_menu_launch.h"
#include "pages/page_screens.h"
#include "pages/search_profile_dlg.h"

// The viewer's menu: the popup menu titled "Menu", Back and Select.
PageMenuChoice RunPageMenu(CWnd* parent, bool can_continue) {
  std::vector<CString> items;
  if (can_continue) items.emplace_back(CSearchProfileDlg::kContinueItem);
  items.emplace_back(CSearchProfileDlg::kCloseWindowItem);
  const int chosen = RunPopupListMenu(parent, CSearchProfileDlg::kMenuTitle, items);
  if (chosen < 0) return PageMenuChoice::kNone;
  if (items[static_cast<std::size_t>(chosen)] == CSearchProfileDlg::kContinueItem) return PageMenuChoice::kContinue;
  return PageMenuChoice::kCloseWindow;
}
