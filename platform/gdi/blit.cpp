// Block transfers between device contexts, with the colour <-> monochrome
// conversion that masks rely on.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gdi/gdi.h"
#include "gdi/gdi_state.h"

namespace gdi {
namespace {

// The colour bits of a 0xAARRGGBB pixel. Colours are compared and combined through this mask, so
// the alpha byte never decides a match.
constexpr std::uint32_t kRgb = 0x00FFFFFFu;

// Also true for codes that KnownRop refuses, so PatBlt turns those away too. When it is false, the
// source DC is never looked up and may be null.
bool NeedsSource(DWORD rop) {
  return rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT;
}

// Both blits ask this before they take the lock, so an unknown code fails without touching a
// pixel. A new operation has to be added here, in Apply and in ApplyRowAs, and in NeedsSource too
// if it reads no source.
bool KnownRop(DWORD rop) {
  switch (rop) {
    case SRCCOPY:
    case SRCPAINT:
    case SRCAND:
    case SRCINVERT:
    case SRCERASE:
    case NOTSRCCOPY:
    case MERGEPAINT:
    case PATCOPY:
    case PATINVERT:
    case DSTINVERT:
    case BLACKNESS:
    case WHITENESS:
      return true;
    default:
      return false;
  }
}

// One pixel's raster operation, for PixelStretch. ApplyRowAs holds the same table for whole runs,
// and the two must give equal results.
std::uint32_t Apply(DWORD rop, std::uint32_t s, std::uint32_t d, std::uint32_t pattern) {
  std::uint32_t r;
  switch (rop) {
    case SRCCOPY:
      r = s;
      break;
    case SRCPAINT:
      r = s | d;
      break;
    case SRCAND:
      r = s & d;
      break;
    case SRCINVERT:
      r = s ^ d;
      break;
    case SRCERASE:
      r = s & ~d;
      break;
    case NOTSRCCOPY:
      r = ~s;
      break;
    case MERGEPAINT:
      r = ~s | d;
      break;
    case PATCOPY:
      r = pattern;
      break;
    case PATINVERT:
      r = pattern ^ d;
      break;
    case DSTINVERT:
      r = ~d;
      break;
    case BLACKNESS:
      r = 0;
      break;
    case WHITENESS:
      r = kRgb;
      break;
    default:
      r = d;
      break;
  }
  // The operations work on all 32 bits and may clear alpha, so it is set again here: NOTSRCCOPY
  // turns 0xFF123456 into 0x00EDCBA9, which is stored as 0xFFEDCBA9.
  return 0xFF000000u | (r & kRgb);
}

// Reads a source pixel as the destination sees it.
struct SourceReader {
  // Borrowed: either the source DC's surface or the snapshot in BlitSetup, so a reader must not
  // outlive its setup.
  const Surface* surface = nullptr;
  // At most one of the two flags is set. Between surfaces of the same kind both are false and
  // pixels pass unchanged.
  bool toMono = false;    // colour source into a mono destination
  bool fromMono = false;  // mono source into a colour destination
  std::uint32_t srcBk = kWhite;
  std::uint32_t dstText = kBlack;
  std::uint32_t dstBk = kWhite;

