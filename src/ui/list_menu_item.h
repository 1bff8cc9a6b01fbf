#pragma once

// MenuItemData describes one row of the owner-drawn list menus (contact,
// chat-room, popup and picker menus); ListMenuItem is that row drawn: a
// separator line, or an optional 12 x 12 icon, the text (grey when the row
// cannot be chosen, shortened with "..." when too long), the argument
// right-aligned when asked (it keeps its width; the text is shortened into
// the rest), and the selection mark. It is a plain object
// drawn into the menu's memory DC, not a window.

#include <utility>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "gdi/gdi_types.h"

class CDC;

// The icon drawn before an item's text.
enum MenuIconType : int {
  MENU_ICON_NONE = 0,     // no icon; the text starts 2 pixels in
  MENU_ICON_ROOM = 1,     // cell 0 of the icon strip
  MENU_ICON_ONLINE = 2,   // cell 5
  MENU_ICON_AWAY = 3,     // cell 6
  MENU_ICON_BUSY = 4,     // cell 7
  MENU_ICON_OFFLINE = 5,  // cell 8
  MENU_ICON_CHECKED = 6,  // the checked box: the picker's current choice
  MENU_ICON_BLANK = 7,    // no icon, but the text keeps its room
};

// The separator's text.
inline constexpr const char16_t* kMenuSeparator = u"-";

struct MenuItemData {
  RECT rect{};           // the item's place in the menu's client area
  int selectable = 0;    // 1: black and can be run; 0: grey, ignored by Enter, Select and taps
  int serverItem = 0;    // 1: defined by the server; the argument is its page address
  int showArgument = 0;  // 1: the argument is drawn right-aligned on the line
  CString text;          // label and action name; "-" is a separator
  CString argument;      // a server item's address, or a value that belongs to the item
  int icon = MENU_ICON_NONE;

  bool IsSeparator() const { return text == kMenuSeparator; }
};

class ListMenuItem {
 public:
  static constexpr int kIconSize = 12;
  static constexpr COLORREF kSeparatorColour = RGB(51, 102, 153);
  static constexpr COLORREF kDisabledColour = RGB(172, 168, 153);
  static constexpr COLORREF kPickerSelection = RGB(221, 221, 221);

  ListMenuItem() = default;

  void SetData(MenuItemData data) { m_data = std::move(data); }
  const MenuItemData& GetData() const { return m_data; }
  MenuItemData& Data() { return m_data; }
  void SetSelected(int selected) { m_selected = selected; }
  int IsSelected() const { return m_selected; }

  // Draws the item when it lies wholly between the visible top and bottom;
  // an item partly outside that band is not drawn at all.
  void Draw(CDC* dc, int visibleTop, int visibleBottom) const;
  // Copies the icon of that type to the rectangle's top-left corner; types
  // without a picture draw nothing.
  static void DrawIcon(CDC* dc, const RECT& rect, int iconType);

  CString GetText() const { return m_data.text; }
  CString GetArgument() const { return m_data.argument; }

  // The text as drawn in a rectangle of that width: whole when it fits,
  // else its first (width / average character width) - 4 characters and
  // "...", fewer while that is still too wide. The DC's font measures it.
  static CString ShortenText(CDC* dc, const CString& text, int width);

 private:
  int m_selected = 0;
  MenuItemData m_data;
};

// Gives the item the record, then the selected flag. The rectangle is not
// used: the item's place comes with the record.
void SetupMenuItem(ListMenuItem* item, const RECT& rect, MenuItemData data, int selected);

// A new 12 x 12 bitmap holding the square at x = 12 * cell of the bitmap
// resource; the caller deletes it. Null when the resource is missing.
HBITMAP LoadBitmapCell(int cell, UINT bitmapId);
