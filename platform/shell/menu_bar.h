#pragma once

// The soft-key bar: a strip of height M (SM_CYMENU) at the bottom of the
// screen with at most two keys, built from a menu resource. The bar belongs
// to a top-level window; the bar of the active window is the one in front
// and the one the soft keys and the Back key go to.
//
// The soft keys (VK_TSOFT1 left, VK_TSOFT2 right) send WM_COMMAND with the
// item's id to the bar's owner; a key whose item is a popup opens a drawn
// popup menu above the strip instead. The Back key, once overridden with
// SHCMBM_OVERRIDEKEY, reaches the owner as WM_HOTKEY (wParam the hot-key id
// VK_TBACK, lParam MAKELPARAM(modifiers, VK_TBACK)): modifiers 0 on the
// press, MOD_HOLD when it is held down for kBackHoldMs, MOD_KEYUP on the
// release.
//
// The bar's input panel button (VK_TINPUTPANEL) shows the input panel when
// the bar in front offers it (made without SHCMBF_HIDESIPBUTTON), and hides
// a panel that is up whichever bar is in front.

#include "core/message.h"
#include "core/win_types.h"
#include "shell/menu.h"

struct SHMENUBARINFO {
  DWORD cbSize = 0;
  HWND hwndParent = nullptr;
  DWORD dwFlags = 0;
  UINT nToolBarId = 0;
  HINSTANCE hInstRes = nullptr;
  int nBmpId = 0;
  int cBmpImages = 0;
  HWND hwndMB = nullptr;  // out: the bar
  COLORREF clrBk = 0;
};
using PSHMENUBARINFO = SHMENUBARINFO*;

inline constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
inline constexpr DWORD SHCMBF_HIDDEN = 0x0002;
inline constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
inline constexpr DWORD SHCMBF_COLORBK = 0x0008;
inline constexpr DWORD SHCMBF_HMENU = 0x0010;

inline constexpr UINT SHCMBM_SETSUBMENU = WM_USER + 400;
inline constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;
inline constexpr UINT SHCMBM_GETMENU = WM_USER + 402;
inline constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;

// SHCMBM_OVERRIDEKEY: lParam = MAKELPARAM(mask, value) of these bits.
inline constexpr UINT SHMBOF_NODEFAULT = 0x0001;  // the key's own action is not taken
inline constexpr UINT SHMBOF_NOTIFY = 0x0002;     // the owner gets WM_HOTKEY

inline constexpr DWORD SHDB_SHOW = 0x0001;
inline constexpr DWORD SHDB_HIDE = 0x0002;

// Builds the bar for info->hwndParent from the menu resource
// info->nToolBarId (or an empty bar with SHCMBF_EMPTYBAR) and puts it in
// info->hwndMB. A window that had a bar gets the new one instead. The bar
// owns the menu it loaded and destroys it when it goes (the caller may
// destroy it earlier; the bar then only stops acting on its keys). FALSE
// (and no bar) when the menu resource does not exist or the parent is not a
// window.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The bar of a window (of its top-level window), or null.
HWND SHFindMenuBar(HWND hwnd);
// Passes a message (the Back key's WM_HOTKEY) on to the focus window.
BOOL SHSendBackToFocusWindow(UINT msg, WPARAM wParam, LPARAM lParam);
// The phone's Done button. There is none on this device: the call only
// checks its window.
BOOL SHDoneButton(HWND hwnd, DWORD state);

namespace shell {

// How long Back must be held down to count as a hold.
inline constexpr UINT kBackHoldMs = 1000;

// A bar for the shell's own screens, which have no menu resources: its
// keys are the items (commands sent to the owner as WM_COMMAND). The bar
// owns its menu and destroys it when it goes. Null when the owner is not a
// window.
HWND CreateMenuBarWithItems(HWND owner, std::span<const core::MenuResourceItem> items, DWORD flags);
// The bar in front (the active window's), or null.
HWND FrontMenuBar();
// The texts of the bar's keys (index 0 left, 1 right); empty when none.
const char16_t* SoftKeyText(HWND bar, int index, char16_t* buffer, int max);
// Shows which key's popup menu is open (-1: none).
void MarkOpenKey(HWND bar, int index);

}  // namespace shell