  std::uint32_t Read(int x, int y) const {
    const std::uint32_t p = surface->Get(x, y);
    // The source DC's background colour becomes white and every other colour black. This is how a
    // mask is made from a picture: set the background colour to the one to mask out, then blit to
    // a mono bitmap.
    if (toMono) return (p & kRgb) == (srcBk & kRgb) ? kWhite : kBlack;
    // Black pixels take the destination DC's text colour, all others its background colour.
    if (fromMono) return (p & kRgb) ? dstBk : dstText;
    return p;
  }
};

// Everything one blit needs from its DCs, filled by Setup under the lock and used only while that
// lock is held. The source members stay empty for an operation that reads no source.
struct BlitSetup {
  Target dst;
  Target src;
  DeviceContext* dstDc = nullptr;
  DeviceContext* srcDc = nullptr;
  SourceReader reader;
  std::uint32_t pattern = kWhite;
  std::shared_ptr<Surface> snapshot;  // when source and destination share pixels
};

// Resolves the DCs and the colour conversion. The caller must hold Mutex(). False when a DC that
// is needed cannot be found or has no target to draw on.
bool Setup(HDC dest, HDC src, DWORD rop, BlitSetup& s) {
  s.dstDc = FindDc(dest);
  if (!s.dstDc || !MakeTarget(*s.dstDc, s.dst)) return false;
  if (const auto* b = s.dstDc->state.brush ? std::get_if<BrushData>(&s.dstDc->state.brush->data) : nullptr) {
    // A hollow brush counts as black. Without a brush, or with one that holds no BrushData, the
    // pattern stays white.
    s.pattern = b->hollow ? kBlack : b->colour;
  }
  if (!NeedsSource(rop)) return true;
  s.srcDc = FindDc(src);
  if (!s.srcDc || !MakeTarget(*s.srcDc, s.src)) return false;
  s.reader.surface = s.src.surface;
  // Compares surfaces, not DCs: two DCs may draw on the same one. The whole surface is copied, so
  // source coordinates and the source clip hold for the snapshot unchanged.
  if (s.src.surface == s.dst.surface) {
    // Overlapping copies (scrolling) read the pixels as they were.
    s.snapshot = std::make_shared<Surface>(*s.src.surface);
    s.reader.surface = s.snapshot.get();
  }
  s.reader.toMono = !s.src.surface->mono() && s.dst.surface->mono();
  s.reader.fromMono = s.src.surface->mono() && !s.dst.surface->mono();
  s.reader.srcBk = FromColorRef(s.srcDc->state.bkColour);
  s.reader.dstText = FromColorRef(s.dstDc->state.textColour);
  s.reader.dstBk = FromColorRef(s.dstDc->state.bkColour);
  return true;
}

// Maps destination column i of n onto a source column of m (either may be
// mirrored by a negative size).
int MapIndex(int i, int n, int m) {
  // Samples at pixel centres: column i has its centre at (2i + 1) / 2n of the width. With n = 4
  // and m = 2, columns 0 to 3 read 0, 0, 1, 1; with n = 2 and m = 4 they read 1 and 3. The
  // products are 64-bit so that large sizes do not overflow. n must not be zero.
  const long long an = std::llabs(n), am = std::llabs(m);
  long long k = (static_cast<long long>(i) * 2 + 1) * am / (an * 2);
  // Only differing signs mirror. The blits pass n as a positive size and turn i round themselves
  // for a negative destination, so here the sign of m decides.
  if ((n < 0) != (m < 0)) k = am - 1 - k;
  return static_cast<int>(k);
}

enum class Transparency { None, Colour };

// The plain per-pixel blit: what every other path must match.
BOOL PixelStretch(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop,
                  Transparency mode, std::uint32_t transparent) {
  if (!KnownRop(rop)) return FALSE;
  // Held from the DC lookup to the last pixel, as the setup points into the DCs' surfaces.
  std::lock_guard lock(Mutex());
  BlitSetup s;
  if (!Setup(dest, src, rop, s)) return FALSE;
  // An empty destination succeeds, but only after Setup has checked the DCs. It must leave here,
  // since MapIndex divides by the size.
  if (w == 0 || h == 0) return TRUE;
  const bool needSrc = NeedsSource(rop);
  if (needSrc && (sw == 0 || sh == 0)) return TRUE;
  // The destination rectangle in device pixels, normalised.
  const int x0 = std::min(x, x + w) + s.dst.dx, y0 = std::min(y, y + h) + s.dst.dy;
  const int aw = std::abs(w), ah = std::abs(h);
  const RECT area{x0, y0, x0 + aw, y0 + ah};
  // The source rectangle's top-left in device pixels.
  const int sx0 = needSrc ? std::min(sx, sx + sw) + s.src.dx : 0;
  const int sy0 = needSrc ? std::min(sy, sy + sh) + s.src.dy : 0;
  // The rectangles are taken one after another, so operations that read the destination rely on
  // them not overlapping: DSTINVERT would turn a pixel lying in two of them back again.
  for (const RECT& c : s.dst.clip.rects()) {
    const RECT i = Intersect(c, area);
    if (IsEmptyRect(i)) continue;
    for (int py = i.top; py < i.bottom; ++py) {
      int ry = 0;
      // For a negative height the row is counted from the bottom edge. If the source height is
      // negative too, MapIndex turns it a second time and the picture stands upright again.
      if (needSrc) ry = sy0 + MapIndex(h < 0 ? ah - 1 - (py - y0) : py - y0, ah, sh);
      for (int px = i.left; px < i.right; ++px) {
        std::uint32_t sp = 0;
        if (needSrc) {
          int rx = sx0 + (w < 0 ? MapIndex(aw - 1 - (px - x0), aw, sw) : MapIndex(px - x0, aw, sw));
          // Pixels outside the source are left alone, as are those the
          // source DC may not show.
          if (!s.reader.surface->Contains(rx, ry) || !s.src.clip.Contains(rx, ry)) continue;
          sp = s.reader.Read(rx, ry);
          // The key is compared after the mono conversion, so for a mono source it is matched
          // against the destination's text and background colours.
          if (mode == Transparency::Colour && (sp & kRgb) == (transparent & kRgb)) continue;
        }
        s.dst.surface->Put(px, py, Apply(rop, sp, s.dst.surface->Get(px, py), s.pattern));
      }
    }
  }
  return TRUE;
}

// ---- Row by row --------------------------------------------------------------------------
//
// The same blit as PixelStretch below, pixel for pixel, done a row at a
// time: clipping is worked out once per rectangle and row, and every raster
// operation has its own tight loop.

// The source pixels of one run, as the destination sees them.
const std::uint32_t* ConvertedSource(const SourceReader& r, const std::uint32_t* in, int n,
                                     std::vector<std::uint32_t>& buffer) {
  // Without a conversion the input itself is returned and nothing is copied. Otherwise the result
  // lies in the caller's buffer and holds only until the next call with that buffer.
  if (!r.toMono && !r.fromMono) return in;
  buffer.resize(static_cast<std::size_t>(n));
  if (r.toMono) {
    const std::uint32_t bk = r.srcBk & kRgb;
    for (int k = 0; k < n; ++k) buffer[k] = (in[k] & kRgb) == bk ? kWhite : kBlack;
  } else {
    for (int k = 0; k < n; ++k) buffer[k] = (in[k] & kRgb) ? r.dstBk : r.dstText;
  }
  return buffer.data();
}

// The operation is a template parameter, so each one gets a loop of its own with no switch inside.
// A null s reads as 0, for operations that ignore the source.
template <bool kMono, typename Op>
void RunRow(std::uint32_t* d, const std::uint32_t* s, int n, Op op) {
  for (int k = 0; k < n; ++k) {
    const std::uint32_t r = 0xFF000000u | (op(s ? s[k] : 0u, d[k]) & kRgb);
    // Pixels are written straight into the row here, so a mono destination's reduction to black or
    // white has to be done in this loop.
    d[k] = kMono ? ToMono(r) : r;
  }
}

// Chooses the operation once per run instead of once per pixel. An unknown code would leave the
// row as it is, but RowStretch has refused it before.
template <bool kMono>
void ApplyRowAs(DWORD rop, std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t pattern) {
  switch (rop) {
    case SRCCOPY:
      RunRow<kMono>(d, s, n, [](std::uint32_t a, std::uint32_t) { return a; });
      break;
    case SRCPAINT:
      RunRow<kMono>(d, s, n, [](std::uint32_t a, std::uint32_t b) { return a | b; });
      break;
    case SRCAND:
      RunRow<kMono>(d, s, n, [](std::uint32_t a, std::uint32_t b) { return a & b; });
      break;
    case SRCINVERT:
      RunRow<kMono>(d, s, n, [](std::uint32_t a, std::uint32_t b) { return a ^ b; });
      break;
    case SRCERASE:
      RunRow<kMono>(d, s, n, [](std::uint32_t a, std::uint32_t b) { return a & ~b; });
      break;
    case NOTSRCCOPY:
      RunRow<kMono>(d, s, n, [](std::uint32_t a, std::uint32_t) { return ~a; });
      break;
    case MERGEPAINT:
      RunRow<kMono>(d, s, n, [](std::uint32_t a, std::uint32_t b) { return ~a | b; });
      break;
    case PATCOPY:
      RunRow<kMono>(d, nullptr, n, [pattern](std::uint32_t, std::uint32_t) { return pattern; });
      break;
    case PATINVERT:
      RunRow<kMono>(d, nullptr, n, [pattern](std::uint32_t, std::uint32_t b) { return pattern ^ b; });
      break;
    case DSTINVERT:
      RunRow<kMono>(d, nullptr, n, [](std::uint32_t, std::uint32_t b) { return ~b; });
      break;
    case BLACKNESS:
      RunRow<kMono>(d, nullptr, n, [](std::uint32_t, std::uint32_t) { return 0u; });
      break;
    case WHITENESS:
      RunRow<kMono>(d, nullptr, n, [](std::uint32_t, std::uint32_t) { return kRgb; });
      break;
    default:
      break;
  }
}

// A source copy that skips one colour (TransparentBlt).
template <bool kMono>
void KeyedCopyRow(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t key) {
  // The key may come with alpha set, while the pixels are compared without it.
  key &= kRgb;
  int k = 0;
#if defined(__SSE2__)
  // Colour destinations only: a mono one needs ToMono for each pixel and takes the plain loop
  // below.
  if constexpr (!kMono) {
    // Four pixels at a time; where all four are the key colour (most of a
    // drawing on white ground) the destination is not even read.
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRgb));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i keyed = _mm_set1_epi32(static_cast<int>(key));
    // Stops while four whole pixels are left: with n = 10 it handles 0 to 7 and the plain loop
    // takes 8 and 9. Loads and stores are unaligned because a run can start at any column.
    for (; k + 4 <= n; k += 4) {
      const __m128i colour = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)), rgb);
      const __m128i keep = _mm_cmpeq_epi32(colour, keyed);
      // The mask has one bit per byte, so 0xFFFF means that all four pixels are the key.
      if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
      const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
      const __m128i put = _mm_or_si128(colour, alpha);
      // Lane by lane: the old destination where the source is the key, the new pixel elsewhere.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                       _mm_or_si128(_mm_and_si128(keep, was), _mm_andnot_si128(keep, put)));
    }
  }
