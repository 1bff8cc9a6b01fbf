#pragma once

// How screens elsewhere let the user take or pick a photo and confirm it in
// the preview, the way the chat menu's "Send Photo" does.

#include "afx/cstring.h"

class CWnd;

enum class PhotoSource { kCamera, kStorage };

// The camera (kCamera) or the picture picker (kStorage) over owner, then the
// preview (CSendPhotoDlg) of what it gave. The picture's device path when
// the user went on from the preview; empty when nothing was taken or
// picked, or the preview was left with Back.
CString ChoosePhoto(CWnd* owner, PhotoSource source);
