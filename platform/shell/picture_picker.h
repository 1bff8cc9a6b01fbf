#pragma once

// The phone's picture picker: GetOpenFileNameEx shows a full-screen list of
// the picture files in a device folder that match the caller's filter,
// in name order, with the caller's title. Up and Down move the
// selection, Enter (or the action key, or the right soft key "Select")
// picks the file, Back (or the left soft key "Back") cancels.
//
// Only the fields the client fills are read; a missing folder or one
// without matching files shows "No pictures" and can only be left with
// Back (its only soft key then).

#include "core/win_types.h"

struct OPENFILENAMEEX {
  DWORD lStructSize = 0;
  HWND hwndOwner = nullptr;
  // Pairs of description and pattern ("Pictures\0*.jpg;*.gif\0"), ended by
  // an empty description. Patterns are "*.ext", separated by ';', matched
  // without regard to case.
  LPCTSTR lpstrFilter = nullptr;
  LPTSTR lpstrFile = nullptr;         // receives the chosen device path
  DWORD nMaxFile = 0;                 // characters in lpstrFile, terminator included
  LPCTSTR lpstrInitialDir = nullptr;  // device path of the folder
  LPCTSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  DWORD ExFlags = 0;  // OFN_EXFLAG_THUMBNAILVIEW and friends: how the list looks; ignored
};

inline constexpr DWORD OFN_EXFLAG_THUMBNAILVIEW = 0x00000002;

// TRUE with the chosen file's device path in lpstrFile; FALSE when the user
// cancelled, the structure is incomplete, or the path does not fit.
BOOL GetOpenFileNameEx(OPENFILENAMEEX* ofn);
