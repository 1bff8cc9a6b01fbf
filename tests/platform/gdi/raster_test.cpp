/*
 * Checks GDI shape drawing pixel by pixel: fills, lines, outlines, polygons, clipping and saved
 * state. A test draws through the DC of a small Canvas and reads the result back with Row, At or
 * Ink; Row gives a string with # where a pixel has the asked colour and a dot elsewhere. Pens and
 * brushes that were selected are swapped out again before DeleteObject. The metrics test works on
 * the global screen size instead, and turns the screen back before it ends.
 */
#include <gtest/gtest.h>

#include "core/screen.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi.h"
#include "gdi_test_util.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);

TEST(GdiRaster, FillRectLeavesOutRightAndBottom) {
  Canvas c(8, 6);
  // Right and bottom are exclusive: {2, 1, 5, 3} covers columns 2 to 4 and rows 1 to 2, three
  // pixels by two.
  RECT r{2, 1, 5, 3};
  HBRUSH b = CreateSolidBrush(kRed);
  FillRect(c.dc(), &r, b);
  DeleteObject(b);
  EXPECT_EQ(c.Row(0, kRed, 0, 8), "........");
  EXPECT_EQ(c.Row(1, kRed, 0, 8), "..###...");
  EXPECT_EQ(c.Row(2, kRed, 0, 8), "..###...");
  EXPECT_EQ(c.Row(3, kRed, 0, 8), "........");
  // An empty or inverted rectangle draws nothing.
  RECT inverted{5, 5, 2, 2};
  FillSolidRect(c.dc(), &inverted, kBlackRef);
  // The ink still ends where the first fill did, after row 2. Had the inverted rectangle been
  // swapped into order, it would have blackened rows 2 to 4 and moved the bottom to 5.
  EXPECT_EQ(c.Ink(kWhiteRef).bottom, 3);
}

TEST(GdiRaster, LineToLeavesOutTheEndPixel) {
  struct Case {
    POINT from, to;
    // The longer of the two distances: {1, 1} to {5, 5} moves 4 both ways and gives 4 pixels,
    // since the start is drawn and the end is not.
    int pixels;
  };
  const Case cases[] = {
      {{1, 1}, {6, 1}, 5},  // horizontal
      {{1, 1}, {1, 5}, 4},  // vertical
      {{1, 1}, {5, 5}, 4},  // diagonal
      {{6, 4}, {1, 4}, 5},  // right to left
      {{3, 3}, {3, 3}, 0},  // zero length draws nothing
  };
  for (const Case& k : cases) {
    // A new canvas for each case, so that the count below holds one line only.
    Canvas c(8, 8);
    MoveToEx(c.dc(), k.from.x, k.from.y, nullptr);
    LineTo(c.dc(), k.to.x, k.to.y);
    int n = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) n += c.At(x, y) == kBlackRef;
    EXPECT_EQ(n, k.pixels) << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
    if (k.pixels > 0) {
      EXPECT_EQ(c.At(k.from.x, k.from.y), kBlackRef);
    }
    EXPECT_EQ(c.At(k.to.x, k.to.y), kWhiteRef);
  }
}

TEST(GdiRaster, SelectObjectReturnsThePreviousObjectAndPenColourIsUsed) {
  Canvas c(6, 3);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(c.dc(), red);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 4, 1);
  // Putting the old pen back returns the red one, which is then no longer selected and can be
  // deleted.
  EXPECT_EQ(SelectObject(c.dc(), old), red);
  DeleteObject(red);
  EXPECT_EQ(c.Row(1, kRed, 0, 6), "####..");
  // A deleted handle names nothing.
  EXPECT_EQ(SelectObject(c.dc(), red), nullptr);
  EXPECT_EQ(GetObjectType(red), 0u);
}

TEST(GdiRaster, RectangleWithNullBrushDrawsOnlyTheOutline) {
  Canvas c(7, 6);
  HGDIOBJ old = SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
  // The outline lies inside the exclusive right and bottom edges: columns 1 to 5 and rows 1 to 4.
  Rectangle(c.dc(), 1, 1, 6, 5);
  SelectObject(c.dc(), old);
  EXPECT_EQ(c.Row(0, kBlackRef, 0, 7), ".......");
  EXPECT_EQ(c.Row(1, kBlackRef, 0, 7), ".#####.");
  EXPECT_EQ(c.Row(2, kBlackRef, 0, 7), ".#...#.");
  EXPECT_EQ(c.Row(3, kBlackRef, 0, 7), ".#...#.");
  EXPECT_EQ(c.Row(4, kBlackRef, 0, 7), ".#####.");
  EXPECT_EQ(c.Row(5, kBlackRef, 0, 7), ".......");
}

