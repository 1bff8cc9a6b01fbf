#include "shell/menu_bar.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/guarded.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "gdi/gdi.h"
#include "gdi/paint.h"
#include "shell/input_panel.h"
#include "shell/popup_menu.h"
#include "shell/shell_font.h"

namespace {

// Messages the key filter posts to a bar, so that the bar acts on its own
// thread whichever thread the key came from.
constexpr UINT kMsgSoftKey = WM_USER + 1;  // wParam: 0 left, 1 right
constexpr UINT kMsgBackKey = WM_USER + 2;  // wParam: 1 down, 0 up
constexpr UINT_PTR kHoldTimer = 1;

constexpr COLORREF kBarColour = RGB(49, 74, 115);
constexpr COLORREF kBarEdge = RGB(24, 37, 58);
constexpr COLORREF kKeyText = RGB(255, 255, 255);
constexpr COLORREF kOpenKey = RGB(255, 204, 102);
constexpr COLORREF kOpenKeyText = RGB(0, 0, 0);
constexpr int kTextInset = 6;

// Only a window whose top-level window is shown and enabled takes keys.
bool TakesKeys(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root && IsWindowVisible(root) && IsWindowEnabled(root);
}

class Bar;

using Bars = std::vector<std::shared_ptr<Bar>>;

Guarded<Bars>& AllBars() {
  static Guarded<Bars> b;
  return b;
}

RECT StripRect() {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const int m = GetSystemMetrics(SM_CYMENU);
  return RECT{0, h - m, w, h};
}

class Bar final : public core::WindowHandler, public std::enable_shared_from_this<Bar> {
 public:
  Bar(HWND owner, HMENU menu, bool owns_menu, bool panel_button)
      : owner_(owner),
        root_(GetAncestor(owner, GA_ROOT)),
        menu_(menu),
        owns_menu_(owns_menu),
        panel_button_(panel_button) {
    if (auto items = shell::MenuItems(menu)) {
      keys_ = std::move(*items);
      if (keys_.size() > 2) keys_.resize(2);  // a bar has two soft keys at most
    }
    font_ = shell::CreateShellFont(FW_BOLD);
  }
  ~Bar() {
    if (font_) DeleteObject(font_);
  }

  HWND hwnd = nullptr;
  HWND Root() const { return root_; }
  HWND Owner() const { return owner_; }
  HMENU Menu() const { return menu_; }
  bool BackOverridden() const {
    auto back = back_.Lock();
    return back->notify || back->no_default;
  }
  const std::vector<shell::MenuItemView>& Keys() const { return keys_; }
  // The bar offers the input panel's button (no SHCMBF_HIDESIPBUTTON).
  bool HasPanelButton() const { return panel_button_; }

