/*
 * Paints a sample window on the headless screen and checks single pixels, the PNG made from the
 * screen, and the size after a rotation. Each test creates the window, calls display::Settle so
 * that the painting is done, and only then reads the screen. The PNG is decoded again through the
 * gdi image loader, so encoder and loader are tested against each other. The fixture resets the
 * platform around each test, and the screen before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "afx/cdc.h"
#include "core/message.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "core/window.h"
#include "display/headless_display.h"
#include "display/png_writer.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi_state.h"
#include "gdi/images.h"

namespace {

// A screen a person can look at: a title band, bold and underlined text, a
// wrapped paragraph and some shapes.
LRESULT ShowcaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
  CPaintDC dc(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  // Both tests probe this band two pixels below the top of the work area, so its place and colour
  // must stay in step with them.
  RECT band{0, 0, client.right, 20};
  dc.FillSolidRect(&band, RGB(166, 202, 240));
  dc.SetBkMode(TRANSPARENT);
  LOGFONT lf;
  lf.lfHeight = 17;
  lf.lfWeight = FW_BOLD;
  CFont bold;
  bold.CreateFontIndirect(&lf);
  // Keeps the font that was selected first. It goes back in after the link text, so neither local
  // CFont is still selected when it is destroyed at the end of the function.
  CFont* old = dc.SelectObject(&bold);
  dc.DrawText(CString(u"Zintu test window"), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = 1;
  CFont link;
  link.CreateFontIndirect(&lf);
  dc.SelectObject(&link);
  dc.SetTextColor(RGB(0, 0, 255));
  RECT linkRect{5, 24, client.right - 5, 44};
  dc.DrawText(CString(u"A link, underlined"), &linkRect, DT_LEFT | DT_SINGLELINE);
  dc.SelectObject(old);
  dc.SetTextColor(RGB(0, 0, 0));
  RECT para{5, 48, client.right - 5, 200};
  // Without DT_NOPREFIX, a doubled ampersand stands for one literal ampersand, and a single one
  // marks the next letter as a mnemonic.
  dc.DrawText(CString(u"The quick brown fox jumps over the lazy dog. \u00c4\u00d6\u00dc \u00e9\u00e8 "
                      u"Tom && Jerry, &Menu, and a longer line that wraps at the edge."),
              &para, DT_WORDBREAK);
  CPen pen(PS_SOLID, 1, RGB(51, 102, 153));
  CPen* oldPen = dc.SelectObject(&pen);
  dc.MoveTo(5, 205);
  dc.LineTo(client.right - 5, 205);
  dc.SelectObject(oldPen);
  CBrush brush(RGB(255, 153, 153));
  CBrush* oldBrush = dc.SelectObject(&brush);
  POINT tri[] = {{20, 215}, {40, 225}, {20, 235}};
  dc.Polygon(tri, 3);
  dc.SelectObject(oldBrush);
  // A null brush fills nothing, so the rectangle shows only its outline, unlike the filled
  // triangle.
  dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(60, 212, 120, 238);
  return 0;
}

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    WNDCLASS wc;
    wc.lpfnWndProc = &ShowcaseProc;
    wc.lpszClassName = u"Showcase";
    RegisterClass(&wc);
  }
  void TearDown() override { core::ResetPlatformForTests(); }
};

std::filesystem::path SnapshotDir() {
  // The environment variable, read at run time, wins over the build-time macro of the same name.
  const char* env = std::getenv("ZINTU_BINARY_DIR");
  return std::filesystem::path(env ? env : ZINTU_BINARY_DIR) / "snapshots";
}

TEST_F(Headless, SnapshotOfATestWindowRoundTrips) {
  const RECT work = core::GetWorkArea();
  HWND w = CreateWindowEx(0, u"Showcase", u"", WS_POPUP | WS_VISIBLE, work.left, work.top, work.right - work.left,
                          work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  display::Settle();
  EXPECT_EQ(display::ScreenPixel(2, work.top + 2), RGB(166, 202, 240));
  // A column left of the screen must give CLR_INVALID, not a pixel from elsewhere in the buffer.
  EXPECT_EQ(display::ScreenPixel(-1, 0), CLR_INVALID);

  const auto file = SnapshotDir() / "headless_test_window.png";
  ASSERT_TRUE(display::WriteSnapshot(file));
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HBITMAP back = gdi::LoadImageFromMemory(png);
  ASSERT_NE(back, nullptr);
  const auto decoded = gdi::BitmapSurface(back);
  const auto screen = gdi::ScreenSurface();
  // The size checks are fatal because the loop below reads 240 by 320 pixels from both surfaces.
  ASSERT_EQ(decoded->width(), 240);
  ASSERT_EQ(decoded->height(), 320);
  // Mismatches are counted, so a bad image gives one failure with a total instead of up to 76,800
  // messages.
  int differing = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) differing += decoded->Get(x, y) != screen->Get(x, y);
  EXPECT_EQ(differing, 0);
  DeleteObject(back);
}

TEST_F(Headless, RotatedScreenSnapshotHasTheNewSize) {
  HWND w =
      CreateWindowEx(0, u"Showcase", u"", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, nullptr, nullptr, nullptr);
  // The window is created only 240 wide. The probe at x = 310 further down can hit its band only
  // if the window has grown with the rotated screen.
  core::SetFullScreen(w, true);
  display::Settle();
  core::RotateScreen();
  display::Settle();
  const auto png = display::EncodePng(*gdi::ScreenSurface());
  HBITMAP back = gdi::LoadImageFromMemory(png);
  BITMAP bm;
  ASSERT_TRUE(GetObject(back, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 320);
  EXPECT_EQ(bm.bmHeight, 240);
  // The title band now spans the wider screen.
  EXPECT_EQ(display::ScreenPixel(310, core::GetWorkArea().top + 2), RGB(166, 202, 240));
  DeleteObject(back);
  EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "headless_test_window_landscape.png"));
}

}  // namespace
