/*
 * Turns a folder id into a fixed device path and, on request, makes the real folder behind it.
 */
#include "shell/special_folders.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/device_root.h"

namespace {

std::u16string_view FolderFor(int csidl) {
  switch (csidl) {
    case CSIDL_WINDOWS:
      return u"\\Windows";
    case CSIDL_PERSONAL:
      return u"\\My Documents";
    case CSIDL_MYPICTURES:
      return u"\\My Documents\\My Pictures";
    default:
      return {};
  }
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, LPTSTR path, int csidl, BOOL create) {
  std::u16string_view folder = FolderFor(csidl);
  if (!path || folder.empty()) return FALSE;
  if (create) {
    std::filesystem::path real;
    if (!device_root::MapPath(folder, &real)) return FALSE;
    std::error_code ec;
    // Makes missing parents too, and an existing folder is no error. A failure returns before the
    // caller's buffer is written.
    std::filesystem::create_directories(real, ec);
    if (ec) return FALSE;
  }
  folder.copy(path, folder.size());
  // The copy above writes no terminator of its own.
  path[folder.size()] = u'\0';
  return TRUE;
}
