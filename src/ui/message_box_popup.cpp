/*
 * Passes the popups' placement and soft-key calls straight on to the form toolkit's helpers and
 * keeps no state of its own.
 */
#include "ui/message_box_popup.h"

#include "ui/form_layout.h"

namespace popup {

RECT PopupRect() {
  RECT rect{};
  GetPopupRect(&rect);
  return rect;
}

void ClientArrowRects(const RECT& client, RECT* up, RECT* down) { GetClientArrowRects(client, up, down); }

HWND CreateBar(HWND window, UINT menuId, DWORD flags) { return CreateSoftKeyBar(window, menuId, flags); }

void HideDone(HWND window) { HideDoneButton(window, FALSE); }

}  // namespace popup
