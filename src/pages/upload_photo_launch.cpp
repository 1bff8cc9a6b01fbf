#include <mutex>
#include <utility>

#include "pages/page_screens.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

namespace {

std::mutex g_lock;
UploadPhotoPicker g_picker;  // empty: the default below

}  // namespace

void SetUploadPhotoPicker(UploadPhotoPicker picker) {
  std::lock_guard lock(g_lock);
  g_picker = std::move(picker);
}

// Until the camera and picture screens exist, the user is told so and no
// photo is chosen.
CString PickUploadPhoto(CWnd* parent) {
  UploadPhotoPicker picker;
  {
    std::lock_guard lock(g_lock);
    picker = g_picker;
  }
  if (picker) return picker(parent);
  ShowMessageBox(parent, u"Photos", u"Photos cannot be taken or picked in this version yet.", MESSAGE_BOX_INFO,
                 IDR_MENU_BACK);
  return CString();
}
