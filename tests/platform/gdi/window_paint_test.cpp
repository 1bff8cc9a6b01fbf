/*
 * Checks which window's pixels reach the screen when windows overlap, hide, rotate or die, and
 * which areas the screen reports as drawn. Make creates a window of a test class and stores its
 * colour in g_windows; TestProc looks the window up there, paints it and records what it was
 * given. Invalidated areas are painted when Pump runs the pending messages, so a test pumps before
 * it reads the screen with ScreenAt. The fixture resets the platform, the screen and g_windows for
 * each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/message.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "core/window.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi.h"
#include "gdi/paint.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);

// What TestProc should do for one window, and what it saw at the last WM_PAINT. With fill off, the
// result of the background erase stays visible; with eraseHandled on, the default erase is
// skipped.
struct Painted {
  COLORREF colour = RGB(255, 255, 255);
  bool fill = true;
  bool eraseHandled = false;
  int paints = 0;
  RECT lastClient{};
  RECT lastUpdate{};
};
std::map<HWND, Painted> g_windows;

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // find, not operator[], so that no entry is made here. A new window has none until
  // CreateWindowEx has returned, and its messages until then go to DefWindowProc.
  auto it = g_windows.find(hwnd);
  if (it != g_windows.end()) {
    Painted& p = it->second;
    if (msg == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      GetClientRect(hwnd, &p.lastClient);
      p.lastUpdate = ps.rcPaint;
      // Fills the whole client area on purpose: the DC from BeginPaint has to confine it to the
      // update rectangle and keep it off other windows.
      if (p.fill) FillSolidRect(dc, &p.lastClient, p.colour);
      EndPaint(hwnd, &ps);
      ++p.paints;
      return 0;
    }
    // Nonzero says that the background has been erased, though nothing was drawn.
    if (msg == WM_ERASEBKGND && p.eraseHandled) return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

COLORREF ScreenAt(int x, int y) { return gdi::ToColorRef(gdi::ScreenSurface()->Get(x, y)); }

class WindowPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    g_windows.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = &TestProc;
    wc.lpszClassName = u"PaintTest";
    RegisterClass(&wc);
  }
  void TearDown() override {
    core::ResetPlatformForTests();
    g_windows.clear();
  }
  // Takes edges and passes on width and height: {50, 50, 150, 150} is 100 by 100. The colour is
  // stored only after the window exists, so the first paint has to come from a later Pump.
  HWND Make(DWORD style, RECT r, HWND parent, COLORREF colour) {
    HWND h = CreateWindowEx(0, u"PaintTest", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                            nullptr, nullptr, nullptr);
    g_windows[h].colour = colour;
    return h;
  }
  void Pump() { core::PumpPending(); }
};

TEST_F(WindowPaint, AParentNeverPaintsOverItsVisibleChildren) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, kRed);
  HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 30}, parent, kBlue);
  Pump();
  EXPECT_EQ(ScreenAt(5, 5), kRed);
  EXPECT_EQ(ScreenAt(10, 10), kBlue);
  EXPECT_EQ(ScreenAt(29, 29), kBlue);
  // The child covers pixels 10 to 29, so 30 belongs to the parent again.
  EXPECT_EQ(ScreenAt(30, 30), kRed);

  const int childPaints = g_windows[child].paints;
  InvalidateRect(parent, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(15, 15), kBlue);  // untouched by the parent's fill
  // Invalidating the parent must not make the child paint; its pixels are still blue because the
  // parent's fill went around them.
  EXPECT_EQ(g_windows[child].paints, childPaints);

  // A hidden child no longer holds its place.
  ShowWindow(child, SW_HIDE);
  Pump();
  EXPECT_EQ(ScreenAt(15, 15), kRed);
}

TEST_F(WindowPaint, AWindowBelowNeverPaintsOverOneAbove) {
  HWND lower = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, kRed);
  HWND upper = Make(WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150}, nullptr, kGreen);
  Pump();
  BringWindowToTop(upper);
  Pump();
  // Only the lower window is made to paint, so green at (60, 60) means that the fill was clipped,
  // not that the upper window repaired it.
  InvalidateRect(lower, nullptr, FALSE);
  Pump();
  EXPECT_EQ(ScreenAt(60, 60), kGreen);
  EXPECT_EQ(ScreenAt(40, 40), kRed);
  // Siblings: the one above keeps its pixels too.
  HWND a = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, lower, kBlue);
  // The two children share columns 10 to 19. Column 5 belongs to a alone, while column 15 lies in
  // the overlap, where b is on top.
  HWND b = Make(WS_CHILD | WS_VISIBLE, RECT{10, 0, 30, 20}, lower, kGreen);
  Pump();
  BringWindowToTop(b);
  InvalidateRect(a, nullptr, FALSE);
  Pump();
  EXPECT_EQ(ScreenAt(5, 5), kBlue);
  EXPECT_EQ(ScreenAt(15, 5), kGreen);
}

TEST_F(WindowPaint, UpdateRectangleClipsThePaintAndDefaultEraseIsWhite) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, kRed);
  Pump();
  g_windows[w].colour = kBlue;
  RECT part{0, 0, 10, 10};
  InvalidateRect(w, &part, FALSE);
  Pump();
  EXPECT_EQ(g_windows[w].lastUpdate.right, 10);
  EXPECT_EQ(ScreenAt(5, 5), kBlue);
  EXPECT_EQ(ScreenAt(15, 15), kRed);  // outside the update rectangle

  // With no fill, the erase asked for by TRUE is the only thing that changes the pixels.
  g_windows[w].fill = false;
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(15, 15), RGB(255, 255, 255));  // the default erase

  g_windows[w].fill = true;
  g_windows[w].colour = kGreen;
  Pump();
  // Paints the window green first, so that a default erase to white would be noticed below.
  InvalidateRect(w, nullptr, FALSE);
  Pump();
  g_windows[w].fill = false;
  g_windows[w].eraseHandled = true;
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(15, 15), kGreen);  // the window erased (nothing) itself
}

TEST_F(WindowPaint, RotationRepaintsAtTheNewSize) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 320}, nullptr, kBlue);
  core::SetFullScreen(w, true);
  Pump();
  const int before = g_windows[w].paints;
  core::RotateScreen();
  Pump();
  EXPECT_GT(g_windows[w].paints, before);
  EXPECT_EQ(g_windows[w].lastClient.right, 320);
  EXPECT_EQ(gdi::ScreenSurface()->width(), 320);
  const RECT work = core::GetWorkArea();
  // Column 300 exists only on the turned screen. The row is counted from the top of the work area.
  EXPECT_EQ(ScreenAt(300, work.top + 10), kBlue);
  core::RotateScreen();
  Pump();
  EXPECT_EQ(g_windows[w].lastClient.right, 240);
}

// True if some rectangle holds the point; right and bottom are exclusive.
bool Covers(const std::vector<RECT>& areas, int x, int y) {
  for (const RECT& r : areas) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

// A display sends its window only what was drawn since its last frame.
TEST_F(WindowPaint, TheScreenTellsWhichAreasWereDrawnSinceItWasLastAsked) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 20}, nullptr, kRed);
  HWND bottom = Make(WS_POPUP | WS_VISIBLE, RECT{0, 300, 240, 320}, nullptr, kBlue);
  Pump();
  // A new framebuffer is all new.
  std::vector<RECT> damage = gdi::TakeScreenDamage();
  EXPECT_TRUE(Covers(damage, 0, 0) && Covers(damage, 239, 319) && Covers(damage, 120, 160));
  EXPECT_TRUE(gdi::TakeScreenDamage().empty()) << "taken once";

  // A part of one window: that part.
  RECT part{5, 5, 15, 10};
  // The window sits at the screen's origin, so its client coordinates are also screen coordinates
  // and the damage can be compared directly.
  InvalidateRect(top, &part, FALSE);
  Pump();
  damage = gdi::TakeScreenDamage();
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0].left, 5);
  EXPECT_EQ(damage[0].top, 5);
  EXPECT_EQ(damage[0].right, 15);
  EXPECT_EQ(damage[0].bottom, 10);

  // Areas far apart stay apart; the middle of the screen is not sent.
  InvalidateRect(top, nullptr, FALSE);
  InvalidateRect(bottom, nullptr, FALSE);
  Pump();
  damage = gdi::TakeScreenDamage();
  EXPECT_TRUE(Covers(damage, 0, 0) && Covers(damage, 239, 319));
  // The strips are rows 0 to 19 and 300 to 319. One rectangle around both would contain (120,
  // 160).
  EXPECT_FALSE(Covers(damage, 120, 160));

  // Many small areas: a few rectangles that still cover every one.
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < 10; ++i) SetPixel(screen, 20 * i, 30 * i, kGreen);
  ReleaseDC(nullptr, screen);
  damage = gdi::TakeScreenDamage();
  // Ten separate pixels have to fit into the limit. Merging may add area but must not lose a
  // point.
  EXPECT_LE(damage.size(), gdi::kMaxDamageRects);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(Covers(damage, 20 * i, 30 * i)) << i;

  // Drawing that cannot reach the screen adds nothing: a memory bitmap, a
  // hidden window.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(10, 10, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  SetPixel(mem, 1, 1, kRed);
  // The bitmap has to leave the DC before it is deleted.
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ShowWindow(bottom, SW_HIDE);
  Pump();
  // Hiding the window uncovers what was below it. That damage is taken and dropped here, so the
  // last check sees only the drawing into the hidden window.
  gdi::TakeScreenDamage();
  HDC hidden = GetDC(bottom);
  RECT all{0, 0, 240, 20};
  FillSolidRect(hidden, &all, kGreen);
  ReleaseDC(bottom, hidden);
  EXPECT_TRUE(gdi::TakeScreenDamage().empty());
}

TEST_F(WindowPaint, DcsOfHiddenOrDeadWindowsDrawNothing) {
  // Created without WS_VISIBLE, so its DC has no visible pixels and the fill must leave the screen
  // white.
  HWND w = Make(WS_POPUP, RECT{0, 0, 50, 50}, nullptr, kRed);
  HDC dc = GetDC(w);
  RECT r{0, 0, 50, 50};
  FillSolidRect(dc, &r, kRed);
  ReleaseDC(w, dc);
  EXPECT_EQ(ScreenAt(5, 5), RGB(255, 255, 255));
  DestroyWindow(w);
  // A destroyed window gets no DC at all.
  EXPECT_EQ(GetDC(w), nullptr);
  // The screen DC covers everything.
  HDC screen = GetDC(nullptr);
  // The last pixel of the 240 by 320 screen, where no window is.
  SetPixel(screen, 239, 319, kRed);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(ScreenAt(239, 319), kRed);
}

}  // namespace
