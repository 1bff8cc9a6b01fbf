// Fills, lines and shapes. Rectangles are half-open; a line leaves out its
// end pixel, so a closed outline drawn as consecutive lines sets every
// pixel exactly once.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/gdi_state.h"

namespace gdi {
namespace {

// Takes device coordinates. The colour is reduced for a monochrome surface once up front, because
// the rows are written directly and not through Put, which would do it for each pixel.
void FillDevice(Target& t, RECT r, std::uint32_t colour) {
  const std::uint32_t stored = t.surface->mono() ? ToMono(colour) : colour;
  // std::fill_n writes through a raw row pointer, so the rectangle is cut to the surface as well
  // as to the clip. An inverted rectangle becomes empty here and paints nothing.
  r = Intersect(r, RECT{0, 0, t.surface->width(), t.surface->height()});
  for (const RECT& c : t.clip.rects()) {
    RECT i = Intersect(c, r);
    if (IsEmptyRect(i)) continue;
    for (int y = i.top; y < i.bottom; ++y) std::fill_n(t.surface->row(y) + i.left, i.right - i.left, stored);
  }
}

// Tests the clip but not the surface bounds, so it relies on a clip that lies inside the surface.
void PlotDevice(Target& t, int x, int y, std::uint32_t colour) {
  if (t.clip.Contains(x, y)) t.surface->Put(x, y, colour);
}

// A pen wider than one pixel stamps a square centred on each point.
void Stamp(Target& t, int x, int y, int width, std::uint32_t colour) {
  if (width <= 1) {
    PlotDevice(t, x, y, colour);
    return;
  }
  // Width 3 gives half = 1 and covers x-1 to x+1. An even width has no centre pixel and leans
  // right and down: width 2 gives half = 0 and covers x and x+1.
  const int half = (width - 1) / 2;
  FillDevice(t, RECT{x - half, y - half, x - half + width, y - half + width}, colour);
}

// Bresenham's line in integers for all directions: dy is kept negative, and err tells which axis
// steps next. From (0,0) to (3,1), dx = 3, dy = -1 and err starts at 2; the pixels set are (0,0),
// (1,0) and (2,1). When both ends are the same point nothing is drawn.
void LineDevice(Target& t, int x0, int y0, int x1, int y1, const PenData& pen) {
  if (pen.style == PS_NULL) return;
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  while (x != x1 || y != y1) {  // the end point itself is left out
    Stamp(t, x, y, pen.width, pen.colour);
    // Both tests below must use this one value, taken before err changes; a diagonal step is the
    // case where both hold.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Falls back to a default PenData when the context has no pen or the object holds something else,
// so callers need no null check.
PenData PenOf(const DeviceContext& dc) {
  const auto* p = dc.state.pen ? std::get_if<PenData>(&dc.state.pen->data) : nullptr;
  return p ? *p : PenData{};
}

// Null means there is nothing to fill with. The pointer leads into the object selected in the
// context, so use it only while the lock is held.
const BrushData* BrushOf(const DeviceContext& dc) {
  return dc.state.brush ? std::get_if<BrushData>(&dc.state.brush->data) : nullptr;
}

// Pixel centres inside the polygon, alternate (even-odd) rule.
void FillPolygonDevice(Target& t, const std::vector<POINT>& pts, std::uint32_t colour) {
  if (pts.size() < 3) return;
  int minY = pts[0].y, maxY = pts[0].y;
  for (const POINT& p : pts) {
    minY = std::min<int>(minY, p.y);
    maxY = std::max<int>(maxY, p.y);
  }
  // Rows outside the clip are skipped before any crossings are computed, so a very tall polygon
  // costs no more than its visible rows.
  const RECT bounds = t.clip.Bounds();
  minY = std::max<int>(minY, bounds.top);
  maxY = std::min<int>(maxY, bounds.bottom);
  std::vector<double> xs;
  for (int y = minY; y < maxY; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const POINT& a = pts[i];
      const POINT& b = pts[(i + 1) % pts.size()];
      // Vertices have whole coordinates and cy ends in .5, so a scan line never passes through a
      // vertex. Horizontal edges therefore never match, which also keeps the division below from
      // dividing by zero.
      if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
        xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A pixel belongs to the span when its centre does, left end included and right end
      // excluded. Crossings at 2.0 and 5.0 give from = 2 and to = 5, so pixels 2, 3 and 4 are
      // filled. Polygons sharing an edge thus neither overlap nor leave a gap.
      const int from = static_cast<int>(std::ceil(xs[k] - 0.5));
      const int to = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
      FillDevice(t, RECT{from, y, to, y + 1}, colour);
    }
  }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// The brush comes from the argument, not from the context. A hollow brush paints nothing but still
// counts as success.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  ObjectPtr b = FindObject(brush);
  Target t;
  if (!dc || !rect || !b || !MakeTarget(*dc, t)) return 0;
  const auto* bd = std::get_if<BrushData>(&b->data);
  if (!bd) return 0;
  if (!bd->hollow) {
    FillDevice(t, RECT{rect->left + t.dx, rect->top + t.dy, rect->right + t.dx, rect->bottom + t.dy}, bd->colour);
  }
  return 1;
}

// Draws a border one pixel thick inside the rectangle, using the brush and not the pen. An empty
// rectangle returns 0 here, whereas FillRect returns 1 for it.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  ObjectPtr b = FindObject(brush);
  Target t;
  if (!dc || !rect || !b || !MakeTarget(*dc, t)) return 0;
  const auto* bd = std::get_if<BrushData>(&b->data);
  if (!bd || IsEmptyRect(*rect)) return 0;
  if (bd->hollow) return 1;
  const int l = rect->left + t.dx, tp = rect->top + t.dy, r = rect->right + t.dx, bt = rect->bottom + t.dy;
  // For {0, 0, 4, 3} the strips are rows 0 and 2 and columns 0 and 3. Corners are painted twice,
  // which does not show with a solid colour.
  FillDevice(t, RECT{l, tp, r, tp + 1}, bd->colour);
  FillDevice(t, RECT{l, bt - 1, r, bt}, bd->colour);
  FillDevice(t, RECT{l, tp, l + 1, bt}, bd->colour);
  FillDevice(t, RECT{r - 1, tp, r, bt}, bd->colour);
  return 1;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->state.position;
  // The position is kept in the caller's coordinates; LineTo adds the target's offset when it
  // draws.
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !MakeTarget(*dc, t)) return FALSE;
  const POINT from = dc->state.position;
  LineDevice(t, from.x + t.dx, from.y + t.dy, x + t.dx, y + t.dy, PenOf(*dc));
  // The next LineTo starts at this point and sets the pixel that this line left out, so joints in
  // a chain are drawn once.
  dc->state.position = POINT{x, y};
  return TRUE;
}

// Neither reads nor moves the current position. The pixel at the last point stays unset unless
// another segment covers it.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !MakeTarget(*dc, t)) return FALSE;
  const PenData pen = PenOf(*dc);
  for (int i = 0; i + 1 < count; ++i) {
    LineDevice(t, points[i].x + t.dx, points[i].y + t.dy, points[i + 1].x + t.dx, points[i + 1].y + t.dy, pen);
  }
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !MakeTarget(*dc, t)) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const PenData pen = PenOf(*dc);
  const BrushData* brush = BrushOf(*dc);
  const int l = left + t.dx, tp = top + t.dy, r = right + t.dx, b = bottom + t.dy;
  if (pen.style == PS_NULL) {
    // Without an outline the fill covers one pixel less each way.
    if (brush && !brush->hollow) FillDevice(t, RECT{l, tp, r - 1, b - 1}, brush->colour);
    return TRUE;
  }
  // The fill keeps off the one-pixel border, which the four lines below draw.
  if (brush && !brush->hollow) FillDevice(t, RECT{l + 1, tp + 1, r - 1, b - 1}, brush->colour);
  if (r - l < 1 || b - tp < 1) return TRUE;
  // Each line leaves its last corner to the next one. For a 4 by 3 rectangle they set 3, 2, 3 and
  // 2 pixels, 10 in all, which is the whole border.
  LineDevice(t, l, tp, r - 1, tp, pen);
  LineDevice(t, r - 1, tp, r - 1, b - 1, pen);
  LineDevice(t, r - 1, b - 1, l, b - 1, pen);
  LineDevice(t, l, b - 1, l, tp, pen);
  if (r - l == 1 || b - tp == 1) {
    // A one-pixel-wide rectangle: its closing corner is not reached by the
    // lines above.
    FillDevice(t, RECT{l, tp, r, b}, pen.colour);
  }
  return TRUE;
}

