/*
 * Ties drawing handles to wrapper objects. A handle given to CGdiObject::Attach is entered in a
 * process-wide map as owned, and the wrapper deletes it when destroyed. FromHandle looks there
 * first, then in a map private to the thread, and only then makes a temporary wrapper, which is
 * how the SelectObject overloads can return the previous selection as an object. Device contexts
 * have only the per-thread map. Temporaries are dropped when the thread goes idle, so a pointer to
 * one must not be kept past that.
 */
#include "afx/cdc.h"

#include "core/event_source.h"
#include "core/guarded.h"

#include <memory>
#include <unordered_map>

namespace {

// Wrappers that own their handle, for SelectObject to hand back.
Guarded<std::unordered_map<HGDIOBJ, CGdiObject*>>& Permanent() {
  // Built on first use, so a wrapper with static storage in another file can attach during
  // start-up.
  static Guarded<std::unordered_map<HGDIOBJ, CGdiObject*>> map;
  return map;
}

// Wrappers made for handles nobody's wrapper owns; they never delete them.
struct TempObjects {
  std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> map;
  ~TempObjects() { Clear(); }
  void Clear() {
    // The wrapper's destructor deletes whatever handle it still holds, so each handle is cleared
    // before the wrappers go.
    for (auto& [h, o] : map) o->m_hObject = nullptr;
    map.clear();
  }
};
thread_local TempObjects t_objects;

struct TempDcs {
  std::unordered_map<HDC, std::unique_ptr<CDC>> map;
  ~TempDcs() { Clear(); }
  void Clear() {
    for (auto& [h, dc] : map) dc->m_hDC = nullptr;
    map.clear();
  }
};
thread_local TempDcs t_dcs;

// Temporary wrappers made by FromHandle live until the thread is idle, as
// callers only hold them within one message.
void FreeTemporaries() {
  t_dcs.Clear();
  t_objects.Clear();
}
[[maybe_unused]] const bool kFreeTemporariesAtIdle = (core::AddIdleHandler(&FreeTemporaries), true);

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  // The object held so far is deleted, not just let go; call Detach first to keep it.
  if (m_hObject) DeleteObject();
  m_hObject = object;
  (*Permanent().Lock())[object] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  if (h) {
    auto permanent = Permanent().Lock();
    auto it = permanent->find(h);
    // Attaching the same handle to a second wrapper overwrites the entry, so only the wrapper now
    // registered may remove it.
    if (it != permanent->end() && it->second == this) permanent->erase(it);
  }
  return h;
}

BOOL CGdiObject::DeleteObject() {
  HGDIOBJ h = Detach();
  // Detach comes first so the map entry is gone before the system can reuse the handle value for a
  // new object.
  return h ? ::DeleteObject(h) : FALSE;
}

BOOL CGdiObject::CreateStockObject(int which) {
  HGDIOBJ h = ::GetStockObject(which);
  if (!h) return FALSE;
  return Attach(h);  // deleting a stock object is a harmless no-op
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  if (!object) return nullptr;
  if (CGdiObject* p = FindPermanent(object)) return p;
  if (CGdiObject* t = FindTemporary(object)) return t;
  CGdiObject* made;
  switch (::GetObjectType(object)) {
    case OBJ_PEN:
      made = new CPen;
      break;
    case OBJ_BRUSH:
      made = new CBrush;
      break;
    case OBJ_FONT:
      made = new CFont;
      break;
    case OBJ_BITMAP:
      made = new CBitmap;
      break;
    default:
      made = new CGdiObject;
      break;
  }
  // Set directly: going through Attach would register this wrapper as owner and leave the object
  // to be deleted with it.
  made->m_hObject = object;
  AddTemporary(object, made);
  return made;
}

void CGdiObject::DeleteTempMap() { t_objects.Clear(); }

CGdiObject* CGdiObject::FindPermanent(HGDIOBJ object) {
  auto permanent = Permanent().Lock();
  auto it = permanent->find(object);
  return it == permanent->end() ? nullptr : it->second;
}

void CGdiObject::AddTemporary(HGDIOBJ object, CGdiObject* wrapper) {
  auto& slot = t_objects.map[object];
  if (slot) slot->m_hObject = nullptr;
  slot.reset(wrapper);
}

CGdiObject* CGdiObject::FindTemporary(HGDIOBJ object) {
  auto it = t_objects.map.find(object);
  return it == t_objects.map.end() ? nullptr : it->second.get();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CSize CBitmap::GetBitmapDimension() const {
  BITMAP bm;
  if (!GetBitmap(&bm)) return CSize();
  return CSize(bm.bmWidth, bm.bmHeight);
}

CDC::~CDC() { DeleteDC(); }

BOOL CDC::Attach(HDC hdc) {
  if (!hdc) return FALSE;
  m_hDC = hdc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  // Attach only overwrites m_hDC, so the DC already held has to be deleted here.
  if (m_hDC) DeleteDC();
  return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() {
  HDC h = Detach();
  return h ? ::DeleteDC(h) : FALSE;
}

CDC* CDC::FromHandle(HDC hdc) {
  if (!hdc) return nullptr;
  // The permanent map has no DCs: a handle that a CDC already owns still gets a separate temporary
  // wrapper here.
  auto& slot = t_dcs.map[hdc];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = hdc;
  }
  return slot.get();
}

void CDC::DeleteTempMap() { t_dcs.Clear(); }

CPen* CDC::SelectObject(CPen* pen) {
  return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr)));
}

CFont* CDC::SelectObject(CFont* font) {
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}

CGdiObject* CDC::SelectStockObject(int which) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(which)));
}

CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  const int x = rect->left, y = rect->top, cx = rect->right - rect->left, cy = rect->bottom - rect->top;
  // For a 10 by 5 rect at 0,0 the top line covers x 0 to 8 and the left line y 0 to 3, while the
  // right and bottom lines run full length, so the top-right and bottom-left corners take
  // bottomRight.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CPoint CDC::MoveTo(int x, int y) {
  POINT old{};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
  SIZE s{};
  ::GetTextExtentPoint32(m_hDC, text, count, &s);
  return CSize(s);
}

CPaintDC::CPaintDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::BeginPaint(hwnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
  // Detach leaves the base destructor nothing to delete: this DC is given back by EndPaint, not
  // DeleteDC.
  Detach();
}

CClientDC::CClientDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetDC(hwnd)); }

CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  Detach();
}

CWindowDC::CWindowDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetWindowDC(hwnd)); }

CWindowDC::~CWindowDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  Detach();
}
