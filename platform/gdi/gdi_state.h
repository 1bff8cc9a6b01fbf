#pragma once

// Inside the drawing layer: the object and device-context tables. Not for
// use outside platform/gdi and platform/display.

#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "gdi/font_engine.h"
#include "gdi/gdi_types.h"
#include "gdi/region.h"
#include "gdi/surface.h"

namespace gdi {

struct PenData {
  int style = PS_SOLID;
  int width = 1;
  std::uint32_t colour = kBlack;
};
struct BrushData {
  bool hollow = false;
  std::uint32_t colour = kWhite;
};
struct FontData {
  FontPtr font;
};
struct BitmapData {
  SurfacePtr surface;
};

struct GdiObject {
  DWORD type = 0;  // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP
  bool stock = false;
  HGDIOBJ handle = nullptr;
  std::variant<PenData, BrushData, FontData, BitmapData> data;
};
using ObjectPtr = std::shared_ptr<GdiObject>;

enum class DcKind { Memory, Display };

struct DcState {
  ObjectPtr pen;
  ObjectPtr brush;
  ObjectPtr font;
  ObjectPtr bitmap;  // memory DCs only
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF bkColour = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT position;
  POINT viewport;  // added to logical coordinates
  bool userClip = false;
  Region clip;  // device coordinates, when userClip
};

struct DeviceContext {
  DcKind kind = DcKind::Memory;
  HDC handle = nullptr;
  HWND hwnd = nullptr;
  SurfacePtr surface;  // what drawing lands in
  POINT origin;        // device position of logical (0, 0) before the viewport
  Region visible;      // device pixels this DC may touch
  DcState state;
  std::vector<DcState> saved;
};

// The lock that guards every table and every surface while it is drawn.
std::recursive_mutex& Mutex();

ObjectPtr FindObject(HGDIOBJ handle);
HGDIOBJ AddObject(ObjectPtr object);
DeviceContext* FindDc(HDC hdc);
ObjectPtr StockObject(int which);

// A device context that draws into the screen (window, client and paint
// DCs). origin is where the DC's (0, 0) lies on the screen; visible is the
// part of the screen it may touch.
HDC CreateDisplayDc(HWND hwnd, POINT origin, const Region& visible);
void DestroyDisplayDc(HDC hdc);

// Where an operation on a DC lands: the surface, the clip in device pixels
// and the shift from logical to device coordinates.
struct Target {
  Surface* surface = nullptr;
  Region clip;
  int dx = 0;
  int dy = 0;
};
bool MakeTarget(DeviceContext& dc, Target& out);

// A bitmap object holding a surface.
HBITMAP AddBitmap(SurfacePtr surface);
SurfacePtr BitmapSurface(HGDIOBJ bitmap);

// The plain per-pixel blit (StretchBlt, or TransparentBlt with a key
// colour) that the row-based blits are checked against, pixel for pixel.
BOOL ReferenceStretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                         int sheight, DWORD rop, const COLORREF* transparent);

// Largest bitmap the layer creates (pixels); bigger requests fail.
inline constexpr long long kMaxBitmapPixels = 16LL * 1024 * 1024;

}  // namespace gdi
