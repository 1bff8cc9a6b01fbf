#include "ui/message_box_popup.h"

#include "core/window.h"
#include "shell/menu_bar.h"
#include "ui/screen_metrics.h"

namespace popup {

RECT PopupRect() {
  const int w = GetScreenW();
  const int h = GetScreenH();
  const int hPrime = h - GetMenuH();
  const int x = w / 16;
  const int y = GetCaptionH() + (2 * hPrime) / 25;
  const int width = (8 * w) / 9;
  const int height = w < h ? y + (3 * hPrime) / 5 : y + (11 * hPrime) / 20;
  return RECT{x, y, x + width, y + height};
}

void ClientArrowRects(const RECT& client, RECT* up, RECT* down) {
  if (up) *up = RECT{client.right - 13, client.top + 23, client.right - 5, client.top + 27};
  if (down) *down = RECT{client.right - 13, client.bottom - 12, client.right - 5, client.bottom - 8};
}

HWND CreateBar(HWND window, UINT menuId, DWORD flags) {
  SHMENUBARINFO info{};
  info.cbSize = 36;
  info.hwndParent = window;
  info.dwFlags = flags;
  info.nToolBarId = menuId;
  if (!SHCreateMenuBar(&info)) return nullptr;
  return info.hwndMB;
}

void HideDone(HWND window) {
  const LONG style = GetWindowLong(window, GWL_STYLE);
  if (!(style & WS_NONAVDONEBUTTON)) SetWindowLong(window, GWL_STYLE, style | WS_NONAVDONEBUTTON);
  SHDoneButton(window, SHDB_HIDE);
}

}  // namespace popup
