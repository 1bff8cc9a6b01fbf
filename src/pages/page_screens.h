#pragma once

// How the page viewer is opened, and the screens it opens that live
// elsewhere. Each is one function in its own file.

#include <functional>

#include "afx/cstring.h"
#include "core/win_types.h"

class CWnd;

// Opens the page viewer on the address, modally over parent. A special link
// that hands a value back writes it into *result (when given). Always IDOK.
INT_PTR OpenPageViewer(CWnd* parent, const CString& url, CString* result = nullptr);

// The viewer's "Menu": "Continue" (only when allowed) and "Close Window".
enum class PageMenuChoice { kNone, kContinue, kCloseWindow };
PageMenuChoice RunPageMenu(CWnd* parent, bool can_continue);

// The photo for a page's upload link: "From Camera" or "From Storage" in the
// popup menu, then the camera or the picture picker and the preview. Its
// device path, or empty when the user chose none. Tests may put their own
// picker in its place; an empty picker puts the application's own back.
using UploadPhotoPicker = std::function<CString(CWnd* parent)>;
void SetUploadPhotoPicker(UploadPhotoPicker picker);
CString PickUploadPhoto(CWnd* parent);
