/*
 * Runs the picture source, then the preview, and gives the path back only when both succeed.
 */
#include "messaging/photo_choice_launch.h"

#include "afx/cwnd.h"
#include "messaging/picture_source.h"
#include "messaging/send_photo_dlg.h"

CString ChoosePhoto(CWnd* owner, PhotoSource source) {
  CString path;
  const int picked = source == PhotoSource::kCamera ? CapturePicture(owner, &path) : PickPicture(owner, &path);
  if (!picked || path.IsEmpty()) return CString();
  // The owner window may be gone by the time the source returns.
  if (owner && !::IsWindow(owner->m_hWnd)) return CString();
  CSendPhotoDlg preview(owner);
  preview.SetDialogText(path);
  if (preview.DoModal() != IDOK) return CString();
  return path;
}
