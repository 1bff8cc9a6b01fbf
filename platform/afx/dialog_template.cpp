#include "afx/dialog_template.h"

#include <map>

#include "core/guarded.h"
#include "core/resources.h"

namespace afx {
namespace {

Guarded<std::map<UINT, DialogTemplate>>& Templates() {
  static Guarded<std::map<UINT, DialogTemplate>> templates;
  return templates;
}
// The default font's average character width and height.
Guarded<SIZE> g_base_units(SIZE{6, 13});

}  // namespace

void RegisterDialogTemplate(UINT id, DialogTemplate dialog_template) {
  (*Templates().Lock())[id] = std::move(dialog_template);
}

namespace {

// A template of the program's resource table, in the form dialogs are made
// from.
DialogTemplate FromResource(const core::DialogTemplate& resource) {
  DialogTemplate out;
  out.size = SIZE{resource.cx, resource.cy};
  for (const core::DialogTemplateItem& item : resource.items) {
    DialogItemTemplate control;
    control.class_name = std::u16string(item.className);
    control.id = static_cast<int>(item.id);
    control.style = item.style;
    control.rect = RECT{item.x, item.y, item.x + item.cx, item.y + item.cy};
    control.text = std::u16string(item.text);
    out.items.push_back(std::move(control));
  }
  return out;
}

}  // namespace

DialogTemplate FindDialogTemplate(UINT id) {
  {
    auto templates = Templates().Lock();
    auto it = templates->find(id);
    if (it != templates->end()) return it->second;
  }
  // Not registered here: the program's resource table may hold it (with the
  // controls of the few templates that have any).
  if (const core::DialogTemplate* resource = core::FindDialogTemplate(id)) return FromResource(*resource);
  return DialogTemplate{};
}

void ClearDialogTemplates() { Templates().Lock()->clear(); }

void SetDialogBaseUnits(int x, int y) { *g_base_units.Lock() = SIZE{x, y}; }

SIZE GetDialogBaseUnits() { return *g_base_units.Lock(); }

}  // namespace afx

BOOL MapDialogRect(HWND, RECT* rect) {
  if (!rect) return FALSE;
  SIZE base = afx::GetDialogBaseUnits();
  rect->left = rect->left * base.cx / 4;
  rect->right = rect->right * base.cx / 4;
  rect->top = rect->top * base.cy / 8;
  rect->bottom = rect->bottom * base.cy / 8;
  return TRUE;
}
