#pragma once

// The drawn popup menu a soft key opens when its item is a popup: a list
// above the soft-key strip, on the side of its key. Up and Down move the
// highlight, the action key (or a digit 1 to 9) chooses, Back or the soft
// key again closes it. Choosing a command closes the menu and sends
// WM_COMMAND with its id to the window the menu was opened for; choosing a
// popup item shows that item's sub-menu in its place. One popup menu is
// open at a time; it takes the focus while open and gives it back.

#include "core/win_types.h"
#include "shell/menu.h"

namespace shell {

enum class PopupSide { Left, Right };

// Opens the popup menu (closing one that is open). Null when the menu has
// no items or is not a menu.
HWND OpenPopupMenu(HMENU menu, HWND notify, PopupSide side);
// The open popup menu, or null.
HWND ActivePopupMenu();
// Closes the open popup menu without a command.
void ClosePopupMenu();
// Asks the open popup menu to close (from any thread; it closes on its own
// thread).
void ClosePopupMenuLater();
// The highlighted row of the open popup menu (-1 when none is open).
int PopupMenuSelection();

}  // namespace shell
