// Text output and measuring on device contexts.

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/gdi_state.h"
#include "gdi/text_layout.h"

namespace gdi {
namespace {

// A single call draws at most this many characters; the rest is ignored.
constexpr std::size_t kMaxTextLength = 1 << 20;

// Uses the system stock font when no font is selected or the selected object holds no font data.
FontPtr FontOf(const DeviceContext& dc) {
  if (dc.state.font) {
    if (const auto* f = std::get_if<FontData>(&dc.state.font->data)) return f->font;
  }
  return std::get<FontData>(StockObject(SYSTEM_FONT)->data).font;
}

// A count of -1 means the text ends at its zero character. With any other count zeros do not end
// it, and the caller must supply that many characters. Null text or a count below -1 gives an
// empty view.
std::u16string_view TextOf(LPCTSTR text, int count) {
  if (!text || count < -1) return {};
  std::size_t n = 0;
  if (count == -1) {
    while (n < kMaxTextLength && text[n] != 0) ++n;
  } else {
    n = std::min<std::size_t>(static_cast<std::size_t>(count), kMaxTextLength);
  }
  return std::u16string_view(text, n);
}

// Mixes src over dst by coverage a, from 0 to 255, per channel; adding 127 rounds to nearest.
// White over black at a = 128 gives (255 * 128 + 127) / 255 = 128. The result is opaque, as
// surface pixels must be.
std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned a) {
  if (a >= 255) return src;
  const unsigned ia = 255 - a;
  const unsigned r = (((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * ia + 127) / 255;
  const unsigned g = (((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * ia + 127) / 255;
  const unsigned b = ((src & 0xFF) * a + (dst & 0xFF) * ia + 127) / 255;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Put reduces the colour on a monochrome surface but does not check bounds, so clip must lie
// inside the surface.
void FillClipped(Target& t, const Region& clip, RECT r, std::uint32_t colour) {
  for (const RECT& c : clip.rects()) {
    const RECT i = Intersect(c, r);
    for (int y = i.top; y < i.bottom; ++y) {
      for (int x = i.left; x < i.right; ++x) t.surface->Put(x, y, colour);
    }
  }
}

void DrawGlyph(Target& t, const Region& clip, const GlyphImage& g, int penX, int baseline, std::uint32_t colour) {
  // g.top counts upwards from the baseline to the image's first row, hence the subtraction.
  const RECT box{penX + g.left, baseline - g.top, penX + g.left + g.width, baseline - g.top + g.height};
  // The clip's rectangles must not overlap here: a pixel in two of them would be blended twice and
  // come out too dark or too heavy at the glyph's soft edges.
  for (const RECT& c : clip.rects()) {
    const RECT i = Intersect(c, box);
    for (int y = i.top; y < i.bottom; ++y) {
      const std::uint8_t* row = g.coverage.data() + static_cast<std::size_t>(y - box.top) * g.width;
      for (int x = i.left; x < i.right; ++x) {
        const unsigned a = row[x - box.left];
        if (a == 0) continue;
        if (t.surface->mono()) {
          // A monochrome surface cannot hold blended shades, so coverage of at least half sets the
          // pixel and less leaves it alone.
          if (a >= 128) t.surface->Put(x, y, colour);
        } else {
          t.surface->Put(x, y, Blend(t.surface->Get(x, y), colour, a));
        }
      }
    }
  }
}

// One line of text at a device position (x, top of the cell). underlined
// marks characters to underline (accelerators); the font's own underline
// covers the whole line. dx, when given, replaces the advances.
void DrawLine(Target& t, const Region& outerClip, const DeviceContext& dc, const Font& font, int x, int top,
              std::u16string_view text, const std::vector<bool>* underlined, const int* dx) {
  const FontMetrics& m = font.metrics();
  const std::uint32_t colour = FromColorRef(dc.state.textColour);
  std::vector<int> adv;
  font.UnitAdvances(text, adv);
  if (dx) {
    // Advances are per UTF-16 unit, so dx needs an entry for each unit of the text, not for each
    // visible character.
    for (std::size_t i = 0; i < adv.size(); ++i) adv[i] = dx[i];
  }
  int total = 0;
  for (int a : adv) total += a;
  // Ink stays inside the measured box (a glyph's overhang is cut), so a
  // text never draws wider than its extent says.
  Region clip = outerClip;
  // Only the width is tight. Vertically there are four cell heights to spare on each side, so tall
  // marks survive: with top = 100 and height = 16 the range is 36 to 180.
  clip.IntersectWith(RECT{x, top - 4 * m.height, x + total, top + 5 * m.height});
  // The background has to be painted before the glyphs, since they blend with what is already on
  // the surface.
  if (dc.state.bkMode == OPAQUE) {
    FillClipped(t, clip, RECT{x, top, x + total, top + m.height}, FromColorRef(dc.state.bkColour));
  }
  const int baseline = top + m.ascent;
  // Keeps the underline's top row inside the cell: with descent 4 and an offset of 5, it is drawn
  // 3 pixels below the baseline.
  const int ulTop = baseline + std::min(m.underlineOffset, std::max(0, m.descent - 1));
  int pen = x;
  for (std::size_t i = 0; i < text.size();) {
    int units = 1;
    const char32_t cp = DecodeUtf16(text, i, &units);
    if (const GlyphImage* g = font.Glyph(cp)) DrawGlyph(t, clip, *g, pen, baseline, colour);
    int w = 0;
    // A character outside the basic plane takes two units, so the pen must move by the sum of both
    // advances.
    for (int k = 0; k < units; ++k) w += adv[i + static_cast<std::size_t>(k)];
    // Only the character's first unit is looked up; its mark underlines the full width.
    const bool ul = font.underline() || (underlined && (*underlined)[i]);
    if (ul && w > 0) {
      FillClipped(t, clip, RECT{pen, ulTop, pen + w, ulTop + m.underlineThickness}, colour);
    }
    if (font.strikeOut() && w > 0) {
      const int st = baseline - m.ascent / 3;
      FillClipped(t, clip, RECT{pen, st, pen + w, st + m.underlineThickness}, colour);
    }
    pen += w;
    i += static_cast<std::size_t>(units);
  }
}

// A line ready to draw. underlined has one entry for each unit of text, and width must be measured
// again whenever text changes.
struct DrawnLine {
  std::u16string text;
  std::vector<bool> underlined;
  int width = 0;
};

// Removes "&" prefixes: "&&" shows one "&", "&x" shows x underlined, and a
// final lone "&" shows nothing.
void StripPrefixes(std::u16string_view in, std::u16string& out, std::vector<bool>& marks) {
  out.clear();
  marks.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&') {
      if (i + 1 >= in.size()) break;
      ++i;
      out.push_back(in[i]);
      // One mark is pushed for each unit pushed to out, which keeps the two the same length;
      // DrawLine and the line splitting index both with the same positions.
      marks.push_back(in[i] != u'&');
      continue;
    }
    out.push_back(in[i]);
    marks.push_back(false);
  }
}

// Shortens a line that is too wide and ends it in dots. With width 60 and dots 9 wide, the kept
// text may take 51. If there is no room beside the dots, they stand alone, even when they are
// wider than the rectangle.
void ApplyEllipsis(DrawnLine& line, int width, const Font& font) {
  if (line.width <= width) return;
  static constexpr std::u16string_view kDots = u"...";
  const int dots = font.Measure(kDots);
  const MeasureFn measure = [&font](std::u16string_view s) { return font.Measure(s); };
  std::size_t n = 0;
  if (width - dots > 0) {
    n = FitPrefix(line.text, width - dots, measure);
    // The prefix is measured again because FitPrefix's answer may be wider than the room; in that
    // case no text is kept.
    if (n > 0 && font.Measure(std::u16string_view(line.text).substr(0, n)) > width - dots) n = 0;
  }
  line.text.resize(n);
  line.underlined.resize(n);
  line.text += kDots;
  line.underlined.insert(line.underlined.end(), kDots.size(), false);
  // Alignment and DT_CALCRECT use this width, so it must describe the shortened text.
  line.width = font.Measure(line.text);
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// Strips prefixes, splits the text into lines, shortens them if asked and measures them. Only then
// does it either report the size or draw, so DT_CALCRECT gives the size of the same lines that
// drawing would produce.
int DrawText(HDC hdc, LPCTSTR text, int count, RECT* rect, UINT format) {
  if (!rect) return 0;
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  const FontPtr font = FontOf(*dc);
  const FontMetrics& m = font->metrics();
  const std::u16string_view raw = TextOf(text, count);

  std::u16string shown;
  std::vector<bool> marks;
  if (format & DT_NOPREFIX) {
    shown.assign(raw);
    marks.assign(shown.size(), false);
  } else {
    StripPrefixes(raw, shown, marks);
  }

  const MeasureFn measure = [&font](std::u16string_view s) { return font->Measure(s); };
  const int rectWidth = rect->right - rect->left;
  std::vector<DrawnLine> lines;
  if (format & DT_SINGLELINE) {
    // Single-line text skips BreakLines entirely, so DT_WORDBREAK has no effect together with
    // DT_SINGLELINE.
    lines.push_back(DrawnLine{shown, marks, font->Measure(shown)});
  } else {
    // -1 stands for no word wrapping. An inverted rectangle is raised to 0 so that its negative
    // width is not mistaken for that.
    const int width = (format & DT_WORDBREAK) ? std::max(rectWidth, 0) : -1;
    for (const LineSpan& s : BreakLines(shown, width, LongWords::Keep, measure)) {
      DrawnLine l;
      l.text = shown.substr(s.start, s.visible);
      // Spans index the text after prefix removal, and marks was built in step with it, so the
      // same offsets cut both.
      l.underlined.assign(marks.begin() + static_cast<std::ptrdiff_t>(s.start),
                          marks.begin() + static_cast<std::ptrdiff_t>(s.start + s.visible));
      l.width = font->Measure(l.text);
      lines.push_back(std::move(l));
    }
  }
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (DrawnLine& l : lines) ApplyEllipsis(l, rectWidth, *font);
  }

  const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
  const int total = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  for (const DrawnLine& l : lines) widest = std::max(widest, l.width);

  // Only right and bottom change. This returns before MakeTarget, so measuring does not depend on
  // having something to draw on.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }

  int y = rect->top;
  // Vertical alignment applies to single-line text only; other text starts at the top of the
  // rectangle.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      y = rect->bottom - lineHeight;
    }
  }
  Target t;
  if (!MakeTarget(*dc, t)) return 0;
  Region clip = t.clip;
  if (!(format & DT_NOCLIP)) {
    // The rectangle is in the caller's coordinates and the clip in device pixels, so the offset is
    // added first.
    clip.IntersectWith(RECT{rect->left + t.dx, rect->top + t.dy, rect->right + t.dx, rect->bottom + t.dy});
  }
  int lineTop = y;
  for (const DrawnLine& l : lines) {
    int x = rect->left;
    if (format & DT_CENTER) {
      // A line wider than the rectangle gets a negative share and sticks out equally on both
      // sides, where the clip cuts it unless DT_NOCLIP is set.
      x = rect->left + (rectWidth - l.width) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - l.width;
    }
    DrawLine(t, clip, *dc, *font, x + t.dx, lineTop + t.dy, l.text, &l.underlined, nullptr);
    lineTop += lineHeight;
  }
  // The distance from the rectangle's top to the bottom of the text. A 16-pixel line centred in a
  // height of 40 starts at 12, so the result is 28.
  return (y - rect->top) + total;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT count, const int* dx) {
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  Target t;
  if (!dc || !MakeTarget(*dc, t)) return FALSE;
  Region clip = t.clip;
  if (rect) {
    const RECT r{rect->left + t.dx, rect->top + t.dy, rect->right + t.dx, rect->bottom + t.dy};
    // Filled before the text is looked at, so a call with no text still paints the rectangle. The
    // fill uses the context's clip and does not depend on ETO_CLIPPED.
    if (options & ETO_OPAQUE) FillClipped(t, clip, r, FromColorRef(dc->state.bkColour));
    if (options & ETO_CLIPPED) clip.IntersectWith(r);
  }
  if (!text || count == 0) return TRUE;
  // The count is capped before the cast so that a huge unsigned value cannot turn into -1, which
  // TextOf would take as zero-terminated.
  const std::u16string_view s = TextOf(text, static_cast<int>(std::min<UINT>(count, INT_MAX)));
  DrawLine(t, clip, *dc, *FontOf(*dc), x + t.dx, y + t.dy, s, nullptr, dx);
  return TRUE;
}

// Rejects -1 instead of measuring the text. The lock is taken inside ExtTextOut.
BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int count, SIZE* size) {
  if (!size || count < 0 || (!text && count > 0)) return FALSE;
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  const FontPtr font = FontOf(*dc);
  size->cx = font->Measure(TextOf(text, count));
  // The height comes from the font alone, so empty text still has the height of a line.
  size->cy = font->metrics().height;
  return TRUE;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  if (count < 0 || (!text && count > 0)) return FALSE;
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  const FontPtr font = FontOf(*dc);
  const std::u16string_view s = TextOf(text, count);
  std::vector<int> adv;
  font->UnitAdvances(s, adv);
  int sum = 0, fitted = 0;
  for (std::size_t i = 0; i < adv.size(); ++i) {
    sum += adv[i];
    // dx receives running totals, not single advances, and is filled for the whole text, even past
    // maxExtent.
    if (dx) dx[i] = sum;
    // The count grows only while every earlier unit fitted. Advances of 5, 5 and 5 with maxExtent
    // 12 give totals 5, 10 and 15, so fitted ends at 2.
    if (sum <= maxExtent && fitted == static_cast<int>(i)) fitted = static_cast<int>(i) + 1;
  }
  if (fit) *fit = fitted;
  if (size) {
    // The size covers the whole text, not just the part that fits.
    size->cx = sum;
    size->cy = font->metrics().height;
  }
  return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  if (!tm) return FALSE;
  std::lock_guard lock(Mutex());
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  const FontPtr font = FontOf(*dc);
  const FontMetrics& m = font->metrics();
  *tm = TEXTMETRIC{};
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmExternalLeading = m.externalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = m.weight;
  // The style flags and character set are those the font was requested with, while the sizes above
  // come from its measured metrics.
  tm->tmItalic = font->logical().lfItalic;
  tm->tmUnderlined = font->logical().lfUnderline;
  tm->tmStruckOut = font->logical().lfStrikeOut;
  tm->tmCharSet = font->logical().lfCharSet;
  tm->tmPitchAndFamily = 0x06;  // variable pitch, TrueType
  return TRUE;
}
