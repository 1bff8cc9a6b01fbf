/*
 * Runs CChatRoomMenuDlg modally in a given mode and returns how it ended, passing back the chosen
 * entry for a chat tab's menu.
 */
#include "messaging/chat_menu_launch.h"

#include "contacts/contacts_launch.h"
#include "messaging/chat_room_menu_dlg.h"
#include "ui/list_menu_item.h"

INT_PTR OpenChatRoomsMenu(CWnd* parent) {
  CChatRoomMenuDlg menu(parent);
  menu.SetMode(CHAT_MENU_ROOMS);
  return menu.DoModal();
}

INT_PTR RunChatMenu(CWnd* parent, int tabKind, const CString& chatName, ContactMenuResult* result) {
  if (tabKind < CHAT_MENU_PRIVATE || tabKind > CHAT_MENU_ROOM) return IDCANCEL;
  CChatRoomMenuDlg menu(parent);
  menu.SetMode(tabKind);
  menu.SetChatName(chatName);
  MenuItemData chosen;
  menu.SetResult(&chosen);
  const INT_PTR end = menu.DoModal();
  // After any end but IDOK the caller's result keeps its old values; a null result is allowed.
  if (end == IDOK && result) *result = ContactMenuResult{chosen.text, chosen.argument};
  return end;
}
