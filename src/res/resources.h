#pragma once

// The application's resources: the string table, the soft-key menus, the
// dialog templates, the icon and the bitmaps, and the one call that
// registers them with the platform at start-up.

#include <cstdint>
#include <span>
#include <string_view>

#include "afx/cstring.h"
#include "core/resources.h"

namespace res {

// A bitmap resource: a BMP file's bytes and the size its header gives.
struct BitmapResource {
  UINT id = 0;
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> bmp;
};

std::span<const core::StringResource> AppStrings();
std::span<const core::MenuResource> AppMenus();
std::span<const core::DialogTemplate> AppDialogTemplates();
std::span<const core::IconResource> AppIcons();
std::span<const BitmapResource> AppBitmaps();

// The service's sites as the texts show them (placeholders under a
// reserved example name).
std::u16string_view WapSiteAddress();
std::u16string_view WebSiteAddress();

// Registers every table: strings, menus, templates and icons with the
// platform's resource registry, bitmaps with the drawing layer. Safe to
// call again (a test that reset the platform does).
void RegisterAppResources();

// The string with this id, or an empty string when there is none.
CString LoadStringResource(UINT id);

}  // namespace res
