#pragma once

// The shell's well-known folders, named by device path (the caller joins
// names to them and maps the result with device_root::MapPath).

#include "core/win_types.h"

#ifndef CSIDL_PERSONAL
#define CSIDL_PERSONAL 0x0005
#endif
#ifndef CSIDL_WINDOWS
#define CSIDL_WINDOWS 0x0024
#endif
#ifndef CSIDL_MYPICTURES
#define CSIDL_MYPICTURES 0x0027
#endif

// Writes the device path of the folder (for example u"\\Windows") with its
// terminator into `path`, which holds at least 260 characters. With `create`
// the real folder is made when missing. FALSE for an unknown folder id or a
// null buffer.
BOOL SHGetSpecialFolderPath(HWND owner, LPTSTR path, int csidl, BOOL create);
