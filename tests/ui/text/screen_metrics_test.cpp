/*
 * Checks the screen-size, text conversion, drawing and font helpers against exact numbers and
 * pixels. Tests that depend on the screen size set it first, because it is shared state and not an
 * argument. Drawing goes to 32-bit memory bitmaps, from which single pixels are read back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/screen.h"
#include "ui/screen_metrics.h"

namespace {

TEST(ScreenMetrics, OrientationTableAndRotation) {
  EXPECT_EQ(OrientationOf(240, 320), SCREEN_PORTRAIT);
  EXPECT_EQ(OrientationOf(320, 240), SCREEN_LANDSCAPE);
  EXPECT_EQ(OrientationOf(240, 240), SCREEN_SQUARE);
  core::SetScreenSize(240, 320);
  EXPECT_EQ(GetScreenOrientation(), SCREEN_PORTRAIT);
  EXPECT_EQ(GetScreenW(), 240);
  EXPECT_EQ(GetCaptionH(), 24);
  EXPECT_EQ(GetMenuH(), 26);
  core::RotateScreen();
  EXPECT_EQ(GetScreenOrientation(), SCREEN_LANDSCAPE);  // read afresh, never cached
  EXPECT_EQ(GetScreenW(), 320);
  core::SetScreenSize(240, 320);
}

TEST(ScreenMetrics, WideToNarrowNeedsRoomForTheTerminator) {
  const char16_t* wide = u"Zintu\u00e9";  // 7 bytes in UTF-8 with the terminator... 6 + 1 + 1
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  // Five ASCII letters take one byte each and the accented one takes two, so the terminator brings
  // the need to 8. A size of 7 is refused outright, not filled with a shortened text.
  EXPECT_EQ(WideToNarrow(wide, buffer, 7), 0);
  EXPECT_EQ(buffer[0], 'x');  // nothing written
  EXPECT_EQ(WideToNarrow(wide, buffer, 8), 1);
  EXPECT_STREQ(buffer, "Zintu\xc3\xa9");
}

TEST(ScreenMetrics, DrawCentredBitmapUsesTheScreenSize) {
  core::SetScreenSize(240, 320);
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CBitmap canvas;
  canvas.CreateBitmap(240, 320, 1, 32, nullptr);
  CBitmap* old = screen.SelectObject(&canvas);
  RECT all{0, 0, 240, 320};
  screen.FillSolidRect(&all, RGB(255, 255, 255));

  CBitmap picture;
  picture.CreateBitmap(60, 41, 1, 32, nullptr);  // black
  DrawCentredBitmap(&screen, nullptr, &picture);
  // Across, (240 - 60) / 2 = 90. Down, caption and menu leave 320 - 24 - 26 = 270 rows, and (270 -
  // 41) / 2 rounds down to 114.
  EXPECT_EQ(screen.GetPixel(90, 114), RGB(0, 0, 0));
  EXPECT_EQ(screen.GetPixel(149, 154), RGB(0, 0, 0));
  EXPECT_EQ(screen.GetPixel(89, 114), RGB(255, 255, 255));
  EXPECT_EQ(screen.GetPixel(90, 113), RGB(255, 255, 255));
  EXPECT_EQ(screen.GetPixel(150, 155), RGB(255, 255, 255));
  screen.SelectObject(old);
}

TEST(ScreenMetrics, DrawLineRestoresThePenAndLeavesOutTheEnd) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap canvas;
  canvas.CreateBitmap(10, 10, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&canvas);
  HGDIOBJ penBefore = GetCurrentObject(dc, OBJ_PEN);
  DrawLine(&dc, 0, 5, 6, 5, 1, RGB(255, 0, 0));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), penBefore);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(6, 5), RGB(0, 0, 0));
  // The canvas is destroyed before the DC, and GDI does not delete a bitmap that is still
  // selected.
  dc.SelectObject(old);
}

TEST(ScreenMetrics, ToolkitFont) {
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Bold, FontUnderline::Yes);
  EXPECT_EQ(lf.lfHeight, 17);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfQuality, 1);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"System");
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  // A positive lfHeight asks for a cell height, so tmHeight is the same 17.
  EXPECT_EQ(tm.tmHeight, 17);
  EXPECT_EQ(dc.SelectObject(old), &font);  // the program's own wrapper comes back
}

}  // namespace
