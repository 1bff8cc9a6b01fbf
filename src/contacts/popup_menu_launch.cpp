/*
 * Runs a modal list menu over the given texts and turns the item it hands back into an index by
 * comparing texts, so of two equal texts the first one's index comes back.
 */
#include "contacts/popup_menu_launch.h"

#include "contacts/popup_menu_dlg.h"
#include "res/resource_ids.h"
#include "ui/list_menu_item.h"

int RunPopupListMenu(CWnd* parent, const CString& title, const std::vector<CString>& items) {
  CPopupMenuDlg menu(parent);
  menu.SetMode(POPUP_MODE_LIST);
  menu.SetSoftKeyMenu(IDR_MENU_BACK_SELECT);
  menu.SetTitle(title);
  MenuItemData chosen;
  menu.SetResult(&chosen);
  for (const CString& text : items) menu.AddMenuItem(text, CString(), MENU_ICON_NONE, 1, 1);
  if (menu.DoModal() != IDOK) return -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == chosen.text) return static_cast<int>(i);
  }
  return -1;
}
