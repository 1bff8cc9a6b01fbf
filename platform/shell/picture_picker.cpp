/*
 * Checks the caller's structure, runs the picker dialog modally, and copies the chosen path out
 * only when it fits whole.
 */
#include "shell/picture_picker.h"

#include <cstring>

#include "afx/cstring.h"
#include "afx/cwnd.h"
#include "shell/picture_picker_dlg.h"

namespace {

// The first pattern of the filter: the text after the first description.
CString FirstPattern(LPCTSTR filter) {
  if (!filter) return CString();
  const std::size_t description = std::char_traits<char16_t>::length(filter);
  if (description == 0) return CString();
  // Skips the description and its terminator: in "Pictures\0*.jpg\0" the description has length 8,
  // so the pattern starts at index 9.
  return CString(filter + description + 1);
}

}  // namespace

BOOL GetOpenFileNameEx(OPENFILENAMEEX* ofn) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  shell::PicturePickerDlg picker(CWnd::FromHandle(ofn->hwndOwner), CString(ofn->lpstrTitle ? ofn->lpstrTitle : u""),
                                 CString(ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"\\"),
                                 FirstPattern(ofn->lpstrFilter));
  if (picker.DoModal() != IDOK) return FALSE;
  const CString& path = picker.GetChosenPath();
  // The terminator counts: a buffer of 260 takes a path of at most 259 characters. A longer path
  // leaves the buffer untouched.
  if (static_cast<DWORD>(path.GetLength()) + 1 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, static_cast<LPCTSTR>(path), sizeof(char16_t) * (path.GetLength() + 1));
  return TRUE;
}
