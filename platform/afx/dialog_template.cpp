#include "afx/dialog_template.h"

#include <map>
#include <mutex>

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

DialogTemplate FindDialogTemplate(UINT id) {
  std::lock_guard lock(g_mutex);
  auto it = Templates().find(id);
  return it == Templates().end() ? DialogTemplate{} : it->second;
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
