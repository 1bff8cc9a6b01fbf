/*
 * Holds one table of views behind a lock and answers lookups by a linear search for the id.
 * RegisterResources checks the whole table before it swaps it in, so a reader finds either the old
 * table or the new one. What the lookups return points into the registrant's own arrays, so it
 * stays usable after the lock is released, for as long as those arrays live. The dialog-unit
 * conversions use no shared state.
 */
#include "core/resources.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/guarded.h"

namespace core {
namespace {

struct Registry {
  ResourceTable table;
};

Guarded<Registry>& R() {
  static Guarded<Registry> r;
  return r;
}

template <typename T>
bool IdsUnique(std::span<const T> entries) {
  std::set<UINT> seen;
  for (const T& e : entries) {
    if (!seen.insert(e.id).second) return false;
  }
  return true;
}

// The result points at the array element behind the span, not into the span object.
template <typename T>
const T* FindById(std::span<const T> entries, UINT id) {
  auto it = std::find_if(entries.begin(), entries.end(), [id](const T& e) { return e.id == id; });
  return it == entries.end() ? nullptr : &*it;
}

// For 186 units, base 5 and divisor 4 the product is 930, and (930 + 2) / 4 gives 233. Integer
// division cuts towards zero, so a negative product is negated first: -186 gives -233.
int Scale(int units, int base, int divisor) {
  // Rounded like MulDiv: halves away from zero.
  const long long product = static_cast<long long>(units) * base;
  const long long half = divisor / 2;
  const long long q = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
  return static_cast<int>(q);
}

}  // namespace

bool RegisterResources(const ResourceTable& table) {
  // Ids need to be unique only within their kind: a menu and a dialog may share one.
  if (!IdsUnique(table.strings) || !IdsUnique(table.menus) || !IdsUnique(table.dialogs) || !IdsUnique(table.icons)) {
    return false;
  }
  auto registry = R().Lock();
  registry->table = table;
  return true;
}

void ResetResources() { R().Lock()->table = ResourceTable{}; }

std::optional<std::u16string_view> FindStringResource(UINT id) {
  auto registry = R().Lock();
  const StringResource* s = FindById(registry->table.strings, id);
  if (!s) return std::nullopt;
  return s->text;
}

const MenuResource* FindMenuResource(UINT id) { return FindById(R().Lock()->table.menus, id); }

const DialogTemplate* FindDialogTemplate(UINT id) { return FindById(R().Lock()->table.dialogs, id); }

std::span<const std::uint8_t> FindIconResource(UINT id) {
  auto registry = R().Lock();
  const IconResource* icon = FindById(registry->table.icons, id);
  if (!icon) return {};
  return icon->bmp;
}

int DialogUnitsToPixelsX(int units, DialogBaseUnits base) { return Scale(units, base.x, 4); }

int DialogUnitsToPixelsY(int units, DialogBaseUnits base) { return Scale(units, base.y, 8); }

RECT DialogUnitsToPixels(const RECT& units, DialogBaseUnits base) {
  RECT r;
  r.left = DialogUnitsToPixelsX(units.left, base);
  r.top = DialogUnitsToPixelsY(units.top, base);
  r.right = DialogUnitsToPixelsX(units.right, base);
  r.bottom = DialogUnitsToPixelsY(units.bottom, base);
  return r;
}

SIZE DialogTemplateSizeInPixels(const DialogTemplate& dialog, DialogBaseUnits base) {
  SIZE s;
  s.cx = DialogUnitsToPixelsX(dialog.cx, base);
  s.cy = DialogUnitsToPixelsY(dialog.cy, base);
  return s;
}

}  // namespace core

int LoadString(HINSTANCE, UINT id, LPTSTR buffer, int max) {
  if (!buffer || max < 1) return 0;
  const std::optional<std::u16string_view> text = core::FindStringResource(id);
  if (!text) {
    buffer[0] = u'\0';
    return 0;
  }
  // One place is kept for the terminator: with max 5, a text of 8 characters is cut to 4.
  const std::size_t n = std::min(text->size(), static_cast<std::size_t>(max - 1));
  std::copy_n(text->data(), n, buffer);
  buffer[n] = u'\0';
  return static_cast<int>(n);
}
