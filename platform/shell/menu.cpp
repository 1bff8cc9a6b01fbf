/*
 * Keeps menus in a registry that maps a numeric id, cast to HMENU, to a list of items; the handle
 * is a lookup key and is not dereferenced. Menus are built recursively from resource items, and
 * each sub-menu is an entry of its own that its parent item names by handle. The public functions
 * take the registry's lock and then call the helpers, so pointers to items are used only while it
 * is held.
 */
#include "shell/menu.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "core/guarded.h"
#include "core/platform_reset.h"
#include "core/resources.h"

namespace {

struct Item {
  UINT command = 0;
  std::u16string text;
  UINT flags = 0;
  HMENU popup = nullptr;
};

struct Menus {
  std::unordered_map<std::uintptr_t, std::vector<Item>> menus;
  // Counts up by 4 per menu and is not rewound by ForgetMenus, so handles from before a reset stay
  // stale.
  std::uintptr_t next = 0x7000;
};

Guarded<Menus>& Registry() {
  static Guarded<Menus> m;
  return m;
}

void ForgetMenus() { Registry().Lock()->menus.clear(); }

void ForgetMenusOnReset() {
  static std::once_flag once;
  std::call_once(once, [] { core::AddResetHandler(ForgetMenus); });
}

std::uintptr_t Key(HMENU m) { return reinterpret_cast<std::uintptr_t>(m); }

// The helpers below work on the menus as the caller holds them locked.
HMENU BuildLocked(Menus& r, std::span<const core::MenuResourceItem> items) {
  std::vector<Item> built;
  for (const auto& it : items) {
    Item item;
    item.command = it.command;
    item.text.assign(it.text);
    item.flags = it.flags;
    // The sub-menu takes its id before its parent does: in a fresh registry, a menu with one popup
    // gives 0x7000 to the popup and 0x7004 to itself.
    if (it.IsPopup()) item.popup = BuildLocked(r, it.popup);
    built.push_back(std::move(item));
  }
  const std::uintptr_t id = r.next;
  r.next += 4;
  r.menus.emplace(id, std::move(built));
  return reinterpret_cast<HMENU>(id);
}

void DestroyLocked(Menus& r, HMENU menu) {
  auto it = r.menus.find(Key(menu));
  // Also reached when a sub-menu was destroyed on its own earlier: the parent item still holds its
  // handle.
  if (it == r.menus.end()) return;
  // Moved out because the erase ends the entry's own list, and the popup handles in it are still
  // needed.
  std::vector<Item> items = std::move(it->second);
  r.menus.erase(it);
  for (const Item& i : items) {
    if (i.popup) DestroyLocked(r, i.popup);
  }
}

std::vector<Item>* FindLocked(Menus& r, HMENU menu) {
  auto it = r.menus.find(Key(menu));
  return it == r.menus.end() ? nullptr : &it->second;
}

// By position popups count too; by command they are passed over and the first match wins.
// Sub-menus are not searched.
Item* ItemLocked(Menus& r, HMENU menu, UINT item, UINT flags) {
  std::vector<Item>* items = FindLocked(r, menu);
  if (!items) return nullptr;
  if (flags & MF_BYPOSITION) return item < items->size() ? &(*items)[item] : nullptr;
  for (Item& i : *items) {
    if (!i.popup && i.command == item) return &i;
  }
  return nullptr;
}

}  // namespace

HMENU LoadMenu(HINSTANCE, UINT id) {
  ForgetMenusOnReset();
  const core::MenuResource* res = core::FindMenuResource(id);
  if (!res) return nullptr;
  auto menus = Registry().Lock();
  return BuildLocked(*menus, res->items);
}

BOOL DestroyMenu(HMENU menu) {
  auto menus = Registry().Lock();
  if (!FindLocked(*menus, menu)) return FALSE;
  DestroyLocked(*menus, menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  auto menus = Registry().Lock();
  return FindLocked(*menus, menu) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu) {
  auto menus = Registry().Lock();
  auto* items = FindLocked(*menus, menu);
  return items ? static_cast<int>(items->size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  auto menus = Registry().Lock();
  Item* i = pos < 0 ? nullptr : ItemLocked(*menus, menu, static_cast<UINT>(pos), MF_BYPOSITION);
  return i && !i->popup ? i->command : static_cast<UINT>(-1);
}

HMENU GetSubMenu(HMENU menu, int pos) {
  auto menus = Registry().Lock();
  Item* i = pos < 0 ? nullptr : ItemLocked(*menus, menu, static_cast<UINT>(pos), MF_BYPOSITION);
  return i ? i->popup : nullptr;
}

int GetMenuString(HMENU menu, UINT item, LPTSTR buffer, int max, UINT flags) {
  auto menus = Registry().Lock();
  Item* i = ItemLocked(*menus, menu, item, flags);
  if (!i) return 0;
  // Without a buffer the result is the full length; with one it is the count copied, so "Options"
  // with max 5 gives "Opti" and 4.
  if (!buffer || max <= 0) return static_cast<int>(i->text.size());
  const int n = std::min<int>(static_cast<int>(i->text.size()), max - 1);
  std::copy_n(i->text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  auto menus = Registry().Lock();
  Item* i = ItemLocked(*menus, menu, item, flags);
  if (!i) return static_cast<UINT>(-1);
  const UINT old = i->flags & MF_GRAYED;
  // Only the grayed bit changes; other flags such as MF_CHECKED are kept.
  i->flags = (i->flags & ~MF_GRAYED) | (flags & MF_GRAYED);
  return old;
}

namespace shell {

std::optional<std::vector<MenuItemView>> MenuItems(HMENU menu) {
  auto menus = Registry().Lock();
  auto* items = FindLocked(*menus, menu);
  if (!items) return std::nullopt;
  // These are copies, usable after the lock is released; a later EnableMenuItem does not show in
  // them.
  std::vector<MenuItemView> out;
  for (const Item& i : *items) {
    out.push_back(MenuItemView{i.command, i.text, (i.flags & MF_GRAYED) != 0, i.popup});
  }
  return out;
}

HMENU CreateMenuFromItems(std::span<const core::MenuResourceItem> items) {
  ForgetMenusOnReset();
  auto menus = Registry().Lock();
  return BuildLocked(*menus, items);
}

}  // namespace shell
