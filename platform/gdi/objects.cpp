// Object and device-context tables, object creation and selection, DC
// attributes and metrics.

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "core/screen.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi.h"
#include "gdi/gdi_state.h"

namespace gdi {
namespace {

// Keeps the tables that turn opaque handles into shared objects and device contexts, and
// implements the calls that create, select, query and delete them. A create call builds an object
// and AddObject gives it a handle; SelectObject then stores a shared pointer to it in the DC's
// state, so a selected object outlives its handle. Drawing code turns a DC into a surface, clip
// and offset through MakeTarget. The tables are shared by every thread, so FindObject, AddObject,
// FindDc, StockObject and MakeTarget, which take no lock themselves, need Mutex() held by their
// caller.
struct Tables {
  // Handles count up and are never reused, so a stale handle finds nothing.
  std::uintptr_t next = 0x10000;
  // One reference per live handle; DeleteObject drops it, while DC states and their saved copies
  // may hold others.
  std::unordered_map<std::uintptr_t, ObjectPtr> objects;
  // The sole owner of each DC: erasing an entry frees the DC and releases the objects its state
  // held.
  std::unordered_map<std::uintptr_t, std::unique_ptr<DeviceContext>> dcs;
  // Indexed by the stock number itself and filled on first use by StockObject.
  ObjectPtr stock[DEFAULT_GUI_FONT + 1];
};

// Built on first call, so code running during static initialisation can already use the tables.
Tables& T() {
  static Tables t;
  return t;
}

// Objects and DCs draw from this one counter, so a number never names both. The first handle is
// 0x10004, the next 0x10008.
std::uintptr_t NextId() { return T().next += 4; }

// Builds the object without a handle; StockObject registers it. The stock flag is what makes
// DeleteObject leave it in place. Numbers without a case give null.
ObjectPtr MakeStock(int which) {
  auto o = std::make_shared<GdiObject>();
  o->stock = true;
  switch (which) {
    case WHITE_BRUSH:
      o->type = OBJ_BRUSH;
      o->data = BrushData{false, kWhite};
      break;
    case LTGRAY_BRUSH:
      o->type = OBJ_BRUSH;
      o->data = BrushData{false, 0xFFC0C0C0u};
      break;
    case GRAY_BRUSH:
      o->type = OBJ_BRUSH;
      o->data = BrushData{false, 0xFF808080u};
      break;
    case DKGRAY_BRUSH:
      o->type = OBJ_BRUSH;
      o->data = BrushData{false, 0xFF404040u};
      break;
    case BLACK_BRUSH:
      o->type = OBJ_BRUSH;
      o->data = BrushData{false, kBlack};
      break;
    case NULL_BRUSH:
      o->type = OBJ_BRUSH;
      o->data = BrushData{true, kWhite};
      break;
    case WHITE_PEN:
      o->type = OBJ_PEN;
      o->data = PenData{PS_SOLID, 1, kWhite};
      break;
    case BLACK_PEN:
      o->type = OBJ_PEN;
      o->data = PenData{PS_SOLID, 1, kBlack};
      break;
    case NULL_PEN:
      o->type = OBJ_PEN;
      o->data = PenData{PS_NULL, 1, kBlack};
      break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      o->type = OBJ_FONT;
      o->data = FontData{RealizeFont(DefaultLogFont())};
      break;
    default:
      return nullptr;
  }
  return o;
}

// The 1 x 1 monochrome bitmap a new memory DC holds.
ObjectPtr StockBitmap() {
  // One bitmap serves all fresh memory DCs, so they start out sharing a single surface.
  static ObjectPtr bmp = [] {
    auto o = std::make_shared<GdiObject>();
    o->type = OBJ_BITMAP;
    o->stock = true;
    auto s = std::make_shared<Surface>(1, 1, PixelFormat::Mono);
    o->data = BitmapData{s};
    return o;
  }();
  // Registered once, on the first call. Stock objects are not erased by DeleteObject, so the
  // handle stays valid afterwards.
  if (!bmp->handle) {
    const std::uintptr_t id = NextId();
    bmp->handle = reinterpret_cast<HGDIOBJ>(id);
    T().objects[id] = bmp;
  }
  return bmp;
}

// Leaves the bitmap slot unset: display DCs have none, and CreateCompatibleDC fills it in itself.
DcState DefaultState() {
  DcState s;
  s.pen = StockObject(BLACK_PEN);
  s.brush = StockObject(WHITE_BRUSH);
  s.font = StockObject(SYSTEM_FONT);
  return s;
}

// The handle is copied out before the move, because dc is empty afterwards.
HDC AddDc(std::unique_ptr<DeviceContext> dc) {
  const std::uintptr_t id = NextId();
  dc->handle = reinterpret_cast<HDC>(id);
  HDC h = dc->handle;
  T().dcs[id] = std::move(dc);
  return h;
}

// Gives null both for a null object and for one of another type, so callers can pass a handle's
// object without checking its type first. The result points into the object and is valid only
// while something keeps that object alive.
template <class T>
T* DataOf(const ObjectPtr& o) {
  return o ? std::get_if<T>(&o->data) : nullptr;
}

}  // namespace

// Recursive, so a thread already holding it may call functions that lock again, such as
// BitmapSurface or AddBitmap.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex m;
  return m;
}

