#include "messaging/list_menu_dlg.h"
#include "pages/page_screens.h"
#include "pages/search_profile_dlg.h"
#include "ui/list_menu_item.h"

// The viewer's menu as a list menu; the popup menu screen takes its place
// once it exists.
PageMenuChoice RunPageMenu(CWnd* parent, bool can_continue) {
  CListMenuDlg menu(parent);
  menu.SetTitle(CSearchProfileDlg::kMenuTitle);
  MenuItemData chosen;
  menu.SetResult(&chosen);
  if (can_continue) menu.AddItem(CSearchProfileDlg::kContinueItem, CString(), MENU_ICON_NONE, 1, 1);
  menu.AddItem(CSearchProfileDlg::kCloseWindowItem, CString(), MENU_ICON_NONE, 1, 1);
  if (menu.DoModal() != IDOK) return PageMenuChoice::kNone;
  if (chosen.text == CSearchProfileDlg::kContinueItem) return PageMenuChoice::kContinue;
  if (chosen.text == CSearchProfileDlg::kCloseWindowItem) return PageMenuChoice::kCloseWindow;
  return PageMenuChoice::kNone;
}
