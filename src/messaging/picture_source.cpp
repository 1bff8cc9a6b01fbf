/*
 * Two wrappers around shell calls, the file picker and the camera, that reduce each outcome to 1
 * or 0. Both refuse a null path, fill a request structure, use the owner's window as parent if
 * there is one, and write the path only on success. Only the camera reports failures, through a
 * shared box helper.
 */
#include "messaging/picture_source.h"

#include "afx/cwnd.h"
#include "res/resource_ids.h"
#include "shell/camera.h"
#include "shell/picture_picker.h"
#include "ui/message_box.h"

namespace {

constexpr LPCTSTR kCameraTitle = u"Camera";
constexpr std::size_t kPathCapacity = 260;

void ShowCameraError(CWnd* owner, LPCTSTR text) {
  ShowMessageBox(owner, kCameraTitle, text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

int PickPicture(CWnd* owner, CString* path) {
  if (!path) return 0;
  // Description and pattern, double-zero terminated.
  static constexpr char16_t kFilter[] = u"Picture File(*.jpg,*.gif,*.bmp)\0*.jpg;*.gif;*.bmp\0";
  // Starts zeroed because the dialog also reads this buffer, as the file name to show first.
  char16_t file[kPathCapacity] = {};
  OPENFILENAMEEX ofn;
  ofn.lStructSize = 84;
  ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = static_cast<DWORD>(kPathCapacity);
  ofn.lpstrInitialDir = kPictureFolder;
  ofn.lpstrTitle = u"Select a Picture";
  ofn.ExFlags = OFN_EXFLAG_THUMBNAILVIEW;
  // Zero covers a cancel and a failure alike; neither touches the caller's string.
  if (!GetOpenFileNameEx(&ofn)) return 0;
  *path = CString(file);
  return 1;
}

int CapturePicture(CWnd* owner, CString* path) {
  if (!path) return 0;
  SHCAMERACAPTURE capture;
  capture.cbSize = sizeof capture;
  capture.hwndOwner = owner ? owner->m_hWnd : nullptr;
  capture.StillQuality = CAMERACAPTURE_STILLQUALITY_DEFAULT;
  capture.VideoTypes = 0xFFFF;
  capture.nResolutionWidth = 100;
  capture.nResolutionHeight = 200;
  capture.nVideoTimeLimit = 0;
  capture.Mode = CAMERACAPTURE_MODE_STILL;
  const HRESULT result = SHCameraCapture(&capture);
  // Compared by exact value: S_FALSE is a success code too, so a SUCCEEDED test would take a
  // cancel for a picture.
  switch (result) {
    case S_OK:
      *path = CString(capture.szFile);
      return 1;
    case S_FALSE:  // the user cancelled
      return 0;
    case E_OUTOFMEMORY:
      ShowCameraError(owner, u"There is not enough memory to capture the picture!");
      return 0;
    case E_INVALIDARG:
      ShowCameraError(owner, u"The argument specified is not valid!");
      return 0;
    case kCameraDisabled:
      ShowCameraError(owner, u"Camera is disabled!");
      return 0;
    default:
      ShowCameraError(owner, u"Unknow error occured when start or close camera or else");
      return 0;
  }
}