// Returns a shared pointer, so the object survives a later DeleteObject for as long as the caller
// keeps the result.
ObjectPtr FindObject(HGDIOBJ handle) {
  auto it = T().objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == T().objects.end() ? nullptr : it->second;
}

HGDIOBJ AddObject(ObjectPtr object) {
  const std::uintptr_t id = NextId();
  object->handle = reinterpret_cast<HGDIOBJ>(id);
  T().objects[id] = object;
  return object->handle;
}

// The pointer is borrowed from the table and dies with DeleteDC or DestroyDisplayDc, so keep the
// lock for as long as it is used.
DeviceContext* FindDc(HDC hdc) {
  auto it = T().dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  return it == T().dcs.end() ? nullptr : it->second.get();
}

// Creates the object on first request and returns the same one from then on. A number in range
// that MakeStock does not know leaves the slot null.
ObjectPtr StockObject(int which) {
  if (which < 0 || which > DEFAULT_GUI_FONT) return nullptr;
  ObjectPtr& slot = T().stock[which];
  if (!slot) {
    slot = MakeStock(which);
    if (slot) AddObject(slot);
  }
  return slot;
}

HDC CreateDisplayDc(HWND hwnd, POINT origin, const Region& visible) {
  std::lock_guard lock(Mutex());
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DcKind::Display;
  dc->hwnd = hwnd;
  dc->surface = ScreenSurface();
  dc->origin = origin;
  dc->visible = visible;
  // Clipped to the surface here, so that later clips, which only narrow this region, cannot reach
  // past the screen's pixels.
  dc->visible.IntersectWith(RECT{0, 0, dc->surface->width(), dc->surface->height()});
  dc->state = DefaultState();
  return AddDc(std::move(dc));
}

// An unknown handle is ignored.
void DestroyDisplayDc(HDC hdc) {
  std::lock_guard lock(Mutex());
  T().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
}

// Fills out with what a drawing call needs; the clip is in surface coordinates, and dx and dy are
// added to logical coordinates to reach the surface. With origin x 10 and viewport x -5, logical 0
// lands on surface column 5. Returns false when there is no surface to draw on.
bool MakeTarget(DeviceContext& dc, Target& out) {
  if (dc.kind == DcKind::Memory) {
    auto* b = DataOf<BitmapData>(dc.state.bitmap);
    if (!b || !b->surface) return false;
    // Taken afresh from the selected bitmap on each call, because RestoreDC can change the bitmap
    // without touching dc.surface.
    dc.surface = b->surface;
    out.clip = Region(RECT{0, 0, b->surface->width(), b->surface->height()});
  } else {
    out.clip = dc.visible;
  }
  out.surface = dc.surface.get();
  // The user clip is already in surface coordinates, so it is intersected without applying dx and
  // dy.
  if (dc.state.userClip) out.clip.IntersectWith(dc.state.clip);
  // The screen area is reported before anything is drawn, and also for callers that merely want
  // the clip, such as GetClipBox.
  if (dc.kind != DcKind::Memory && !out.clip.empty()) NoteScreenDrawn(out.clip.Bounds());
  out.dx = dc.origin.x + dc.state.viewport.x;
  out.dy = dc.origin.y + dc.state.viewport.y;
  return out.surface != nullptr;
}

// Passes a null surface through as a null handle, so callers need not test it first.
HBITMAP AddBitmap(SurfacePtr surface) {
  if (!surface) return nullptr;
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_BITMAP;
  o->data = BitmapData{std::move(surface)};
  std::lock_guard lock(Mutex());
  return static_cast<HBITMAP>(AddObject(o));
}