#endif
  for (; k < n; ++k) {
    // The rest, and mono destinations: without a branch, so it vectorises.
    const std::uint32_t r = 0xFF000000u | (s[k] & kRgb);
    const std::uint32_t put = kMono ? ToMono(r) : r;
    d[k] = (s[k] & kRgb) == key ? d[k] : put;
  }
}

// What stays the same for every run of one blit. RowStretch fills it once and ApplyRun picks the
// loop from it.
struct RowJob {
  DWORD rop = SRCCOPY;
  bool monoDst = false;
  bool keyed = false;
  std::uint32_t key = 0;
  std::uint32_t pattern = 0;
};

// One run of n destination pixels from n source pixels (null: no source).
void ApplyRun(const RowJob& job, std::uint32_t* d, const std::uint32_t* s, int n) {
  if (n <= 0) return;
  if (!job.keyed && !job.monoDst && job.rop == SRCCOPY && s) {
    // Colour pixels always carry alpha 0xFF: a copy is the row as it is.
    std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof *d);
    return;
  }
  // A keyed job ignores rop and always copies, so Transparency::Colour may only come with SRCCOPY,
  // as TransparentBlt passes it. It also needs a source row.
  if (job.keyed) {
    job.monoDst ? KeyedCopyRow<true>(d, s, n, job.key) : KeyedCopyRow<false>(d, s, n, job.key);
  } else if (job.monoDst) {
    ApplyRowAs<true>(job.rop, d, s, n, job.pattern);
  } else {
    ApplyRowAs<false>(job.rop, d, s, n, job.pattern);
  }
}

