/*
 * Defines the numeric values by which windows and dialog templates talk to an edit control. Styles
 * are single bits to be combined with OR, while messages are plain numbers to be compared whole.
 */
#pragma once

// The edit control's styles, messages and notification values.

#include "core/message.h"
#include "core/win_types.h"

// Styles (the low word of the window style).
inline constexpr DWORD ES_LEFT = 0x0000;
// ES_LEFT is 0, so a mask test can't find it; left alignment means that neither this bit nor
// ES_RIGHT is set.
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

// Extended edit styles (EM_SETEXTENDEDSTYLE).
inline constexpr DWORD ES_EX_CLEARONBACKPRESSHOLD = 0x00000001;

// Messages.
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LINEINDEX = 0x00BB;
inline constexpr UINT EM_LINELENGTH = 0x00C1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_GETLINE = 0x00C4;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// The same number under a second name, so a switch can have a case for only one of the two.
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr UINT EM_GETMARGINS = 0x00D4;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
inline constexpr UINT EM_SETEXTENDEDSTYLE = 0x00E0;
inline constexpr UINT EM_GETEXTENDEDSTYLE = 0x00E1;

// EM_SETMARGINS flags.
inline constexpr UINT EC_LEFTMARGIN = 0x0001;
inline constexpr UINT EC_RIGHTMARGIN = 0x0002;
// Contains the bits of both margin flags, so 0xFFFF & EC_LEFTMARGIN is non-zero too. Compare for
// equality before testing the single flags.
inline constexpr UINT EC_USEFONTINFO = 0xFFFF;

// The window class of edit controls (also what dialog templates name).
inline constexpr const char16_t* kEditClassName = u"EDIT";
