/*
 * Keeps the panel's shown state in one atomic flag; SHSipInfo and SipShowIM both change it through
 * SetFlags, while the rectangles are worked out from the screen metrics on each query.
 */
#include "shell/input_panel.h"

#include <atomic>
#include <mutex>

#include "core/message.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "gdi/gdi.h"
#include "shell/input_panel_window.h"

namespace {

std::atomic<DWORD> g_flags{SIPF_OFF};

void ResetPanel() { g_flags = SIPF_OFF; }

void SetFlags(DWORD flags) {
  static std::once_flag once;
  std::call_once(once, [] { core::AddResetHandler(ResetPanel); });
  // Setting the state it already has posts nothing. The flag is stored before the messages go out,
  // so a window that queries on WM_SETTINGCHANGE sees the new state.
  if (g_flags.exchange(flags) == flags) return;
  shell::ShowInputPanelWindow((flags & SIPF_ON) != 0);
  for (HWND top : core::GetTopLevelWindows()) PostMessage(top, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

}  // namespace

BOOL SHSipInfo(UINT action, UINT, SIPINFO* info, UINT) {
  if (!info) return FALSE;
  if (action == SPI_GETSIPINFO) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    const int c = GetSystemMetrics(SM_CYCAPTION), m = GetSystemMetrics(SM_CYMENU);
    info->fdwFlags = g_flags;
    info->rcSipRect = RECT{0, h - m - kInputPanelHeight, w, h - m};
    // With h 320, m 26 and the panel's 80 rows, the bottom is 214 when shown and 294 when hidden.
    const int bottom = (g_flags & SIPF_ON) ? h - m - kInputPanelHeight : h - m;
    info->rcVisibleDesktop = RECT{0, c, w, bottom};
    info->dwImDataSize = 0;
    info->pvImData = nullptr;
    return TRUE;
  }
  if (action == SPI_SETSIPINFO) {
    SetFlags(info->fdwFlags & SIPF_ON);
    return TRUE;
  }
  return FALSE;
}

BOOL SipShowIM(DWORD flags) {
  SetFlags(flags & SIPF_ON);
  return TRUE;
}
