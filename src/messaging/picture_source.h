#pragma once

// Where a photo for a chat or a page comes from: the phone's picture picker
// ("From Storage") or its camera ("From Camera"). Both give a device path;
// the preview (CSendPhotoDlg) shows the picture before the caller sends it.

#include "afx/cstring.h"

class CWnd;

inline constexpr const char16_t* kPictureFolder = u"\\My Documents\\My Picture";

// 1 with the chosen file's device path, 0 when the user cancelled.
int PickPicture(CWnd* owner, CString* path);

// 1 with the new picture's device path, 0 otherwise. A camera that is
// missing, disabled or fails shows its box ("Camera" title) over the owner;
// a cancelled capture shows nothing.
int CapturePicture(CWnd* owner, CString* path);