TEST(GdiRaster, RectangleFillsInsideWithTheBrush) {
  Canvas c(6, 5);
  HBRUSH b = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(c.dc(), b);
  Rectangle(c.dc(), 0, 0, 5, 4);
  SelectObject(c.dc(), old);
  DeleteObject(b);
  // The outline takes columns 0 and 4, which leaves columns 1 to 3 of row 1 to the brush.
  EXPECT_EQ(c.Row(1, kRed, 0, 6), ".###..");
  EXPECT_EQ(c.Row(1, kBlackRef, 0, 6), "#...#.");
  EXPECT_EQ(c.Row(3, kBlackRef, 0, 6), "#####.");
}

TEST(GdiRaster, PolygonFillsAndOutlines) {
  Canvas c(10, 10);
  HBRUSH b = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(c.dc(), b);
  // Without a pen the outline adds no pixels, so the rows below show the fill alone.
  HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // A right triangle pointing right, as the tab bar's arrows are drawn.
  POINT pts[] = {{2, 1}, {6, 5}, {2, 9}};
  Polygon(c.dc(), pts, 3);
  SelectObject(c.dc(), oldPen);
  SelectObject(c.dc(), oldBrush);
  DeleteObject(b);
  // Pixel centres inside the shape are filled.
  EXPECT_EQ(c.Row(1, kRed, 0, 10), "..........");
  // On row 2 the centre line is y = 2.5, where the slanted edge is at x = 3.5. The centre of
  // column 2 (2.5) is inside; that of column 3 lies on the edge and is left out. Row 1 stays empty
  // for the same reason: its edge is at 2.5.
  EXPECT_EQ(c.Row(2, kRed, 0, 10), "..#.......");
  EXPECT_EQ(c.Row(3, kRed, 0, 10), "..##......");
  EXPECT_EQ(c.Row(4, kRed, 0, 10), "..###.....");
  EXPECT_EQ(c.Row(5, kRed, 0, 10), "..###.....");
  EXPECT_EQ(c.Row(7, kRed, 0, 10), "..#.......");
  EXPECT_EQ(c.Row(8, kRed, 0, 10), "..........");
}

TEST(GdiRaster, WidePenAndClipRect) {
  Canvas c(10, 10);
  HPEN p = CreatePen(PS_SOLID, 3, kRed);
  HGDIOBJ old = SelectObject(c.dc(), p);
  // Rows 0 to 4 stay drawable. A 3 pixel pen along y = 4 needs rows 3 to 5, so its last row is cut
  // off.
  IntersectClipRect(c.dc(), 0, 0, 10, 5);
  MoveToEx(c.dc(), 2, 4, nullptr);
  LineTo(c.dc(), 8, 4);
  SelectObject(c.dc(), old);
  DeleteObject(p);
  // A thin line would cover columns 2 to 7; the wide pen adds one column at both ends.
  EXPECT_EQ(c.Row(3, kRed, 0, 10), ".########.");
  EXPECT_EQ(c.Row(4, kRed, 0, 10), ".########.");
  EXPECT_EQ(c.Row(5, kRed, 0, 10), "..........");  // clipped
  RECT box;
  // 2 is SIMPLEREGION: the clip is a single rectangle.
  EXPECT_EQ(GetClipBox(c.dc(), &box), 2);
  EXPECT_EQ(box.bottom, 5);
}

TEST(GdiRaster, SaveAndRestoreKeepTheDrawingState) {
  Canvas c(4, 4);
  // The state is saved before the changes, so restoring must bring back both the text colour and
  // the black pen.
  const int saved = SaveDC(c.dc());
  SetTextColor(c.dc(), kRed);
  HGDIOBJ white = GetStockObject(WHITE_PEN);
  SelectObject(c.dc(), white);
  RestoreDC(c.dc(), saved);
  EXPECT_EQ(GetTextColor(c.dc()), kBlackRef);
  EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
}

TEST(GdiRaster, SystemMetricsFollowRotation) {
  core::SetScreenSize(240, 320);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 24);
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 26);
  // Read after SetScreenSize, so that the difference counts the rotation alone.
  const auto generation = gdi::ScreenGeneration();
  core::RotateScreen();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
  EXPECT_EQ(gdi::ScreenSurface()->width(), 320);
  EXPECT_EQ(gdi::ScreenGeneration(), generation + 1);
  // The screen size is global; the second turn leaves it at 240 by 320 again.
  core::RotateScreen();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
}

}  // namespace
