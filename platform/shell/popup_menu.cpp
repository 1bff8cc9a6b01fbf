/*
 * Shows one drawn menu at a time above the soft-key strip and turns the chosen row into a
 * WM_COMMAND. OpenPopupMenu builds a Popup, which handles the messages of its own window, and
 * stores it in the shared state behind Current(). Keys and taps end in Choose, which either swaps
 * in a sub-menu's rows or closes the menu and sends the command. Close takes the popup out of the
 * shared state before it destroys the window and gives the focus back.
 */
#include "shell/popup_menu.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/guarded.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "gdi/gdi.h"
#include "gdi/paint.h"
#include "shell/menu_bar.h"
#include "shell/shell_font.h"

namespace shell {
namespace {

constexpr UINT kMsgClose = WM_USER + 1;
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kFrame = RGB(49, 74, 115);
constexpr COLORREF kHighlight = RGB(166, 202, 240);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(128, 128, 128);
constexpr int kPadding = 8;
constexpr int kMinWidth = 60;

// Must be owned by a shared_ptr, because HandleMessage and Close call shared_from_this.
class Popup final : public core::WindowHandler, public std::enable_shared_from_this<Popup> {
 public:
  Popup(HWND notify, PopupSide side) : notify_(notify), side_(side), font_(CreateShellFont(FW_NORMAL)) {}
  ~Popup() {
    if (font_) DeleteObject(font_);
  }

  // Null until the window is created and again once Close has begun.
  HWND hwnd = nullptr;
  HWND previous_focus = nullptr;
  int Selection() const { return selection_; }

  void SetItems(std::vector<MenuItemView> items) {
    items_ = std::move(items);
    selection_ = -1;
    // From -1 a step of 1 starts at row 0, so the first row that is not grayed is highlighted. If
    // all are grayed, the selection stays -1.
    Step(1);
  }

  // Measures the texts in a memory DC, as there is no window yet on the first call. It also sets
  // row_, which painting and taps divide the window by, so it has to run before the window is
  // shown.
  RECT Layout() const {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int widest = 0;
    for (const auto& i : items_) {
      SIZE s{};
      GetTextExtentPoint32(dc, i.text.c_str(), static_cast<int>(i.text.size()), &s);
      widest = std::max<int>(widest, s.cx);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    row_ = tm.tmHeight + 6;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    const int c = GetSystemMetrics(SM_CYCAPTION), m = GetSystemMetrics(SM_CYMENU);
    // The extra 2 is the frame, one pixel on each side: a widest text of 100 gives 100 + 16 + 2 =
    // 118, while one of 20 gives 38 and is raised to 60.
    const int width = std::clamp(widest + 2 * kPadding + 2, kMinWidth, w);
    const int height = std::min(static_cast<int>(items_.size()) * row_ + 2, h - m - c);
    const int left = side_ == PopupSide::Left ? 0 : w - width;
    return RECT{left, h - m - height, left + width, h - m};
  }

  LRESULT HandleMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Close drops the shared state's reference, so this one keeps the object alive until the
    // handler returns.
    auto self = shared_from_this();
    switch (msg) {
      case WM_PAINT:
        Paint();
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_KEYDOWN: {
        const UINT vk = static_cast<UINT>(wParam);
        if (vk == VK_UP)
          Step(-1);
        else if (vk == VK_DOWN)
          Step(1);
        else if (vk == VK_RETURN)
          Choose(selection_);
        else if (vk >= '1' && vk <= '9')
          Choose(static_cast<int>(vk - '1'));
        return 0;
      }
      case WM_CHAR:
        return 0;  // keys are handled as keys
      case WM_LBUTTONUP: {
        // Takes off the top frame line, then divides: with row_ 23, a tap at y 24 becomes 23 and
        // picks index 1.
        const int y = static_cast<short>(HIWORD(lParam)) - 1;
        if (y >= 0 && row_ > 0) Choose(y / row_);
        return 0;
      }
      case kMsgClose:
        Close();
        return 0;
      default:
        return core::CallClassProc(h, msg, wParam, lParam);
    }
  }

  void Close();

 private:
  void Step(int delta) {
    const int n = static_cast<int>(items_.size());
    if (n == 0) return;
    int i = selection_;
    for (int tries = 0; tries < n; ++tries) {
      // Adding n before the second remainder keeps the index from going negative: from row 0 of 5,
      // Up gives (-1 + 5) % 5 = 4.
      i = ((i + delta) % n + n) % n;
      if (!items_[static_cast<std::size_t>(i)].grayed) {
        selection_ = i;
        break;
      }
    }
    // SetItems also runs before the window exists, when there is nothing to redraw.
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
  }

