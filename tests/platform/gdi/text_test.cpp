/*
 * Checks how text is measured and drawn: font metrics, extents, fallback faces, line breaking,
 * prefixes, alignment and the glyph cache. Many tests measure with Extent or DT_CALCRECT, draw the
 * same text on a Canvas and compare the ink with the measured box. The exact look of glyphs
 * depends on the installed fonts, so checks of ink use bounds, while cell and line heights are
 * exact. MakeFont hands a font to the test, which selects it out of the DC before deleting it.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gdi/font_engine.h"
#include "gdi/gdi.h"
#include "gdi_test_util.h"

namespace {

// The caller owns the font and must delete it once it is no longer selected.
HFONT MakeFont(int height, int weight, bool underline = false) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfQuality = 1;
  std::u16string name = u"System";
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirect(&lf);
}

// Width in the font now selected in dc. The length is passed along, so the view needs no
// terminator and may be a prefix of a longer string.
int Extent(HDC dc, std::u16string_view s) {
  SIZE size;
  GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
  return size.cx;
}

TEST(GdiText, MetricsOfTheStockAndToolkitFonts) {
  Canvas c(10, 10);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 16);  // the stock default font
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(tm.tmExternalLeading, 0);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);

  HFONT f = MakeFont(17, FW_BOLD);
  HGDIOBJ old = SelectObject(c.dc(), f);
  EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
  ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 17);  // a positive height is the cell height
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  // Measured while the bold font is selected, for the comparison with the normal weight below.
  const int bold = Extent(c.dc(), u"Contacts");
  SelectObject(c.dc(), old);
  DeleteObject(f);
  HFONT normal = MakeFont(17, FW_NORMAL);
  old = SelectObject(c.dc(), normal);
  EXPECT_LT(Extent(c.dc(), u"Contacts"), bold);
  SelectObject(c.dc(), old);
  DeleteObject(normal);
}

TEST(GdiText, ExtentsAddUpAndPrefixExtentsMatch) {
  Canvas c(10, 10);
  const std::u16string s = u"Hello, World \u00e9\u00df";
  // The two parts add up only if no spacing is adjusted where the text is split.
  EXPECT_EQ(Extent(c.dc(), s), Extent(c.dc(), u"Hello, ") + Extent(c.dc(), u"World \u00e9\u00df"));
  std::vector<int> dx(s.size());
  int fit = -1;
  SIZE size;
  // dx gets the width of each prefix, and fit the number of characters that end within 40 pixels.
  // dx is filled past fit as well, up to the full width, which the next checks rely on.
  ASSERT_TRUE(GetTextExtentExPoint(c.dc(), s.c_str(), static_cast<int>(s.size()), 40, &fit, dx.data(), &size));
  EXPECT_EQ(dx.back(), size.cx);
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(dx[i], Extent(c.dc(), std::u16string_view(s).substr(0, i + 1)));
  }
  ASSERT_GT(fit, 0);
  EXPECT_LE(dx[fit - 1], 40);
  // The first character that does not fit. The text has to be wider than 40 pixels, or this index
  // would be past the end.
  EXPECT_GT(dx[fit], 40);
  // Control characters have no width; an empty text has the cell height.
  EXPECT_EQ(Extent(c.dc(), u"\r\n\t"), 0);
  GetTextExtentPoint32(c.dc(), u"", 0, &size);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 16);
}

TEST(GdiText, DrawingStaysInsideTheMeasuredBox) {
  const std::u16string texts[] = {u"Hello World", u"Contacts (12)", u"WWWWW", u"iiiil", u"Tom & Jerry"};
  for (const auto& t : texts) {
    Canvas c(200, 30);
    SetBkMode(c.dc(), TRANSPARENT);
    TextOut(c.dc(), 10, 5, t.c_str(), static_cast<int>(t.size()));
    // The box around the pixels that are not white, with right and bottom exclusive; it may touch
    // the measured edge but not cross it.
    const RECT ink = c.Ink(kWhiteRef);
    EXPECT_GE(ink.left, 10) << std::string(t.begin(), t.end());
    EXPECT_LE(ink.right, 10 + Extent(c.dc(), t)) << std::string(t.begin(), t.end());
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + 16);
  }
}

// Whether any installed font has the character (fontconfig's own answer).
bool InstalledFontHas(char32_t cp) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* set = FcCharSetCreate();
  FcCharSetAddChar(set, cp);
  // The pattern keeps its own hold on the set, so both are destroyed below.
  FcPatternAddCharSet(pattern, FC_CHARSET, set);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(set);
  FcPatternDestroy(pattern);
  return found;
}

// Characters DejaVu lacks are drawn from a fallback face, measured with the
// advances they are drawn with, inside the measured box. Without such a
// face installed the text still measures and draws (as boxes).
TEST(GdiText, OtherScriptsComeFromAFallbackFaceWithTheSameMetrics) {
  HFONT f = MakeFont(17, FW_NORMAL);
  for (const std::u16string t : {u"a\u4e2d\u6587b", u"\uc548\ub155", u"\u0e2a\u0e27\u0e31\u0e2a"}) {
    Canvas c(200, 30);
    HGDIOBJ old = SelectObject(c.dc(), f);
    SetBkMode(c.dc(), TRANSPARENT);
    int sum = 0;
    // Each character here is a single UTF-16 unit, so measuring unit by unit is valid. The sum
    // must equal the whole, also for the Thai text with its combining vowel sign.
    for (char16_t ch : t) sum += Extent(c.dc(), std::u16string(1, ch));
    EXPECT_EQ(Extent(c.dc(), t), sum);
    TextOut(c.dc(), 10, 5, t.c_str(), static_cast<int>(t.size()));
    const RECT ink = c.Ink(kWhiteRef);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + Extent(c.dc(), t));
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + 17);
    // f outlives these canvases and is used again below, so it is taken out of each DC.
    SelectObject(c.dc(), old);
  }
  if (!InstalledFontHas(U'\u4e2d')) {
    // GTEST_SKIP returns from the test, so the font has to be deleted first.
    DeleteObject(f);
    GTEST_SKIP() << "no installed font draws Chinese (install fonts-droid-fallback)";
  }
  // An ideograph is as wide as the em and looks like itself, not like the
  // box that stands for a character no font has.
  Canvas han(40, 30), box(40, 30);
  std::vector<HGDIOBJ> olds;
  for (Canvas* c : {&han, &box}) {
    olds.push_back(SelectObject(c->dc(), f));
    SetBkMode(c->dc(), TRANSPARENT);
  }
  EXPECT_GE(Extent(han.dc(), u"\u4e2d"), 13);
  TextOut(han.dc(), 5, 5, u"\u4e2d", 1);
  // One character above U+FFFF takes two UTF-16 units, hence the length 2. It is drawn at the same
  // place as the ideograph, so the canvases can be compared pixel by pixel.
  TextOut(box.dc(), 5, 5, u"\U0010FFFD", 2);
  SelectObject(han.dc(), olds[0]);
  SelectObject(box.dc(), olds[1]);
  int differ = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) differ += han.At(x, y) != box.At(x, y);
  }
  EXPECT_GT(differ, 20);
  // The middle stroke of the character crosses its centre column.
  const RECT ink = han.Ink(kWhiteRef);
  const int mid = (ink.left + ink.right) / 2;
  int dark = 0;
  for (int y = ink.top; y < ink.bottom; ++y) dark += han.At(mid, y) != kWhiteRef;
  EXPECT_GE(dark, (ink.bottom - ink.top) / 2);
  DeleteObject(f);
}

TEST(GdiText, WordBreakNeverDrawsPastTheWidthAndNeverBreaksInsideAWord) {
  const std::u16string text = u"The quick brown fox jumps over the lazy dog again and again";
  for (int width : {60, 80, 111, 150}) {
    Canvas c(300, 200);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, width, 200};
    const int h = DrawText(c.dc(), text.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX);
    // The result is the height of all lines, and a line of the stock font is 16 high.
    EXPECT_EQ(h % 16, 0);
    EXPECT_LE(c.Ink(kWhiteRef).right, width) << width;
    RECT calc{0, 0, width, 0};
    // DT_CALCRECT measures without drawing and must break the lines as the drawing call did.
    // DT_NOPREFIX is left out here, which changes nothing as the text has no ampersand.
    EXPECT_EQ(DrawText(c.dc(), text.c_str(), -1, &calc, DT_WORDBREAK | DT_CALCRECT), h);
    EXPECT_LE(calc.right, width);
  }
  // A word longer than the line stays whole: one line each, clipped.
  Canvas c(300, 100);
  RECT r{0, 0, 30, 100};
  // Two words on two lines: 2 * 16 = 32.
  EXPECT_EQ(DrawText(c.dc(), u"Unbreakable word", -1, &r, DT_WORDBREAK), 32);
  EXPECT_LE(c.Ink(kWhiteRef).right, 30);
}

TEST(GdiText, LineBreaksAndCalcRect) {
  Canvas c(100, 100);
  RECT r{5, 5, 100, 5};
  // \r\n counts as one break and a lone \n as another: three lines, 3 * 16 = 48.
  EXPECT_EQ(DrawText(c.dc(), u"ab\r\ncd\nef", -1, &r, DT_CALCRECT), 48);
  // The top stays at 5 and the bottom becomes 5 + 48. The right edge shrinks from 100 to the end
  // of the widest line.
  EXPECT_EQ(r.bottom, 53);
  EXPECT_EQ(r.right, 5 + std::max({Extent(c.dc(), u"ab"), Extent(c.dc(), u"cd"), Extent(c.dc(), u"ef")}));
  RECT one{0, 0, 100, 0};
  // With DT_SINGLELINE the breaks start no new line, so the height is that of one.
  EXPECT_EQ(DrawText(c.dc(), u"ab\r\ncd", -1, &one, DT_CALCRECT | DT_SINGLELINE), 16);
  RECT empty{0, 0, 100, 0};
  // An empty text still takes one line.
  EXPECT_EQ(DrawText(c.dc(), u"", -1, &empty, DT_CALCRECT), 16);
}

TEST(GdiText, PrefixesAndNoPrefix) {
  Canvas a(100, 20), b(100, 20), u(100, 20), plain(100, 20);
  RECT r{0, 0, 100, 20};
  // A doubled ampersand draws one, so this must match the plain "A&B" drawn with prefixes turned
  // off.
  DrawText(a.dc(), u"A&&B", -1, &r, DT_SINGLELINE);
  DrawText(b.dc(), u"A&B", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(a.Row(y, kBlackRef, 0, 100), b.Row(y, kBlackRef, 0, 100));
  // "&F" underlines F: the same glyphs plus a line under the first letter.
  DrawText(u.dc(), u"&File", -1, &r, DT_SINGLELINE);
  DrawText(plain.dc(), u"File", -1, &r, DT_SINGLELINE);
  int differing = 0;
  for (int y = 0; y < 20; ++y) differing += u.Row(y, kBlackRef, 0, 100) != plain.Row(y, kBlackRef, 0, 100);
  // Only the underline may differ, and it is one or two rows thick. The equal right edges show
  // that the ampersand took no width.
  EXPECT_GE(differing, 1);
  EXPECT_LE(differing, 2);
  EXPECT_EQ(u.Ink(kWhiteRef).right, plain.Ink(kWhiteRef).right);
}

TEST(GdiText, AlignmentVerticalCentreAndEllipsis) {
  Canvas c(100, 40);
  SetBkMode(c.dc(), TRANSPARENT);
  RECT r{0, 0, 100, 40};
  const int w = Extent(c.dc(), u"Hi");
  DrawText(c.dc(), u"Hi", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  RECT ink = c.Ink(kWhiteRef);
  EXPECT_GE(ink.left, 100 - w);
  // Centred in 40 rows, a cell of 16 starts at (40 - 16) / 2 = 12 and ends at 28.
  EXPECT_GE(ink.top, 12);
  EXPECT_LE(ink.bottom, 28);

  Canvas e(200, 20);
  RECT narrow{0, 0, 60, 20};
  // DT_NOCLIP rules out clipping as the reason the ink stops at 60: the text itself must have been
  // shortened. The lower bound of 30 makes sure that a good part of the width is still used.
  DrawText(e.dc(), u"A rather long contact name", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LE(e.Ink(kWhiteRef).right, 60);
  EXPECT_GT(e.Ink(kWhiteRef).right, 30);
}

TEST(GdiText, OpaqueBackgroundAndUnderlineFont) {
  Canvas c(60, 20);
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), RGB(0, 0, 255));
  TextOut(c.dc(), 0, 0, u"ab", 2);
  // The corner lies inside the cell but outside the letter, so it shows the background colour.
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(c.At(0, 17), kWhiteRef);  // below the cell

  Canvas u(60, 20);
  HFONT f = MakeFont(17, FW_NORMAL, true);
  HGDIOBJ old = SelectObject(u.dc(), f);
  SetBkMode(u.dc(), TRANSPARENT);
  TextOut(u.dc(), 0, 0, u"a b", 3);
  // The underline runs under the blank too.
  const int blankX = Extent(u.dc(), u"a") + 1;
  bool lined = false;
  for (int y = 0; y < 17; ++y) lined = lined || u.At(blankX, y) == kBlackRef;
  EXPECT_TRUE(lined);
  SelectObject(u.dc(), old);
  DeleteObject(f);
}

TEST(GdiText, GlyphCacheCountsHits) {
  Canvas c(100, 20);
  TextOut(c.dc(), 0, 0, u"cache", 5);
  // Read after the first drawing, which may have had to load the glyphs. The second one must find
  // them all, so the misses stay the same and the hits grow.
  const auto before = gdi::GetGlyphCacheStats();
  TextOut(c.dc(), 0, 0, u"cache", 5);
  const auto after = gdi::GetGlyphCacheStats();
  EXPECT_EQ(after.misses, before.misses);
  EXPECT_GT(after.hits, before.hits);
}

}  // namespace
