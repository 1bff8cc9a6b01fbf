#pragma once

// The application's resources: strings, menus (the soft-key bars are built
// from them), dialog templates and icons, registered once at start-up as one
// table and looked up by id from any thread.
//
// The registry keeps views into the table, not copies: the application's
// tables are constants with static storage, like the read-only resource
// section of a program image. A caller that registers a table of its own
// (a test) keeps it alive until it registers another or calls
// ResetResources.
//
// Bitmaps are not kept here: the drawing layer owns their table
// (gdi::RegisterBitmapResource, LoadBitmap), so that there is one place
// that turns BMP bytes into bitmaps.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/win_types.h"

namespace core {

struct StringResource {
  UINT id = 0;
  std::u16string_view text;
};

// Item flags, the values the menu functions use.
inline constexpr UINT kMenuItemGrayed = 0x0001;
inline constexpr UINT kMenuItemChecked = 0x0008;

// One item of a menu: a command (a WM_COMMAND id and its text), or a popup
// (a text and its sub-items; the command id is then unused).
struct MenuResourceItem {
  MenuResourceItem() = default;
  // A command.
  constexpr MenuResourceItem(UINT command_id, std::u16string_view item_text, UINT item_flags = 0)
      : command(command_id), text(item_text), flags(item_flags) {}
  // A popup with its sub-items.
  constexpr MenuResourceItem(std::u16string_view item_text, std::span<const MenuResourceItem> sub_items,
                             UINT item_flags = 0)
      : text(item_text), flags(item_flags), popup(sub_items) {}

  UINT command = 0;
  std::u16string_view text;
  UINT flags = 0;
  std::span<const MenuResourceItem> popup;

  bool IsPopup() const { return !popup.empty(); }
};

// A menu resource. A soft-key bar takes at most two top-level items, the
// left and the right soft key.
struct MenuResource {
  UINT id = 0;
  std::span<const MenuResourceItem> items;
};

// A control of a dialog template, its rectangle in dialog units.
struct DialogTemplateItem {
  UINT id = 0;
  std::u16string_view className;  // u"EDIT", u"BUTTON", u"STATIC"
  DWORD style = 0;
  std::u16string_view text;
  short x = 0, y = 0, cx = 0, cy = 0;
};

// A dialog template: its size in dialog units, an optional font and the
// controls it holds. Most templates are empty: their screens create every
// control in code.
struct DialogTemplate {
  DialogTemplate() = default;
  constexpr DialogTemplate(UINT template_id, short width, short height,
                           std::span<const DialogTemplateItem> controls = {}, std::u16string_view font_face = {},
                           short font_points = 0)
      : id(template_id), cx(width), cy(height), fontFace(font_face), fontPoints(font_points), items(controls) {}

  UINT id = 0;
  short cx = 0, cy = 0;
  std::u16string_view fontFace;  // empty: the system's dialog font
  short fontPoints = 0;
  std::span<const DialogTemplateItem> items;
};

// An icon: a BMP file's bytes.
struct IconResource {
  UINT id = 0;
  std::span<const std::uint8_t> bmp;
};

struct ResourceTable {
  std::span<const StringResource> strings;
  std::span<const MenuResource> menus;
  std::span<const DialogTemplate> dialogs;
  std::span<const IconResource> icons;
};

// Replaces the registered table. Refused (false, the old table stays) when
// an id appears twice within one kind of resource.
bool RegisterResources(const ResourceTable& table);
// Forgets the table: every lookup then finds nothing.
void ResetResources();

// Lookups; null or empty when the id is not registered.
std::optional<std::u16string_view> FindStringResource(UINT id);
const MenuResource* FindMenuResource(UINT id);
const DialogTemplate* FindDialogTemplate(UINT id);
std::span<const std::uint8_t> FindIconResource(UINT id);

// Dialog units to pixels. A horizontal unit is a quarter of the base width,
// a vertical unit an eighth of the base height. The base is that of the
// dialog font on the reference 240 x 320 screen, chosen so that every
// template fits the 240 x 270 work area between the caption strip and the
// soft-key bar: 186 units wide make 233 pixels, 149 high make 242.
struct DialogBaseUnits {
  int x = 5;
  int y = 13;
};
inline constexpr DialogBaseUnits kDialogBaseUnits{};

// Rounds to the nearest pixel, halves away from zero.
int DialogUnitsToPixelsX(int units, DialogBaseUnits base = kDialogBaseUnits);
int DialogUnitsToPixelsY(int units, DialogBaseUnits base = kDialogBaseUnits);
// left and right as x, top and bottom as y.
RECT DialogUnitsToPixels(const RECT& units, DialogBaseUnits base = kDialogBaseUnits);
// A template's size in pixels (cx, cy).
SIZE DialogTemplateSizeInPixels(const DialogTemplate& dialog, DialogBaseUnits base = kDialogBaseUnits);

}  // namespace core

// Copies the string into buffer: at most max - 1 characters, then a
// terminating zero. Returns the number of characters copied, without the
// terminator; 0 when the id is unknown (the buffer then holds an empty
// string). With no buffer or max < 1 nothing is written and the result is 0.
int LoadString(HINSTANCE instance, UINT id, LPTSTR buffer, int max);
inline int LoadStringW(HINSTANCE instance, UINT id, LPTSTR buffer, int max) {
  return LoadString(instance, id, buffer, max);
}
