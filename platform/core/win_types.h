/*
 * Defines the integers, opaque handles, packing macros and small structures that the platform's
 * API is written in. The widths come from the cstdint types, so DWORD and LONG stay 32 bits even
 * where a C++ long has 64, while WPARAM, LPARAM and LRESULT are as wide as a pointer and can carry
 * one.
 */
#pragma once

// The basic value types of the platform's API. Characters are UTF-16
// (char16_t); _T("...") makes a UTF-16 literal.

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;

using WCHAR = char16_t;
using TCHAR = char16_t;
using LPTSTR = TCHAR*;
using LPCTSTR = const TCHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// The prefix is joined to the argument before macros in it are expanded, so x must itself be a
// literal, not a macro that stands for one.
#define _T(x) u##x
#define TEXT(x) u##x

// Opaque handles. A window handle names a window for as long as it lives and
// is never handed out again soon after; a stale handle names nothing.
struct HWND__;
using HWND = HWND__*;
using HANDLE = void*;
using HINSTANCE = void*;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define INFINITE 0xFFFFFFFFu

#define LOWORD(l) (static_cast<WORD>(static_cast<std::uintptr_t>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<std::uintptr_t>(l) >> 16) & 0xffff))
// Each half is cut to 16 bits: MAKELONG(-1, 5) is 0x0005FFFF, and LOWORD then gives 65535. Whoever
// packs signed coordinates must convert each half back to a signed 16-bit type.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The step through DWORD keeps the sign from spreading: a high word of 0x8000 gives 0x80000000
// without set bits above it.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b)                                                                               \
  (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xff))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xff))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xff))

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};