// Two points are accepted: the fill then does nothing, and the outline runs there and back. The
// outline is drawn after the fill so that it stays on top.
BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !MakeTarget(*dc, t)) return FALSE;
  std::vector<POINT> pts(points, points + count);
  for (POINT& p : pts) {
    p.x += t.dx;
    p.y += t.dy;
  }
  const BrushData* brush = BrushOf(*dc);
  if (brush && !brush->hollow) FillPolygonDevice(t, pts, brush->colour);
  const PenData pen = PenOf(*dc);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const POINT& a = pts[i];
    const POINT& b = pts[(i + 1) % pts.size()];
    LineDevice(t, a.x, a.y, b.x, b.y, pen);
  }
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !MakeTarget(*dc, t)) return CLR_INVALID;
  const int px = x + t.dx, py = y + t.dy;
  // Put and Get do not check bounds, so both tests must come before them.
  if (!t.clip.Contains(px, py) || !t.surface->Contains(px, py)) return CLR_INVALID;
  t.surface->Put(px, py, FromColorRef(color));
  // Reads the pixel back, so on a monochrome surface the caller gets the black or white that was
  // stored, not the colour asked for.
  return ToColorRef(t.surface->Get(px, py));
}

// A pixel hidden by the clip gives CLR_INVALID even if the surface holds a value there.
COLORREF GetPixel(HDC hdc, int x, int y) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !MakeTarget(*dc, t)) return CLR_INVALID;
  const int px = x + t.dx, py = y + t.dy;
  if (!t.clip.Contains(px, py) || !t.surface->Contains(px, py)) return CLR_INVALID;
  return ToColorRef(t.surface->Get(px, py));
}