SurfacePtr BitmapSurface(HGDIOBJ bitmap) {
  std::lock_guard lock(Mutex());
  // The temporary pointer from FindObject is gone after this line; b stays valid because the table
  // still holds the object while the lock is held.
  auto* b = DataOf<BitmapData>(FindObject(bitmap));
  return b ? b->surface : nullptr;
}

}  // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC) {
  std::lock_guard lock(Mutex());
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DcKind::Memory;
  dc->state = DefaultState();
  dc->state.bitmap = StockBitmap();
  // Cannot throw, since StockBitmap always carries BitmapData.
  dc->surface = std::get<BitmapData>(dc->state.bitmap->data).surface;
  return AddDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard lock(Mutex());
  auto it = T().dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  // A window DC given to DeleteDC instead of ReleaseDC is freed all the same.
  if (it == T().dcs.end()) return FALSE;
  T().dcs.erase(it);
  return TRUE;
}

// Returns the new depth of the stack, which is also the level RestoreDC accepts, so 0 is free to
// mean failure. The copy shares ownership of the selected objects, keeping them alive even if
// their handles are deleted.
int SaveDC(HDC hdc) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc || dc->saved.empty()) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // Negative values count back from the newest: with three saved states, -1 means level 3 and -3
  // means level 1, while -4 gives 0 and is refused below, as is 0 itself.
  const int level = saved < 0 ? n + 1 + saved : saved;
  if (level < 1 || level > n) return FALSE;
  dc->state = dc->saved[static_cast<std::size_t>(level - 1)];
  // Drops the restored level and everything saved after it: restoring level 2 of 3 leaves one
  // state.
  dc->saved.resize(static_cast<std::size_t>(level - 1));
  return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_PEN;
  // Widths outside 1 to 64 are pulled in, so 0 becomes 1 and 100 becomes 64; GetObject reports the
  // adjusted width.
  o->data = PenData{style, std::clamp(width, 1, 64), FromColorRef(color)};
  std::lock_guard lock(Mutex());
  return static_cast<HPEN>(AddObject(o));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  // The width is a POINT, of which x alone is used.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_BRUSH;
  o->data = BrushData{false, FromColorRef(color)};
  std::lock_guard lock(Mutex());
  return static_cast<HBRUSH>(AddObject(o));
}

// A null style returns the shared stock brush, which a later DeleteObject leaves alone. Every
// other style becomes a solid brush of lbColor.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  if (brush->lbStyle == BS_NULL) {
    std::lock_guard lock(Mutex());
    return static_cast<HBRUSH>(StockObject(NULL_BRUSH)->handle);
  }
  return CreateSolidBrush(brush->lbColor);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  LOGFONT lf = *font;
  // The caller's name may fill the whole array, so the copy is terminated before the font code
  // reads it.
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_FONT;
  o->data = FontData{RealizeFont(lf)};
  std::lock_guard lock(Mutex());
  return static_cast<HFONT>(AddObject(o));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  // Multiplied as long long, because two large int sizes would overflow before the comparison.
  if (static_cast<long long>(width) * height > kMaxBitmapPixels) return nullptr;
  PixelFormat format = PixelFormat::Colour;
  {
    // The lock covers just the look at the DC; the surface is allocated after it is released. An
    // unknown DC gives a colour bitmap.
    std::lock_guard lock(Mutex());
    DeviceContext* dc = FindDc(hdc);
    // As the platform does: a memory DC makes bitmaps like the one it holds,
    // so a fresh memory DC (holding its 1 x 1 mono bitmap) makes mono ones.
    if (dc && dc->kind == DcKind::Memory) {
      auto* b = DataOf<BitmapData>(dc->state.bitmap);
      if (b && b->surface && b->surface->mono()) format = PixelFormat::Mono;
    }
  }
  // A zero size gives a 1 x 1 bitmap rather than failing.
  auto s = std::make_shared<Surface>(std::max(width, 1), std::max(height, 1), format);
  return AddBitmap(std::move(s));
}

