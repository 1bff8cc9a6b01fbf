#include "afx/dialog_template.h"

#include <map>
#include <mutex>

#include "core/resources.h"

namespace afx {
namespace {

std::mutex g_mutex;
std::map<UINT, DialogTemplate>& Templates() {
  static std::map<UINT, DialogTemplate> templates;
  return templates;
}
// The default font's average character width and height.
SIZE g_base_units{6, 13};

}  // namespace

void RegisterDialogTemplate(UINT id, DialogTemplate dialog_template) {
  std::lock_guard lock(g_mutex);
  Templates()[id] = std::move(dialog_template);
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
    std::lock_guard lock(g_mutex);
    auto it = Templates().find(id);
    if (it != Templates().end()) return it->second;
  }
  // Not registered here: the program's resource table may hold it (with the
  // controls of the few templates that have any).
  if (const core::DialogTemplate* resource = core::FindDialogTemplate(id)) return FromResource(*resource);
  return DialogTemplate{};
}

void ClearDialogTemplates() {
  std::lock_guard lock(g_mutex);
  Templates().clear();
}

void SetDialogBaseUnits(int x, int y) {
  std::lock_guard lock(g_mutex);
  g_base_units = SIZE{x, y};
}

SIZE GetDialogBaseUnits() {
  std::lock_guard lock(g_mutex);
  return g_base_units;
}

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
