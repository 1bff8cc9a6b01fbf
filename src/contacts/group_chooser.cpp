/*
 * Turns the contact store's group records into menu entries and reads the picked entry back. The
 * group id travels as the entry's text argument, so the menu needs no knowledge of groups.
 */
#include "contacts/group_chooser.h"

#include "contacts/contact_checks.h"
#include "contacts/popup_menu_dlg.h"
#include "session/session.h"
#include "ui/list_menu_item.h"

std::vector<GroupChoice> StoreGroups() {
  std::vector<GroupChoice> groups;
  CSession* session = GetSession();
  if (!session) return groups;
  CContactStore& store = session->Contacts();
  const int count = store.GetCount();
  for (int i = 0; i < count; ++i) {
    CContact record;
    // A record that cannot be read is skipped, so the list can be shorter than count.
    if (!store.GetAt(i, &record)) continue;
    if (record.m_groupName.IsEmpty() || record.m_groupId < 0) continue;
    groups.push_back(GroupChoice{record.m_groupId, record.m_groupName});
  }
  return groups;
}

bool ChooseGroup(CWnd* parent, const CString& title, UINT menuId, const std::vector<GroupChoice>& groups,
                 GroupChoice* out) {
  if (groups.empty()) return false;
  CPopupMenuDlg menu(parent);
  menu.SetTitle(title);
  menu.SetMode(POPUP_MODE_LIST);
  menu.SetSoftKeyMenu(menuId);
  for (const GroupChoice& group : groups) {
    CString argument;
    // Group id 7 goes in as "7" and is parsed back below, so the name is never used to find the
    // group.
    argument.Format(u"%d", group.groupId);
    menu.AddMenuItem(group.name, argument, MENU_ICON_NONE, 1, 0);
  }
  MenuItemData result;
  menu.SetResult(&result);
  if (menu.DoModal() != IDOK) return false;
  int groupId = -1;
  if (!contact_checks::ParseGroupId(result.argument, &groupId)) return false;
  if (out) *out = GroupChoice{groupId, result.text};
  return true;
}
