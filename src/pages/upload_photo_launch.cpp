#include <utility>
#include <vector>

#include "contacts/popup_menu_launch.h"
#include "core/guarded.h"
#include "messaging/photo_choice_launch.h"
#include "pages/page_screens.h"
#include "pages/search_profile_dlg.h"

namespace {

Guarded<UploadPhotoPicker> g_picker;  // empty: the application's own, below

constexpr const char16_t* kFromCamera = u"From Camera";
constexpr const char16_t* kFromStorage = u"From Storage";

// Where from ("Menu": the camera or the stored pictures), then the camera
// or the picker and the preview, as the chat menu's "Send Photo" does.
CString ChooseUploadPhoto(CWnd* parent) {
  const std::vector<CString> sources{kFromCamera, kFromStorage};
  const int chosen = RunPopupListMenu(parent, CSearchProfileDlg::kMenuTitle, sources);
  if (chosen < 0) return CString();
  return ChoosePhoto(parent, chosen == 0 ? PhotoSource::kCamera : PhotoSource::kStorage);
}

}  // namespace

void SetUploadPhotoPicker(UploadPhotoPicker picker) { *g_picker.Lock() = std::move(picker); }

CString PickUploadPhoto(CWnd* parent) {
  const UploadPhotoPicker picker = *g_picker.Lock();
  return picker ? picker(parent) : ChooseUploadPhoto(parent);
}