  LRESULT HandleMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) override {
    auto self = shared_from_this();  // the bar may be destroyed by what it sends
    switch (msg) {
      case WM_PAINT:
        Paint();
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_SETTINGCHANGE:
        Place();
        return 0;
      case WM_SHOWWINDOW:
        // The strip shows a window's keys only while that window is shown:
        // a screen that ended under another leaves no keys painted.
        if (lParam == SW_PARENTCLOSING && IsWindowVisible(hwnd)) {
          hidden_with_owner_ = true;
          ShowWindow(hwnd, SW_HIDE);
        } else if (lParam == SW_PARENTOPENING && hidden_with_owner_) {
          hidden_with_owner_ = false;
          ShowWindow(hwnd, SW_SHOWNA);
        }
        return 0;
      case SHCMBM_GETMENU:
        return reinterpret_cast<LRESULT>(menu_);
      case SHCMBM_GETSUBMENU: {
        for (const auto& k : keys_) {
          if (k.popup && k.command == static_cast<UINT>(lParam)) return reinterpret_cast<LRESULT>(k.popup);
        }
        return 0;
      }
      case SHCMBM_OVERRIDEKEY:
        return OverrideKey(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
      case kMsgSoftKey:
        SoftKey(static_cast<int>(wParam));
        return 0;
      case kMsgBackKey:
        BackKey(wParam != 0);
        return 0;
      case WM_TIMER:
        if (wParam == kHoldTimer) {
          KillTimer(hwnd, kHoldTimer);
          if (back_down_) NotifyBack(MOD_HOLD);
        }
        return 0;
      case WM_NCDESTROY: {
        if (owns_menu_ && menu_) DestroyMenu(menu_);
        auto bars = AllBars().Lock();
        bars->erase(std::remove(bars->begin(), bars->end(), self), bars->end());
        break;
      }
      default:
        break;
    }
    return core::CallClassProc(h, msg, wParam, lParam);
  }

  void Place() {
    const RECT r = StripRect();
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }

  void SetOpenKey(int index) {
    open_key_ = index;
    InvalidateRect(hwnd, nullptr, FALSE);
  }

 private:
  LRESULT OverrideKey(UINT vk, UINT flags) {
    if (vk != VK_TBACK) return FALSE;  // only the Back key can be overridden here
    const UINT mask = LOWORD(flags), value = HIWORD(flags);
    auto back = back_.Lock();
    if (mask & SHMBOF_NODEFAULT) back->no_default = (value & SHMBOF_NODEFAULT) != 0;
    if (mask & SHMBOF_NOTIFY) back->notify = (value & SHMBOF_NOTIFY) != 0;
    return TRUE;
  }

  void SoftKey(int index) {
    if (index < 0 || index >= static_cast<int>(keys_.size())) return;
    // A bar whose menu was destroyed still shows its keys but does nothing;
    // so does the bar of a window that is hidden or disabled (a modal window
    // over it) by the time the key arrives.
    if (!IsMenu(menu_) || !TakesKeys(owner_)) return;
    const shell::MenuItemView& key = keys_[static_cast<std::size_t>(index)];
    if (key.grayed) return;
    if (key.popup) {
      if (shell::OpenPopupMenu(key.popup, owner_, index == 0 ? shell::PopupSide::Left : shell::PopupSide::Right)) {
        SetOpenKey(index);
      }
      return;
    }
    SendMessage(owner_, WM_COMMAND, MAKEWPARAM(key.command, 0), 0);
  }

  void BackKey(bool down) {
    const auto [notify, no_default] = *back_.Lock();
    if (down) {
      back_down_ = true;
      SetTimer(hwnd, kHoldTimer, shell::kBackHoldMs, nullptr);
      if (notify) NotifyBack(0);
      if (!no_default) {
        HWND active = GetActiveWindow();
        if (active && TakesKeys(active)) PostMessage(active, WM_COMMAND, IDCANCEL, 0);
      }
    } else {
      const bool was_down = back_down_;
      back_down_ = false;
      KillTimer(hwnd, kHoldTimer);
      if (notify && was_down) NotifyBack(MOD_KEYUP);
    }
  }

  void NotifyBack(UINT modifiers) { SendMessage(owner_, WM_HOTKEY, VK_TBACK, MAKELPARAM(modifiers, VK_TBACK)); }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
      RECT client{};
      GetClientRect(hwnd, &client);
      FillSolidRect(dc, &client, kBarColour);
      const RECT edge{client.left, client.top, client.right, client.top + 1};
      FillSolidRect(dc, &edge, kBarEdge);
      HGDIOBJ old = SelectObject(dc, font_);
      SetBkMode(dc, TRANSPARENT);
      const int half = (client.right - client.left) / 2;
      for (std::size_t i = 0; i < keys_.size(); ++i) {
        RECT cell{i == 0 ? client.left : client.left + half, client.top + 1, i == 0 ? client.left + half : client.right,
                  client.bottom};
        if (open_key_ == static_cast<int>(i)) FillSolidRect(dc, &cell, kOpenKey);
        SetTextColor(dc, open_key_ == static_cast<int>(i) ? kOpenKeyText : kKeyText);
        RECT text = cell;
        InflateRect(&text, -kTextInset, 0);
        DrawText(dc, keys_[i].text.c_str(), static_cast<int>(keys_[i].text.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (i == 0 ? DT_LEFT : DT_RIGHT));
      }
      SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
  }

  HWND owner_;
  HWND root_;
  HMENU menu_;
  const bool owns_menu_;
  const bool panel_button_;
  std::vector<shell::MenuItemView> keys_;
  HFONT font_ = nullptr;
  // The Back key's override (SHCMBM_OVERRIDEKEY), asked from the key filter.
  struct BackOverride {
    bool notify = false;
    bool no_default = false;
  };
  Guarded<BackOverride> back_;
  bool back_down_ = false;
  int open_key_ = -1;
  bool hidden_with_owner_ = false;
};

std::shared_ptr<Bar> FindBar(HWND hwnd) {
  auto bars = AllBars().Lock();
  for (auto& b : *bars) {
    if (b->hwnd == hwnd) return b;
  }
  return nullptr;
}

std::shared_ptr<Bar> BarOfRoot(HWND root) {
  if (!root) return nullptr;
  auto bars = AllBars().Lock();
  for (auto it = bars->rbegin(); it != bars->rend(); ++it) {
    if ((*it)->Root() == root && IsWindow((*it)->hwnd)) return *it;
  }
  return nullptr;
}

// The panel button: it shows the input panel where the bar in front offers
// the button, and hides a shown panel wherever the user is, so that a panel
// left up over a screen without the button can still be put away. Nothing
// while a popup menu is open (the panel would cover it).
void PanelButton() {
  if (shell::ActivePopupMenu()) return;
  SIPINFO info;
  SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
  if (info.fdwFlags & SIPF_ON) {
    SipShowIM(SIPF_OFF);
    return;
  }
  std::shared_ptr<Bar> bar = BarOfRoot(GetActiveWindow());
  if (bar && bar->HasPanelButton()) SipShowIM(SIPF_ON);
}

bool ShellKeyFilter(UINT vk, core::KeyState state) {
  if (vk == VK_TINPUTPANEL) {
    if (state == core::KeyState::Down) PanelButton();
    return true;
  }
  const bool shell_key = vk == VK_TSOFT1 || vk == VK_TSOFT2 || vk == VK_TBACK;
  if (HWND popup = shell::ActivePopupMenu()) {
    // An open popup menu: Back and the soft keys close it; the other keys
    // reach it through the focus.
    if (!shell_key) return false;
    if (state == core::KeyState::Down) shell::ClosePopupMenuLater();
    (void)popup;
    return true;
  }
  if (!shell_key) return false;
  // An active window that is hidden or disabled takes no keys: its bar
  // neither (the keys are dropped).
  HWND active = GetActiveWindow();
  if (active && !TakesKeys(active)) return true;
  std::shared_ptr<Bar> bar = BarOfRoot(active);
  if (!bar) return false;
  if (vk == VK_TBACK) {
    if (!bar->BackOverridden()) return false;
    PostMessage(bar->hwnd, kMsgBackKey, state == core::KeyState::Down ? 1 : 0, 0);
    return true;
  }
  if (state == core::KeyState::Down) PostMessage(bar->hwnd, kMsgSoftKey, vk == VK_TSOFT1 ? 0 : 1, 0);
  return true;
}

void ForgetBars() { AllBars().Lock()->clear(); }

// The bar of info->hwndParent with that menu (null: no keys); the menu is
// destroyed when no bar can be made, and with the bar when it owns it.
BOOL CreateBar(SHMENUBARINFO* info, HMENU menu, bool owns_menu) {
  static std::once_flag once;
  std::call_once(once, [] { core::AddResetHandler(ForgetBars); });
  // A window has one bar: a new one replaces the old.
  if (HWND old = SHFindMenuBar(info->hwndParent)) DestroyWindow(old);
  auto bar = std::make_shared<Bar>(info->hwndParent, menu, owns_menu, !(info->dwFlags & SHCMBF_HIDESIPBUTTON));
  AllBars().Lock()->push_back(bar);
  const RECT strip = StripRect();
  bar->hwnd = core::CreateWindowWithHandler(bar.get(), WS_EX_NOACTIVATE, nullptr, u"", WS_POPUP, strip, bar->Root(), 0,
                                            nullptr);
  if (!bar->hwnd) {
    auto bars = AllBars().Lock();
    bars->erase(std::remove(bars->begin(), bars->end(), bar), bars->end());
    if (menu) DestroyMenu(menu);
    return FALSE;
  }
  if (!(info->dwFlags & SHCMBF_HIDDEN)) ShowWindow(bar->hwnd, SW_SHOWNA);
  core::SetKeyFilter(ShellKeyFilter);
  info->hwndMB = bar->hwnd;
  return TRUE;
}

}  // namespace

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || !IsWindow(info->hwndParent)) return FALSE;
  info->hwndMB = nullptr;
  HMENU menu = nullptr;
  if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
    menu = LoadMenu(info->hInstRes, info->nToolBarId);
    if (!menu) return FALSE;
  }
  // The bar owns the menu it loaded: it goes with the bar, whether the
  // owner is destroyed (its bar, an owned window, goes first) or the bar
  // is replaced by another.
  return CreateBar(info, menu, true);
}

