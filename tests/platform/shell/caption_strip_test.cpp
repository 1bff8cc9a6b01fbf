/*
 * Draws the caption strip on a headless screen under a virtual clock and reads pixels back. The
 * fixture resets the platform and the framebuffer, the test sets a fixed local time and a name,
 * and two helpers sample the screen, one copying a row and one counting white text pixels. Drawing
 * happens only on a call, so each change of time is followed by a new DrawCaptionStrip.
 */
#include "shell/caption_strip.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/clock.h"
#include "core/platform_reset.h"
#include "display/headless_display.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

std::vector<COLORREF> Row(int y, int from, int to) {
  std::vector<COLORREF> out;
  for (int x = from; x < to; ++x) out.push_back(display::ScreenPixel(x, y));
  return out;
}

// Right and bottom are exclusive: (0, 100, 0, 24) covers columns 0 to 99 and rows 0 to 23.
int WhiteIn(int left, int right, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) n += display::ScreenPixel(x, y) == kWhite ? 1 : 0;
  }
  return n;
}

class CaptionStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
  }
  void TearDown() override {
    shell::SetCaptionName(u"");
    core::ResetPlatformForTests();
  }
};

TEST_F(CaptionStrip, DrawsTheNameAndTheClockInTheTopStripOnly) {
  core::ScopedVirtualClock clock;
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 16;
  t.wHour = 9;
  t.wMinute = 5;
  clock->SetLocalTime(t);
  shell::SetCaptionName(u"zintu");
  shell::DrawCaptionStrip();

  const COLORREF strip = display::ScreenPixel(0, 0);
  EXPECT_NE(strip, kWhite);
  EXPECT_EQ(display::ScreenPixel(239, 23), strip);
  EXPECT_GT(WhiteIn(0, 100, 0, 24), 20) << "the name";
  EXPECT_GT(WhiteIn(190, 240, 0, 24), 20) << "the time";
  EXPECT_EQ(display::ScreenPixel(120, 24), kWhite) << "nothing below the strip";

  // The clock follows the platform's local time.
  const std::vector<COLORREF> before = Row(12, 190, 240);
  // The name stays the same, so a changed row has to come from the time.
  t.wHour = 23;
  t.wMinute = 47;
  clock->SetLocalTime(t);
  shell::DrawCaptionStrip();
  EXPECT_NE(Row(12, 190, 240), before);
}

}  // namespace