// When bits is given it must hold stride x height bytes, top row first; the function has no length
// to check it against.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 1 || height < 1 || planes != 1) return nullptr;
  if (static_cast<long long>(width) * height > kMaxBitmapPixels) return nullptr;
  if (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  auto s = std::make_shared<Surface>(width, height, bitsPerPixel == 1 ? PixelFormat::Mono : PixelFormat::Colour);
  if (bits) {
    const auto* p = static_cast<const std::uint8_t*>(bits);
    // Rows are padded to 16 bits: 10 pixels at 1 bit take 2 bytes, and 3 pixels at 24 bits take 9
    // bytes padded to 10.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = p + stride * static_cast<std::size_t>(y);
      for (int x = 0; x < width; ++x) {
        std::uint32_t px;
        if (bitsPerPixel == 1) {
          // The highest bit is the leftmost pixel: x = 0 reads bit 7 of byte 0, and x = 9 reads
          // bit 6 of byte 1.
          px = (row[x / 8] >> (7 - x % 8)) & 1 ? kWhite : kBlack;
        } else {
          const std::uint8_t* q = row + static_cast<std::size_t>(x) * (bitsPerPixel / 8);
          // Bytes come as blue, green, red; a fourth byte at 32 bits is ignored and the pixel is
          // made opaque.
          px = 0xFF000000u | (static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
        }
        s->Put(x, y, px);
      }
    }
  }
  return AddBitmap(std::move(s));
}

HGDIOBJ GetStockObject(int which) {
  std::lock_guard lock(Mutex());
  ObjectPtr o = StockObject(which);
  return o ? o->handle : nullptr;
}

// The object's own type picks the slot it replaces. Null means nothing was changed: an unknown
// handle, an unsupported type, or a bitmap for a display DC.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  ObjectPtr o = FindObject(object);
  if (!dc || !o) return nullptr;
  ObjectPtr* slot = nullptr;
  switch (o->type) {
    case OBJ_PEN:
      slot = &dc->state.pen;
      break;
    case OBJ_BRUSH:
      slot = &dc->state.brush;
      break;
    case OBJ_FONT:
      slot = &dc->state.font;
      break;
    case OBJ_BITMAP:
      // Only memory DCs hold a bitmap.
      if (dc->kind != DcKind::Memory) return nullptr;
      slot = &dc->state.bitmap;
      dc->surface = std::get<BitmapData>(o->data).surface;
      break;
    default:
      return nullptr;
  }
  // Read before the slot is overwritten, since that may release the last reference to a previously
  // deleted object.
  HGDIOBJ previous = *slot ? (*slot)->handle : nullptr;
  *slot = o;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(Mutex());
  auto it = T().objects.find(reinterpret_cast<std::uintptr_t>(object));
  if (it == T().objects.end()) return FALSE;
  // Reports success but keeps the object, so programs may delete stock handles without harming
  // other users of them.
  if (it->second->stock) return TRUE;
  // A DC that still holds the object keeps it alive until it lets go; the
  // handle is gone at once.
  T().objects.erase(it);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  std::lock_guard lock(Mutex());
  if (ObjectPtr o = FindObject(object)) return o->type;
  if (DeviceContext* dc = FindDc(static_cast<HDC>(object))) {
    return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

// A null out asks for the size needed. A buffer that is too small gets 0 and no partial data.
int GetObject(HGDIOBJ object, int size, void* out) {
  std::lock_guard lock(Mutex());
  ObjectPtr o = FindObject(object);
  if (!o || size < 0) return 0;
  if (auto* b = DataOf<BitmapData>(o)) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm;
    bm.bmWidth = b->surface->width();
    bm.bmHeight = b->surface->height();
    // Colour surfaces report 32 bits even if CreateBitmap was given 24-bit data.
    bm.bmBitsPixel = b->surface->mono() ? 1 : 32;
    bm.bmWidthBytes = b->surface->mono() ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (auto* f = DataOf<FontData>(o)) {
    if (!out) return sizeof(LOGFONT);
    if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
    std::memcpy(out, &f->font->logical(), sizeof(LOGFONT));
    return sizeof(LOGFONT);
  }
  if (auto* p = DataOf<PenData>(o)) {
    if (!out) return sizeof(LOGPEN);
    if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
    LOGPEN lp;
    lp.lopnStyle = static_cast<UINT>(p->style);
    lp.lopnWidth.x = p->width;
    lp.lopnColor = ToColorRef(p->colour);
    std::memcpy(out, &lp, sizeof lp);
    return sizeof(LOGPEN);
  }
  if (auto* br = DataOf<BrushData>(o)) {
    if (!out) return sizeof(LOGBRUSH);
    if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH lb;
    lb.lbStyle = br->hollow ? BS_NULL : BS_SOLID;
    lb.lbColor = ToColorRef(br->colour);
    std::memcpy(out, &lb, sizeof lb);
    return sizeof(LOGBRUSH);
  }
  return 0;
}

// A display DC has no bitmap, so asking for one gives null.
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return nullptr;
  ObjectPtr o;
  switch (kind) {
    case OBJ_PEN:
      o = dc->state.pen;
      break;
    case OBJ_BRUSH:
      o = dc->state.brush;
      break;
    case OBJ_FONT:
      o = dc->state.font;
      break;
    case OBJ_BITMAP:
      o = dc->state.bitmap;
      break;
    default:
      break;
  }
  return o ? o->handle : nullptr;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  // The top byte is masked off, so a stored colour can never be mistaken for CLR_INVALID.
  return std::exchange(dc->state.textColour, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC hdc) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  return dc ? dc->state.textColour : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->state.bkColour, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC hdc) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  return dc ? dc->state.bkColour : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  // 0 is the failure result, for a bad mode as well as an unknown DC, and the current mode is then
  // kept.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->state.bkMode, mode);
}

