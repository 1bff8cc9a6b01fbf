#pragma once

// Dialog templates: what a dialog resource id stands for. Most templates of
// the phone are empty (the dialogs build their controls in code); a few hold
// controls. Sizes and positions are in dialog units, turned into pixels with
// the dialog base units (MapDialogRect).
//
// Every dialog is placed full screen (the work area between the caption
// strip and the soft-key bar) whatever its template size; popups place
// themselves afterwards. An id with no registered template stands for an
// empty one.

#include <string>
#include <vector>

#include "core/win_types.h"

struct DialogItemTemplate {
  std::u16string class_name;  // "EDIT", "STATIC", "BUTTON", ...
  int id = 0;
  DWORD style = 0;  // WS_CHILD is implied
  RECT rect{};      // dialog units
  std::u16string text;
};

struct DialogTemplate {
  SIZE size{};      // dialog units (informational)
  DWORD style = 0;  // WS_POPUP is implied
  std::u16string caption;
  std::vector<DialogItemTemplate> items;
};

namespace afx {

void RegisterDialogTemplate(UINT id, DialogTemplate dialog_template);
// The registered template, else the one of the resource table (core),
// else an empty one.
DialogTemplate FindDialogTemplate(UINT id);
void ClearDialogTemplates();

// Pixels per 4 horizontal and per 8 vertical dialog units.
void SetDialogBaseUnits(int x, int y);
SIZE GetDialogBaseUnits();

}  // namespace afx

// Converts a rectangle from dialog units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);
