#pragma once

// Menus: what a soft-key bar is built from. A menu is made from a menu
// resource; a popup item holds a sub-menu. Handles are never handed out
// twice, so a destroyed menu's handle names nothing.

#include <optional>
#include <string>
#include <vector>

#include <span>

#include "core/resources.h"
#include "core/win_types.h"

struct HMENU__;
using HMENU = HMENU__*;

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;

// A menu from the application's menu resource, or null when there is none.
HMENU LoadMenu(HINSTANCE instance, UINT id);
// Destroys the menu and its sub-menus. FALSE for a stale handle.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// -1 for a stale handle.
int GetMenuItemCount(HMENU menu);
// The command id of the item at pos; -1 (as UINT) for a popup or no item.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
// Copies the item's text (at most max - 1 characters and a terminator).
int GetMenuString(HMENU menu, UINT item, LPTSTR buffer, int max, UINT flags);
// Returns the previous state (MF_GRAYED or MF_ENABLED), or -1 (as UINT).
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);

namespace shell {

// One item as the bar and the popup menus show it.
struct MenuItemView {
  UINT command = 0;
  std::u16string text;
  bool grayed = false;
  HMENU popup = nullptr;  // the sub-menu of a popup item
};

// The items of a live menu; nullopt for a stale handle.
std::optional<std::vector<MenuItemView>> MenuItems(HMENU menu);

// A menu made from items in code, for the shell's own screens, which have
// no menu resources. The caller destroys it.
HMENU CreateMenuFromItems(std::span<const core::MenuResourceItem> items);

}  // namespace shell
