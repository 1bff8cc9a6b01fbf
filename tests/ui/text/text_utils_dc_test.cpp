/*
 * Runs the text wrapping and measuring helpers on a real device context, so widths come from its
 * selected font and not from a made-up measure. Expected sizes are therefore built from
 * GetTextExtent and GetTextMetrics of the same DC. Two tests compare separate paths with each
 * other: the quick wrap check with the full line count, and the measured wrapping with the ink
 * that drawing leaves.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "afx/cdc.h"
#include "gdi/gdi_state.h"
#include "ui/text_utils.h"

namespace {

// A memory DC with a white canvas selected into it. The destructor selects the old bitmap back
// before the members go, since bmp is destroyed ahead of dc.
class MemDc {
 public:
  MemDc(int w, int h) {
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateBitmap(w, h, 1, 32, nullptr);
    old = dc.SelectObject(&bmp);
    RECT r{0, 0, w, h};
    dc.FillSolidRect(&r, RGB(255, 255, 255));
  }
  ~MemDc() { dc.SelectObject(old); }
  // Returns one past the rightmost column that is not white, or 0 for a blank canvas, so the
  // result compares directly with a width.
  int InkRight(int w, int h) {
    // Straight from the pixels: a GetPixel per pixel would be slow.
    const auto surface = gdi::BitmapSurface(bmp.m_hObject);
    int right = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (surface->Get(x, y) != gdi::kWhite) right = std::max(right, x + 1);
    return right;
  }
  CDC dc;
  CBitmap bmp;
  CBitmap* old;
};

TEST(WrapTextWithEdit, EmptyTextIsOneEmptyLine) {
  MemDc m(10, 10);
  CStringList lines;
  RECT r;
  EXPECT_EQ(WrapTextWithEdit(nullptr, &m.dc, &r, CString(u""), 7, 9, 100, &lines), 1);
  ASSERT_EQ(lines.GetCount(), 1);
  TEXTMETRIC tm;
  m.dc.GetTextMetrics(&tm);
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.right, 8);  // x + extent + 1
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight + tm.tmExternalLeading);
}

TEST(WrapTextWithEdit, SeveralLinesTakeTheWholeWidth) {
  MemDc m(10, 10);
  CStringList lines;
  RECT r;
  const CString text(u"The quick brown fox jumps over the lazy dog");
  const int n = WrapTextWithEdit(nullptr, &m.dc, &r, text, 0, 0, 80, &lines);
  EXPECT_GT(n, 1);
  EXPECT_EQ(lines.GetCount(), n);
  // Once the text wraps, the right edge is x plus the given width, here 0 + 80, however short the
  // lines are.
  EXPECT_EQ(r.right, 80);
  CString joined;
  for (POSITION p = lines.GetHeadPosition(); p;) joined += lines.GetNext(p);
  // Blanks at a break stay on the line they end, so joining the lines gives back the text
  // unchanged.
  EXPECT_EQ(joined, text);
  // One line: as wide as the text plus one.
  CStringList one;
  WrapTextWithEdit(nullptr, &m.dc, &r, CString(u"Hi"), 0, 0, 80, &one);
  EXPECT_EQ(r.right, m.dc.GetTextExtent(CString(u"Hi")).cx + 1);
}

// WrapsWithEdit tells, from the first line alone, what WrapTextWithEdit's
// line count says: every text of up to three characters from blanks, line
// breaks, narrow, wide and zero-width characters and both halves of a
// surrogate pair, and longer mixes of them, at widths around one character.
TEST(WrapsWithEdit, AgreesWithTheLineCountOfWrapTextWithEdit) {
  MemDc m(10, 10);
  const std::u16string alphabet = u"aW \u200B\u0301\xD83D\xDE00\n\r";
  std::vector<std::u16string> texts{u""};
  for (std::size_t from = 0, length = 1; length <= 3; ++length) {
    // The texts one character shorter lie in [from, to). The end is taken before the loop appends,
    // so new texts wait for the next round: 1 + 9 + 81 + 729 = 820 in all.
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (char16_t c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  // A fixed seed gives the same mixes on each run, so a failure can be repeated.
  std::mt19937 random(54);
  for (int i = 0; i < 2000; ++i) {
    std::u16string t;
    for (int n = std::uniform_int_distribution<int>(4, 14)(random); n > 0; --n) {
      // Mostly letters and blanks, as text is.
      const int pick = std::uniform_int_distribution<int>(0, 19)(random);
      // Picks 0 to 8 index the alphabet; from 9 to 19, odd ones give a letter and even ones a
      // blank.
      t += pick < static_cast<int>(alphabet.size()) ? alphabet[static_cast<std::size_t>(pick)] : pick % 2 ? u'a' : u' ';
    }
    texts.push_back(t);
  }
  for (const std::u16string& t : texts) {
    const CString text(t);
    for (int width : {-5, 0, 1, 2, 3, 4, 6, 9, 12, 16, 24, 40, 80}) {
      CStringList lines;
      RECT r;
      const bool wraps = WrapTextWithEdit(nullptr, &m.dc, &r, text, 0, 0, width, &lines) > 1;
      ASSERT_EQ(WrapsWithEdit(&m.dc, text, width), wraps) << text.ToUtf8() << " (" << t.size() << " units) w=" << width;
    }
  }
}

// Measuring and drawing agree: a wrapped line never draws past its width.
TEST(Wrapping, WrappedLinesNeverDrawPastTheirWidth) {
  const CString texts[] = {
      CString(u"Contact requests: someone@example.com wants to add you"),
      CString(u"Averyveryveryverylongwordwithoutanyblanks and then short words"),
      CString(u"x"),
  };
  for (const CString& t : texts) {
    for (int width : {40, 77, 150}) {
      MemDc a(400, 400);
      a.dc.SetBkMode(TRANSPARENT);
      const CString wrapped = WrapTextToWidth(&a.dc, t, width);
      RECT r{0, 0, width, 400};
      // DT_NOCLIP lets a line that is too long leave ink beyond the rectangle, where InkRight
      // finds it; clipping would hide the overrun.
      a.dc.DrawText(wrapped, &r, DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
      EXPECT_LE(a.InkRight(400, 400), width) << t.ToUtf8() << " w=" << width;

      MemDc b(400, 400);
      CStringList lines;
      RECT bounds;
      WrapTextWithEdit(nullptr, &b.dc, &bounds, t, 0, 0, width, &lines);
      int y = 0;
      for (POSITION p = lines.GetHeadPosition(); p;) {
        CString line = lines.GetNext(p);
        line.TrimRight();
        RECT lr{1, y, 1 + width, y + 20};
        b.dc.DrawText(line, &lr, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        y += 20;
      }
      // Drawing starts at x = 1, and a column must stay free on the right too: at width 40 the
      // last inked column is at most 38.
      EXPECT_LE(b.InkRight(400, 400), width - 1) << t.ToUtf8() << " w=" << width;
    }
  }
}

TEST(MeasureWrappedLabel, OneLineUpToFiftyPixelsOver) {
  MemDc m(10, 10);
  const CString text(u"A label that is rather wide");
  const CSize e = m.dc.GetTextExtent(text);
  RECT r;
  // The text is exactly 50 pixels wider than the label and still counts as one line; one pixel
  // less below makes it two.
  MeasureWrappedLabel(&m.dc, &r, text, 3, 4, e.cx - 50);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 3 + e.cx - 50);
  EXPECT_EQ(r.bottom, 4 + e.cy);
  MeasureWrappedLabel(&m.dc, &r, text, 3, 4, e.cx - 51);
  // Each line takes its height plus a gap of 3, and the gap after the last line is taken off
  // again.
  EXPECT_EQ(r.bottom, 4 + 2 * (e.cy + 3) - 3);
  MeasureWrappedLabel(&m.dc, &r, CString(), 0, 0, 10);
  EXPECT_EQ(r.bottom, e.cy);
}

}  // namespace