int GetBkMode(HDC hdc) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  return dc ? dc->state.bkMode : 0;
}

// An unknown DC is answered as if it were the screen; a memory DC differs only in BITSPIXEL, when
// it holds a mono bitmap.
int GetDeviceCaps(HDC hdc, int index) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  bool mono = false;
  if (dc && dc->kind == DcKind::Memory) {
    auto* b = DataOf<BitmapData>(dc->state.bitmap);
    mono = b && b->surface && b->surface->mono();
  }
  switch (index) {
    case HORZRES:
      return ScreenWidth();
    case VERTRES:
      return ScreenHeight();
    case BITSPIXEL:
      return mono ? 1 : 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case RASTERCAPS:
      return 0;  // no palette
    default:
      return 0;
  }
}

// Converts the clip's bounds back to logical coordinates by subtracting the offsets: surface
// columns 20 to 60 with dx 15 become 5 to 45. Returns 0 on failure, so an empty clip has its own
// result, 1.
int GetClipBox(HDC hdc, RECT* rect) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !rect || !MakeTarget(*dc, t)) return 0;
  RECT b = t.clip.Bounds();
  if (IsEmptyRect(b)) {
    *rect = RECT{};
    return 1;  // NULLREGION
  }
  *rect = RECT{b.left - t.dx, b.top - t.dy, b.right - t.dx, b.bottom - t.dy};
  return t.clip.rects().size() == 1 ? 2 : 3;  // SIMPLEREGION or COMPLEXREGION
}

namespace {

// Includes the user clip already set, so successive clip calls narrow each other.
Region CurrentClip(DeviceContext& dc) {
  Target t;
  MakeTarget(dc, t);
  return t.clip;
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  Region r = CurrentClip(*dc);
  const int dx = dc->origin.x + dc->state.viewport.x, dy = dc->origin.y + dc->state.viewport.y;
  r.IntersectWith(RECT{left + dx, top + dy, right + dx, bottom + dy});
  dc->state.userClip = true;
  // Stored in surface coordinates, so moving the viewport later does not move the clip. Restoring
  // a state saved earlier brings back the wider one.
  dc->state.clip = r;
  return r.empty() ? 1 : (r.rects().size() == 1 ? 2 : 3);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  Region r = CurrentClip(*dc);
  const int dx = dc->origin.x + dc->state.viewport.x, dy = dc->origin.y + dc->state.viewport.y;
  // Cutting a hole inside a single rectangle leaves several pieces, which is reported as 3.
  r.Subtract(RECT{left + dx, top + dy, right + dx, bottom + dy});
  dc->state.userClip = true;
  dc->state.clip = r;
  return r.empty() ? 1 : (r.rects().size() == 1 ? 2 : 3);
}

// The offset is added to the DC's own origin, so a display DC stays placed at its window; it
// replaces the earlier viewport rather than adding to it.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->state.viewport;
  dc->state.viewport = POINT{x, y};
  return TRUE;
}

// Touches neither the tables nor the lock; sizes come from the core screen metrics, and an unknown
// index gives 0.
int GetSystemMetrics(int index) {
  const core::ScreenMetrics m = core::GetScreenMetrics();
  switch (index) {
    case SM_CXSCREEN:
      return m.width;
    case SM_CYSCREEN:
      return m.height;
    case SM_CYCAPTION:
      return m.caption_height;
    case SM_CYMENU:
      return m.menu_bar_height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 13;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    default:
      return 0;
  }
}