BOOL RowStretch(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop,
                Transparency mode, std::uint32_t transparent) {
  if (!KnownRop(rop)) return FALSE;
  std::lock_guard lock(Mutex());
  BlitSetup s;
  if (!Setup(dest, src, rop, s)) return FALSE;
  if (w == 0 || h == 0) return TRUE;
  const bool needSrc = NeedsSource(rop);
  if (needSrc && (sw == 0 || sh == 0)) return TRUE;
  const int x0 = std::min(x, x + w) + s.dst.dx, y0 = std::min(y, y + h) + s.dst.dy;
  const int aw = std::abs(w), ah = std::abs(h);
  RECT area{x0, y0, x0 + aw, y0 + ah};
  // Rows are written through raw pointers, so the area must lie inside the surface. x0 and y0 stay
  // unclipped because the source mapping counts from them: with x0 = -3, the first visible column
  // is still index 3 of the stretch.
  area = Intersect(area, RECT{0, 0, s.dst.surface->width(), s.dst.surface->height()});
  if (IsEmptyRect(area)) return TRUE;
  const int sx0 = needSrc ? std::min(sx, sx + sw) + s.src.dx : 0;
  const int sy0 = needSrc ? std::min(sy, sy + sh) + s.src.dy : 0;

  RowJob job;
  job.rop = rop;
  job.monoDst = s.dst.surface->mono();
  job.keyed = mode == Transparency::Colour;
  job.key = transparent;
  job.pattern = s.pattern;

  if (!needSrc) {
    for (const RECT& c : s.dst.clip.rects()) {
      const RECT i = Intersect(c, area);
      if (IsEmptyRect(i)) continue;
      for (int py = i.top; py < i.bottom; ++py)
        ApplyRun(job, s.dst.surface->row(py) + i.left, nullptr, i.right - i.left);
    }
    return TRUE;
  }

  const Surface& source = *s.reader.surface;
  // The source pixels that may be read: inside the source bitmap and its DC's clip.
  Region readableRegion = s.src.clip;
  // Cuts a copy of the clip, so the target's own region stays as it was. PixelStretch makes the
  // same test pixel by pixel.
  readableRegion.IntersectWith(RECT{0, 0, source.width(), source.height()});
  // A view into readableRegion, which must stay alive and unchanged while the span is used.
  const std::span<const RECT> readable = readableRegion.rects();
  std::vector<std::uint32_t> converted;
  // A mirrored source fails this test as well, since aw is never negative and so cannot equal a
  // negative sw.
  const bool unscaled = aw == sw && ah == sh && w > 0 && h > 0;
  if (unscaled) {
    // Source pixel (px + shiftX, py + shiftY) lands on destination (px, py).
    const int shiftX = sx0 - x0, shiftY = sy0 - y0;
    for (const RECT& c : s.dst.clip.rects()) {
      const RECT i = Intersect(c, area);
      if (IsEmptyRect(i)) continue;
      for (const RECT& r : readable) {
        // The readable rectangle moved to where it lands on the destination. With sx0 = 5 and x0 =
        // 20 the shift is -15, so source column 5 is seen at 20.
        const RECT seen{r.left - shiftX, r.top - shiftY, r.right - shiftX, r.bottom - shiftY};
        const RECT run = Intersect(i, seen);
        if (IsEmptyRect(run)) continue;
        const int n = run.right - run.left;
        for (int py = run.top; py < run.bottom; ++py) {
          const std::uint32_t* in = source.row(py + shiftY) + run.left + shiftX;
          ApplyRun(job, s.dst.surface->row(py) + run.left, ConvertedSource(s.reader, in, n, converted), n);
        }
      }
    }
    return TRUE;
  }

  // Scaled or mirrored: each destination column and row maps onto one
  // source column and row, worked out once.
  std::vector<int> columns(static_cast<std::size_t>(aw));
  // Covers the full unclipped width and is indexed by px - x0, so clipping never changes which
  // source column a pixel reads.
  for (int k = 0; k < aw; ++k) columns[k] = sx0 + (w < 0 ? MapIndex(aw - 1 - k, aw, sw) : MapIndex(k, aw, sw));
  // The destination columns that read inside each readable rectangle: one
  // run each, as the map is monotonic.
  std::vector<std::pair<int, int>> runs;
  for (const RECT& r : readable) {
    int from = area.left;
    while (from < area.right && (columns[from - x0] < r.left || columns[from - x0] >= r.right)) ++from;
    // If no column reads inside the rectangle, from has reached the right edge and the run is
    // empty. For a source at 0 with sw = 8 and aw = 4 the columns read 1, 3, 5, 7, so a rectangle
    // covering source columns 0 to 3 gives the first two destination columns.
    int to = from;
    while (to < area.right && columns[to - x0] >= r.left && columns[to - x0] < r.right) ++to;
    // Stored even when empty: runs[k] must go with readable[k].
    runs.emplace_back(from, to);
  }
  std::vector<std::uint32_t> gathered;
  for (const RECT& c : s.dst.clip.rects()) {
    const RECT i = Intersect(c, area);
    if (IsEmptyRect(i)) continue;
    for (int py = i.top; py < i.bottom; ++py) {
      const int ry = sy0 + MapIndex(h < 0 ? ah - 1 - (py - y0) : py - y0, ah, sh);
      std::uint32_t* out = s.dst.surface->row(py);
      for (std::size_t k = 0; k < readable.size(); ++k) {
        const RECT& r = readable[k];
        // The clip may split the source row among several rectangles; each one that contains it
        // supplies its own run.
        if (ry < r.top || ry >= r.bottom) continue;
        const std::uint32_t* in = source.row(ry);
        const int from = std::max<int>(runs[k].first, i.left), to = std::min<int>(runs[k].second, i.right);
        const int n = to - from;
        if (n <= 0) continue;
        gathered.resize(static_cast<std::size_t>(n));
        // Shifted so that map[0] is the source column of destination column from.
        const int* map = columns.data() + (from - x0);
        // Gathers the scaled pixels into one contiguous row first, so the conversion and the row
        // loops are the same as for an unscaled blit.
        for (int k = 0; k < n; ++k) gathered[k] = in[map[k]];
        ApplyRun(job, out + from, ConvertedSource(s.reader, gathered.data(), n, converted), n);
      }
    }
  }
  return TRUE;
}

