#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "gdi_test_util.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

TEST(GdiBlit, CopyClipsToBothBitmaps) {
  Canvas src(4, 4), dst(6, 6);
  src.Clear(kRed);
  BitBlt(dst.dc(), 3, 3, 10, 10, src.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(dst.Row(2, kRed, 0, 6), "......");
  EXPECT_EQ(dst.Row(3, kRed, 0, 6), "...###");
  EXPECT_EQ(dst.Row(5, kRed, 0, 6), "...###");
  // Source pixels outside the source bitmap leave the destination alone.
  dst.Clear(kWhiteRef);
  BitBlt(dst.dc(), 0, 0, 6, 1, src.dc(), 2, 0, SRCCOPY);
  EXPECT_EQ(dst.Row(0, kRed, 0, 6), "##....");
}

// A tree control lays its drawing over a background picture with a mask:
// colour to mono (the background colour becomes 1), then SRCAND and
// SRCPAINT with mono-to-colour conversion through the text and background
// colours.
TEST(GdiBlit, MaskCompositionWithMonochromeBitmap) {
  const int w = 6, h = 2;
  Canvas tree(w, h), comp(w, h);
  RECT drawn{2, 0, 4, 2};
  FillSolidRect(tree.dc(), &drawn, kRed);
  comp.Clear(kBlue);

  HDC maskDc = CreateCompatibleDC(tree.dc());
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  SetBkColor(tree.dc(), kWhiteRef);
  BitBlt(maskDc, 0, 0, w, h, tree.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(maskDc, 0, 0), kWhiteRef);
  EXPECT_EQ(GetPixel(maskDc, 2, 0), kBlackRef);

  SetBkColor(tree.dc(), kBlackRef);
  SetTextColor(tree.dc(), kWhiteRef);
  BitBlt(tree.dc(), 0, 0, w, h, maskDc, 0, 0, SRCAND);
  EXPECT_EQ(tree.Row(0, kBlackRef, 0, w), "##..##");
  EXPECT_EQ(tree.Row(0, kRed, 0, w), "..##..");

  SetBkColor(comp.dc(), kWhiteRef);
  SetTextColor(comp.dc(), kBlackRef);
  BitBlt(comp.dc(), 0, 0, w, h, maskDc, 0, 0, SRCAND);
  EXPECT_EQ(comp.Row(1, kBlackRef, 0, w), "..##..");
  EXPECT_EQ(comp.Row(1, kBlue, 0, w), "##..##");

  BitBlt(comp.dc(), 0, 0, w, h, tree.dc(), 0, 0, SRCPAINT);
  EXPECT_EQ(comp.Row(0, kRed, 0, w), "..##..");
  EXPECT_EQ(comp.Row(0, kBlue, 0, w), "##..##");

  SelectObject(maskDc, oldMask);
  DeleteObject(mask);
  DeleteDC(maskDc);
}

TEST(GdiBlit, MonoBitmapFromBitsAndCompatibleBitmapOfAFreshMemoryDc) {
  // Rows padded to 16 bits, most significant bit first, 1 = white.
  const unsigned char bits[] = {0xA0, 0x00, 0x40, 0x00};
  HBITMAP bmp = CreateBitmap(3, 2, 1, 1, bits);
  BITMAP info;
  ASSERT_EQ(GetObject(bmp, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 1);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  EXPECT_EQ(GetPixel(mem, 0, 0), kWhiteRef);
  EXPECT_EQ(GetPixel(mem, 1, 0), kBlackRef);
  EXPECT_EQ(GetPixel(mem, 1, 1), kWhiteRef);
  // Colours drawn into a mono bitmap become black or white.
  SetPixel(mem, 2, 1, RGB(200, 200, 200));
  EXPECT_EQ(GetPixel(mem, 2, 1), kWhiteRef);
  SelectObject(mem, old);
  DeleteObject(bmp);

  // A memory DC that still holds its stock bitmap makes mono bitmaps.
  HBITMAP compatible = CreateCompatibleBitmap(mem, 4, 4);
  GetObject(compatible, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(compatible);
  DeleteDC(mem);
}

TEST(GdiBlit, StretchAndTransparentCopies) {
  Canvas src(2, 2), dst(8, 4);
  SetPixel(src.dc(), 0, 0, kRed);
  SetPixel(src.dc(), 1, 1, kBlue);
  StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(dst.Row(0, kRed, 0, 4), "##..");
  EXPECT_EQ(dst.Row(1, kRed, 0, 4), "##..");
  EXPECT_EQ(dst.Row(3, kBlue, 0, 4), "..##");

  // Magenta is left out; the destination shows through.
  Canvas icon(2, 1), back(2, 1);
  SetPixel(icon.dc(), 0, 0, RGB(255, 0, 255));
  SetPixel(icon.dc(), 1, 0, kRed);
  back.Clear(kBlue);
  TransparentImage(back.dc(), 0, 0, 2, 1, icon.bitmap(), 0, 0, 2, 1, RGB(255, 0, 255));
  EXPECT_EQ(back.At(0, 0), kBlue);
  EXPECT_EQ(back.At(1, 0), kRed);
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmapReadsTheOldPixels) {
  Canvas c(6, 1);
  SetPixel(c.dc(), 0, 0, kRed);
  SetPixel(c.dc(), 1, 0, kBlue);
  BitBlt(c.dc(), 1, 0, 5, 1, c.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(c.At(1, 0), kRed);
  EXPECT_EQ(c.At(2, 0), kBlue);
}

}  // namespace
