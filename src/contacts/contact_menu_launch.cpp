/*
 * Runs the main menu as a modal dialog and gathers what it leaves behind into one result for the
 * caller.
 */
#include "contacts/contacts_launch.h"
#include "contacts/main_menu_dlg.h"
#include "ui/list_menu_item.h"

INT_PTR RunContactMenu(CWnd* parent, CContactTree* tree, int mode, const CString& startCommand,
                       ContactMenuResult* result) {
  CMainMenuDlg menu(parent);
  MenuItemData record;
  menu.SetTree(tree);
  menu.SetMode(static_cast<MainMenuMode>(mode));
  menu.SetStartCommand(startCommand);
  menu.SetResult(&record);
  const INT_PTR end = menu.DoModal();
  // Filled whatever the end code is, and skipped when the caller passes null.
  if (result) *result = ContactMenuResult{record.text, record.argument, menu.GetNodeData()};
  return end;
}