// The public blits all come through here; only ReferenceStretchBlt takes the per-pixel path.
BOOL Stretch(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop,
             Transparency mode, std::uint32_t transparent) {
  return RowStretch(dest, x, y, w, h, src, sx, sy, sw, sh, rop, mode, transparent);
}

}  // namespace

// The per-pixel blit under a name that can be called from outside, to compare the row path with. A
// null transparent means no key colour.
BOOL ReferenceStretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                         int sheight, DWORD rop, const COLORREF* transparent) {
  return PixelStretch(dest, x, y, width, height, src, sx, sy, swidth, sheight, rop,
                      transparent ? Transparency::Colour : Transparency::None,
                      transparent ? FromColorRef(*transparent) : 0);
}

}  // namespace gdi

using namespace gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  // A negative size would mirror in Stretch, so it is refused here. A zero size goes on and
  // succeeds if the DCs are usable.
  if (width < 0 || height < 0) return FALSE;
  return Stretch(dest, x, y, width, height, src, sx, sy, width, height, rop, Transparency::None, 0);
}

// Negative sizes mirror: x = 10 with width = -4 covers columns 6 to 9. Equal signs on both sides
// cancel out.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth, int sheight,
                DWORD rop) {
  return Stretch(dest, x, y, width, height, src, sx, sy, swidth, sheight, rop, Transparency::None, 0);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  // There is no source DC to read from, so only the operations on brush and destination are let
  // through.
  if (NeedsSource(rop)) return FALSE;
  return Stretch(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, Transparency::None, 0);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth, int sheight,
                    UINT transparent) {
  // Unlike StretchBlt, this neither mirrors nor accepts an empty size.
  if (width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return FALSE;
  return Stretch(dest, x, y, width, height, src, sx, sy, swidth, sheight, SRCCOPY, Transparency::Colour,
                 FromColorRef(transparent));
}

BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HGDIOBJ src, int sx, int sy, int swidth,
                      int sheight, COLORREF transparent) {
  // The source is a DC or a bitmap.
  if (GetObjectType(src) == OBJ_BITMAP) {
    // A bitmap can only be read through a DC, so it is selected into a temporary one for the
    // length of the call.
    HDC mem = CreateCompatibleDC(dest);
    HGDIOBJ old = SelectObject(mem, src);
    const BOOL ok = TransparentBlt(dest, x, y, width, height, mem, sx, sy, swidth, sheight, transparent);
    // The old object goes back before the DC is deleted, so the caller's bitmap is not left
    // selected in it. The result was kept first, so this happens after a failed blit too.
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
  }
  // Anything that is not a bitmap is taken for a DC handle.
  return TransparentBlt(dest, x, y, width, height, static_cast<HDC>(src), sx, sy, swidth, sheight, transparent);
}