  void Choose(int index) {
    // Enter with nothing highlighted passes -1, and a digit may lie past the last row; both are
    // ignored.
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    const MenuItemView item = items_[static_cast<std::size_t>(index)];
    if (item.grayed) return;
    if (item.popup) {
      auto sub = MenuItems(item.popup);
      // A sub-menu that is empty or cannot be read leaves the present rows in place.
      if (!sub || sub->empty()) return;
      SetItems(std::move(*sub));
      const RECT r = Layout();
      // The bottom edge stays on the strip, so a sub-menu of another length moves the top edge.
      MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return;
    }
    const HWND notify = notify_;
    // Closes first, because SendMessage returns only when the owner has handled the command. A
    // handler that runs a dialog would otherwise do so with the menu still open and holding the
    // focus.
    Close();
    SendMessage(notify, WM_COMMAND, MAKEWPARAM(item.command, 0), 0);
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
      RECT client{};
      GetClientRect(hwnd, &client);
      FillSolidRect(dc, &client, kFrame);
      RECT inner = client;
      // Leaves a one-pixel border of the frame colour around the rows.
      InflateRect(&inner, -1, -1);
      FillSolidRect(dc, &inner, kBackground);
      HGDIOBJ old = SelectObject(dc, font_);
      SetBkMode(dc, TRANSPARENT);
      for (std::size_t i = 0; i < items_.size(); ++i) {
        RECT r{inner.left, inner.top + static_cast<LONG>(i) * row_, inner.right,
               inner.top + static_cast<LONG>(i + 1) * row_};
        if (static_cast<int>(i) == selection_) FillSolidRect(dc, &r, kHighlight);
        SetTextColor(dc, items_[i].grayed ? kGrayText : kText);
        RECT text = r;
        InflateRect(&text, -kPadding, 0);
        DrawText(dc, items_[i].text.c_str(), static_cast<int>(items_[i].text.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
      }
      SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
  }

  HWND notify_;
  PopupSide side_;
  HFONT font_;
  std::vector<MenuItemView> items_;
  int selection_ = -1;
  // Row height in pixels; mutable because the const Layout computes it.
  mutable int row_ = 0;
};

struct State {
  std::shared_ptr<Popup> open;
};

Guarded<State>& Current() {
  static Guarded<State> s;
  return s;
}

// Drops only the reference at a platform reset, without touching the bar or the focus.
void Forget() { Current().Lock()->open.reset(); }

void Popup::Close() {
  auto self = shared_from_this();
  {
    // The lock ends with this block, so it is not held while the window calls below run other
    // handlers. The comparison keeps a different popup that is already registered.
    auto current = Current().Lock();
    if (current->open == self) current->open.reset();
  }
  const HWND window = hwnd;
  // Cleared before the window is destroyed, so a nested Close finds no window to destroy again.
  hwnd = nullptr;
  if (HWND bar = SHFindMenuBar(notify_)) MarkOpenKey(bar, -1);
  if (IsWindow(window)) DestroyWindow(window);
  if (previous_focus && IsWindow(previous_focus)) SetFocus(previous_focus);
}

}  // namespace

HWND OpenPopupMenu(HMENU menu, HWND notify, PopupSide side) {
  static std::once_flag once;
  std::call_once(once, [] { core::AddResetHandler(Forget); });
  auto items = MenuItems(menu);
  // Checked before the open menu is closed, so a call that fails here leaves that menu alone.
  if (!items || items->empty() || !IsWindow(notify)) return nullptr;
  // Must come before GetFocus: closing returns the focus to the earlier window, which the new
  // popup then remembers instead of the old popup's window.
  ClosePopupMenu();
  auto popup = std::make_shared<Popup>(notify, side);
  popup->SetItems(std::move(*items));
  popup->previous_focus = GetFocus();
  popup->hwnd = core::CreateWindowWithHandler(popup.get(), 0, nullptr, u"", WS_POPUP, popup->Layout(),
                                              GetAncestor(notify, GA_ROOT), 0, nullptr);
  if (!popup->hwnd) return nullptr;
  { Current().Lock()->open = popup; }
  ShowWindow(popup->hwnd, SW_SHOW);
  SetFocus(popup->hwnd);
  return popup->hwnd;
}

HWND ActivePopupMenu() {
  auto current = Current().Lock();
  // The window may have been destroyed without Close, so a stored popup alone does not count as
  // open.
  return current->open && IsWindow(current->open->hwnd) ? current->open->hwnd : nullptr;
}

void ClosePopupMenu() {
  std::shared_ptr<Popup> open;
  { open = Current().Lock()->open; }
  if (open) open->Close();
}

void ClosePopupMenuLater() {
  // Posted rather than called, so that Close runs when the popup's own thread handles the message.
  if (HWND h = ActivePopupMenu()) PostMessage(h, kMsgClose, 0, 0);
}

int PopupMenuSelection() {
  auto current = Current().Lock();
  return current->open ? current->open->Selection() : -1;
}

}  // namespace shell
