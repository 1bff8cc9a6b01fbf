#pragma once

// The input panel (the on-screen keyboard). Its state is kept so that
// screens can read and set it; a change shows or hides the panel (a band of
// kInputPanelHeight rows right above the soft-key bar, drawn by
// input_panel_window.cpp in front of every screen) and then tells the
// top-level windows with WM_SETTINGCHANGE (SPI_SETSIPINFO). The user shows
// and hides it with the soft-key bar's panel button (VK_TINPUTPANEL, see
// menu_bar.h).

#include "core/win_types.h"

inline constexpr UINT SPI_SETSIPINFO = 224;
inline constexpr UINT SPI_GETSIPINFO = 225;
inline constexpr DWORD SIPF_OFF = 0x00000000;
inline constexpr DWORD SIPF_ON = 0x00000001;
inline constexpr DWORD SIPF_DOCKED = 0x00000002;
inline constexpr DWORD SIPF_LOCKED = 0x00000004;

inline constexpr int kInputPanelHeight = 80;

struct SIPINFO {
  DWORD cbSize = sizeof(SIPINFO);
  DWORD fdwFlags = 0;
  RECT rcVisibleDesktop{};  // the work area the panel leaves free
  RECT rcSipRect{};         // where the panel would be
  DWORD dwImDataSize = 0;
  void* pvImData = nullptr;
};

// SPI_GETSIPINFO fills *info; SPI_SETSIPINFO takes its flags. FALSE for
// another action or no info.
BOOL SHSipInfo(UINT action, UINT param, SIPINFO* info, UINT win_ini);
// Shows or hides the panel.
BOOL SipShowIM(DWORD flags);
