/*
 * Gathers the application's tables into one core::ResourceTable for the platform, passes bitmaps
 * one by one to the drawing layer, and looks strings up by id through the platform.
 */
#include "res/resources.h"

#include <vector>

#include "gdi/images.h"

namespace res {

void RegisterAppResources() {
  core::ResourceTable table;
  table.strings = AppStrings();
  table.menus = AppMenus();
  table.dialogs = AppDialogTemplates();
  table.icons = AppIcons();
  core::RegisterResources(table);
  for (const BitmapResource& b : AppBitmaps()) {
    // The span only views the BMP bytes, so a vector is built from them for the call.
    gdi::RegisterBitmapResource(b.id, std::vector<std::uint8_t>(b.bmp.begin(), b.bmp.end()));
  }
}

CString LoadStringResource(UINT id) {
  const std::optional<std::u16string_view> text = core::FindStringResource(id);
  return text ? CString(*text) : CString();
}

}  // namespace res
