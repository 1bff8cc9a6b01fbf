/*
 * Gives out display DCs whose clip holds just the screen pixels a window may paint, and runs the
 * paint cycle on top of them. BeginPaint takes the pending update rectangle, draws the border,
 * makes a DC clipped to that rectangle and, if asked, sends WM_ERASEBKGND; EndPaint destroys the
 * DC. GetDC and GetWindowDC use the same clipping without an update rectangle, and ReleaseDC ends
 * them.
 */
#include <vector>

#include "core/message.h"
#include "core/window.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi.h"
#include "gdi/gdi_state.h"
#include "gdi/paint.h"

namespace gdi {
namespace {

RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

bool IsChildWindow(HWND hwnd) { return (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_CHILD) != 0; }

// The screen pixels the window (its client area, or the whole window) may
// paint.
Region VisibleRegion(HWND hwnd, bool clientOnly) {
  // A hidden window gets an empty region, so its DC exists but has no pixel to paint.
  if (!IsWindowVisible(hwnd)) return Region();
  Region region(clientOnly ? core::GetClientScreenRect(hwnd) : WindowRectOf(hwnd));
  for (HWND child : core::GetVisibleChildren(hwnd)) region.Subtract(WindowRectOf(child));
  HWND w = hwnd;
  // Each step up clips to the parent's client area and removes the siblings listed before w. The
  // listing runs from the top down, so stopping at w keeps the pixels it covers of those below.
  while (IsChildWindow(w)) {
    HWND parent = GetParent(w);
    if (!parent) break;
    region.IntersectWith(core::GetClientScreenRect(parent));
    for (HWND sibling : core::GetVisibleChildren(parent)) {
      if (sibling == w) break;  // the rest lie below
      region.Subtract(WindowRectOf(sibling));
    }
    w = parent;
  }
  for (HWND above : core::GetTopLevelWindowsAbove(hwnd)) region.Subtract(WindowRectOf(above));
  return region;
}

HDC MakeDc(HWND hwnd, bool clientOnly, const RECT* clientClip) {
  const RECT client = core::GetClientScreenRect(hwnd);
  const RECT whole = WindowRectOf(hwnd);
  // The origin is what the DC calls (0, 0), while the region stays in screen coordinates. A clip
  // of {0, 0, 50, 20} for a client area at (10, 40) therefore becomes {10, 40, 60, 60}.
  POINT origin = clientOnly ? POINT{client.left, client.top} : POINT{whole.left, whole.top};
  Region visible = VisibleRegion(hwnd, clientOnly);
  if (clientClip) {
    visible.IntersectWith(RECT{clientClip->left + client.left, clientClip->top + client.top,
                               clientClip->right + client.left, clientClip->bottom + client.top});
  }
  return CreateDisplayDc(hwnd, origin, visible);
}

// The one-pixel frame of a WS_BORDER window, in the non-client area.
void DrawFrame(HWND hwnd) {
  if (!(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_BORDER)) return;
  // The border lies outside the client area, so only a whole-window DC reaches it.
  HDC dc = MakeDc(hwnd, false, nullptr);
  const RECT w = WindowRectOf(hwnd);
  RECT r{0, 0, w.right - w.left, w.bottom - w.top};
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DestroyDisplayDc(dc);
}

bool DefaultHandling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
  if (msg == WM_PAINT) {
    // A window that draws nothing of its own still gets its background:
    // no part of it keeps what an earlier screen left there.
    PAINTSTRUCT ps;
    if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
    *result = 0;
    return true;
  }
  if (msg == WM_ERASEBKGND) {
    // BeginPaint passes its DC in wParam; that DC is clipped to the update rectangle, so filling
    // the whole client area changes no more than that.
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT r{};
    GetClientRect(hwnd, &r);
    FillSolidRect(dc, &r, kWindowBackground);
    *result = 1;
    return true;
  }
  return false;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps || !IsWindow(hwnd)) return nullptr;
  *ps = PAINTSTRUCT{};
  RECT update{};
  bool erase = false;
  // With nothing pending the rectangle is empty: the caller still gets a DC and must still call
  // EndPaint.
  if (!core::TakeUpdateRect(hwnd, &update, &erase)) update = RECT{};
  DrawFrame(hwnd);
  ps->rcPaint = update;
  ps->hdc = MakeDc(hwnd, true, &update);
  ps->fErase = erase ? TRUE : FALSE;
  if (erase) {
    // The platform's reset may have dropped the hook; it is set again here,
    // right where the default erase can be needed.
    core::SetDefWindowProcHook(&DefaultHandling);
    // A nonzero answer means the background was erased; otherwise fErase stays TRUE and tells the
    // caller to do it.
    ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  }
  return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  DestroyDisplayDc(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    const SurfacePtr s = ScreenSurface();
    return CreateDisplayDc(nullptr, POINT{0, 0}, Region(RECT{0, 0, s->width(), s->height()}));
  }
  if (!IsWindow(hwnd)) return nullptr;
  return MakeDc(hwnd, true, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(nullptr);
  if (!IsWindow(hwnd)) return nullptr;
  return MakeDc(hwnd, false, nullptr);
}

int ReleaseDC(HWND, HDC hdc) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  // Unknown handles and DCs of other kinds are left alone and give 0.
  if (!dc || dc->kind != DcKind::Display) return 0;
  DestroyDisplayDc(hdc);
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  return dc ? dc->hwnd : nullptr;
}