HWND SHFindMenuBar(HWND hwnd) {
  auto bar = BarOfRoot(GetAncestor(hwnd, GA_ROOT));
  return bar ? bar->hwnd : nullptr;
}

BOOL SHSendBackToFocusWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND focus = GetFocus();
  if (!focus) return FALSE;
  SendMessage(focus, msg, wParam, lParam);
  return TRUE;
}

BOOL SHDoneButton(HWND hwnd, DWORD) { return IsWindow(hwnd); }

namespace shell {

HWND CreateMenuBarWithItems(HWND owner, std::span<const core::MenuResourceItem> items, DWORD flags) {
  SHMENUBARINFO info{};
  info.cbSize = sizeof(info);
  info.hwndParent = owner;
  info.dwFlags = flags;
  if (!IsWindow(owner)) return nullptr;
  return CreateBar(&info, CreateMenuFromItems(items), true) ? info.hwndMB : nullptr;
}

HWND FrontMenuBar() {
  auto bar = BarOfRoot(GetActiveWindow());
  return bar ? bar->hwnd : nullptr;
}

const char16_t* SoftKeyText(HWND bar_hwnd, int index, char16_t* buffer, int max) {
  if (!buffer || max <= 0) return buffer;
  buffer[0] = 0;
  auto bar = FindBar(bar_hwnd);
  if (!bar || index < 0 || index >= static_cast<int>(bar->Keys().size())) return buffer;
  const std::u16string& t = bar->Keys()[static_cast<std::size_t>(index)].text;
  const int n = std::min<int>(static_cast<int>(t.size()), max - 1);
  std::copy_n(t.data(), n, buffer);
  buffer[n] = 0;
  return buffer;
}

void MarkOpenKey(HWND bar_hwnd, int index) {
  if (auto bar = FindBar(bar_hwnd)) bar->SetOpenKey(index);
}

}  // namespace shell
