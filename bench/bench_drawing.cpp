// Drawing costs per frame: a full screen of wrapped text, a 100-row list,
// the toolkit's own wrapping, and text measuring through the glyph cache
// beside FreeType used directly (no cache) as the peer.
//
// The closing table: the 100-row list drawn by us and by SDL_ttf, a
// renderer that caches its glyphs too, blending each row onto a surface of
// the same size (no goal of its own); and WrapTextToWidth's cost per
// character at 5,000 characters over its cost at 500 (goal: at most 1.3,
// that is linear growth).

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <memory>
#include <string>

#include "afx/cdc.h"
#include "gdi/font_engine.h"
#include "support/ratio_table.h"
#include "ui/screen_metrics.h"
#include "ui/text_utils.h"

namespace {

// The long address has no blank to break at, and its "&", like the one in "Tom & Jerry", would be
// taken as a mnemonic prefix by DrawText without DT_NOPREFIX.
const char16_t kParagraph[] =
    u"Welcome to the community! Your friends are waiting: send a message, share a picture or start a "
    u"voice call. Long addresses like http://community.example.com/pages/profile?id=123456&view=full "
    u"are cut where a line is full. Tom & Jerry say hello. ";

// Appends whole paragraphs until there is enough, then cuts to exactly the asked length, so a text
// may end in the middle of a word. Zero gives an empty string.
std::u16string Repeat(std::size_t chars) {
  std::u16string s;
  while (s.size() < chars) s += kParagraph;
  s.resize(chars);
  return s;
}

// A memory DC with its own 32-bit bitmap and the toolkit's normal font selected, so drawing and
// measuring need no window. The constructor keeps the objects it displaces for the destructor to
// put back.
struct Frame {
  Frame(int w, int h) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(w, h, 1, 32, nullptr);
    old = dc.SelectObject(&bitmap);
    LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    oldFont = dc.SelectObject(&font);
  }
  // The earlier objects go back first, so that neither the font nor the bitmap is still selected
  // when its member is destroyed. Members are destroyed in reverse order of declaration, which
  // makes dc the last of the three to go.
  ~Frame() {
    dc.SelectObject(oldFont);
    dc.SelectObject(old);
  }
  CDC dc;
  CBitmap bitmap;
  CFont font;
  CBitmap* old;
  CFont* oldFont;
};

// Works on the difference between two readings, so lookups made before the caller's first reading
// don't count. Take that reading after the setup and call this once the timing loop has ended.
void ReportCache(benchmark::State& state, const gdi::GlyphCacheStats& before) {
  const gdi::GlyphCacheStats after = gdi::GetGlyphCacheStats();
  const double hits = static_cast<double>(after.hits - before.hits);
  const double misses = static_cast<double>(after.misses - before.misses);
  // kAvgIterations divides by the iteration count: 12,000 hits in 10 iterations show as 1,200. The
  // rate below is a plain fraction, 90 hits and 10 misses giving 0.9, and is 0 when there was no
  // lookup at all.
  state.counters["glyph_hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
  state.counters["glyph_hit_rate"] = hits + misses > 0 ? hits / (hits + misses) : 0;
}

void BM_FullScreenWrappedText(benchmark::State& state) {
  Frame f(240, 320);
  const CString text(Repeat(1200));
  f.dc.SetBkMode(TRANSPARENT);
  const auto before = gdi::GetGlyphCacheStats();
  for (auto _ : state) {
    RECT all{0, 0, 240, 320};
    f.dc.FillSolidRect(&all, RGB(255, 255, 255));
    // The margins of 2 pixels leave 238 - 2 = 236, the same width the text is wrapped to; change
    // both together.
    RECT r{2, 2, 238, 318};
    benchmark::DoNotOptimize(f.dc.DrawText(WrapTextToWidth(&f.dc, text, 236), &r, DT_WORDBREAK | DT_NOPREFIX));
  }
  ReportCache(state, before);
}
BENCHMARK(BM_FullScreenWrappedText);

void BM_HundredRowList(benchmark::State& state) {
  const int rowHeight = 20;
  // Tall enough for all the rows, so the last ones are drawn on the bitmap and not clipped away.
  Frame f(240, 100 * rowHeight);
  std::vector<CString> rows;
  for (int i = 0; i < 100; ++i) {
    CString s;
    s.Format(u"Contact number %d with a rather long display name", i);
    rows.push_back(s);
  }
  const auto before = gdi::GetGlyphCacheStats();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      RECT row{0, i * rowHeight, 240, (i + 1) * rowHeight};
      f.dc.FillSolidRect(&row, RGB(255, 255, 255));
      // One row gets an outline. The null brush keeps Rectangle from filling the inside, and it
      // must come after the row's fill, which would paint over it.
      if (i == 7) {
        f.dc.SelectStockObject(NULL_BRUSH);
        f.dc.Rectangle(13, row.top, 230, row.bottom);
      }
      RECT text{14, row.top, 236, row.bottom};
      f.dc.SetBkMode(TRANSPARENT);
      f.dc.DrawText(rows[static_cast<std::size_t>(i)], &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      // A RECT's bottom is exclusive, so the separator lies on the row's last pixel line: y = 19
      // for row 0, whose bottom is 20.
      DrawLine(&f.dc, 0, row.bottom - 1, 240, row.bottom - 1, 1, RGB(51, 102, 153));
    }
  }
  ReportCache(state, before);
}
BENCHMARK(BM_HundredRowList);

// The field control re-wraps its text area at every paint.
void BM_WrapTextToWidth(benchmark::State& state) {
  // The loop only wraps text and paints nothing itself, so a tiny bitmap will do; the DC is there
  // for its font.
  Frame f(10, 10);
  const CString text(Repeat(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(WrapTextToWidth(&f.dc, text, 200));
}
BENCHMARK(BM_WrapTextToWidth)->Arg(320)->Arg(5000);

void BM_WrapTextWithEdit(benchmark::State& state) {
  Frame f(10, 10);
  const CString text(Repeat(2000));
  for (auto _ : state) {
    // A new list for each iteration, so none starts with the lines of the one before; building and
    // freeing it is part of the measured time.
    CStringList lines;
    RECT r;
    benchmark::DoNotOptimize(WrapTextWithEdit(nullptr, &f.dc, &r, text, 0, 0, 200, &lines));
  }
}
BENCHMARK(BM_WrapTextWithEdit);

// Text extents through the glyph cache...
void BM_TextExtentCached(benchmark::State& state) {
  Frame f(10, 10);
  const CString text(Repeat(static_cast<std::size_t>(state.range(0))));
  const auto before = gdi::GetGlyphCacheStats();
  for (auto _ : state) benchmark::DoNotOptimize(f.dc.GetTextExtent(text));
  ReportCache(state, before);
}
BENCHMARK(BM_TextExtentCached)->Arg(1)->Arg(30)->Arg(300);

// ...and the same sums taken from FreeType directly, loading every glyph.
void BM_TextExtentFreeTypeDirect(benchmark::State& state) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    state.SkipWithError("no DejaVu Sans");
    FT_Done_FreeType(lib);
    return;
  }
  // A width of 0 means the same as the height, here 15 pixels.
  FT_Set_Pixel_Sizes(face, 0, 15);
  const std::u16string text = Repeat(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    long width = 0;
    for (char16_t c : text) {
      // Advances are in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel, so 500
      // (7.8 pixels) becomes 532 >> 6 = 8. A character that fails to load adds nothing.
      if (FT_Load_Char(face, c, FT_LOAD_TARGET_LIGHT) == 0) width += (face->glyph->advance.x + 32) >> 6;
    }
    benchmark::DoNotOptimize(width);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_TextExtentFreeTypeDirect)->Arg(1)->Arg(30)->Arg(300);

std::vector<CString> ListRows() {
  std::vector<CString> rows;
  for (int i = 0; i < 100; ++i) {
    CString s;
    s.Format(u"Contact number %d with a rather long display name", i);
    rows.push_back(s);
  }
  return rows;
}

// Prefers the condensed face and falls back to the regular one, whose presence isn't checked here;
// the caller finds out when it opens the font.
std::string DejaVuFile() {
  const std::string condensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
  return std::filesystem::exists(condensed) ? condensed : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The closures hold shared pointers by value, so the frames, rows and texts live as long as the
// closures do, even after this function has returned.
void RegisterComparisons() {
  using bench_support::Goal;
  // The list: every row filled white and its text drawn, 240 x 2000 pixels.
  auto frame = std::make_shared<Frame>(240, 2000);
  auto rows = std::make_shared<const std::vector<CString>>(ListRows());
  TTF_Init();
  TTF_Font* font = TTF_OpenFont(DejaVuFile().c_str(), 15);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 240, 2000, 32, SDL_PIXELFORMAT_ARGB8888);
  // Without the font or the surface this row is left out of the table, while the growth row below
  // is still added.
  if (font && target) {
    bench_support::Compare(
        "100-row list text / SDL_ttf",
        [frame, rows](std::int64_t reps) {
          for (std::int64_t r = 0; r < reps; ++r) {
            for (int i = 0; i < 100; ++i) {
              RECT row{0, i * 20, 240, (i + 1) * 20};
              frame->dc.FillSolidRect(&row, RGB(255, 255, 255));
              RECT text{14, row.top, 236, row.bottom};
              frame->dc.SetBkMode(TRANSPARENT);
              // Unlike BM_HundredRowList there is no ellipsis, outline or separator: both sides do
              // just a fill and a text per row.
              frame->dc.DrawText((*rows)[static_cast<std::size_t>(i)], &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
          }
        },
        [font, target, rows](std::int64_t reps) {
          const SDL_Color black{0, 0, 0, 255};
          for (std::int64_t r = 0; r < reps; ++r) {
            for (int i = 0; i < 100; ++i) {
              SDL_Rect row{0, i * 20, 240, 20};
              SDL_FillRect(target, &row, 0xFFFFFFFF);
              const std::u16string& text = (*rows)[static_cast<std::size_t>(i)].str();
              // SDL_ttf expects UCS-2 text ending in a zero, hence the copy and the added 0. Both
              // are part of the peer's time.
              std::vector<Uint16> units(text.begin(), text.end());
              units.push_back(0);
              SDL_Surface* line = TTF_RenderUNICODE_Blended(font, units.data(), black);
              if (!line) continue;
              // The blit takes only the position from this rectangle and ignores its zero size; x
              // = 14 matches the left edge of our text.
              SDL_Rect at{14, i * 20 + 1, 0, 0};
              SDL_BlitSurface(line, nullptr, target, &at);
              // Each render call returns a new surface that the caller must free.
              SDL_FreeSurface(line);
            }
          }
        });
  }
  // Linear growth: 10 texts of 500 characters against one of 5,000.
  auto wrapFrame = std::make_shared<Frame>(10, 10);
  auto longText = std::make_shared<const CString>(Repeat(5000));
  auto shortText = std::make_shared<const CString>(Repeat(500));
  bench_support::Compare(
      "wrap 5,000 chars / 10 x 500 chars (growth)",
      [wrapFrame, longText](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i)
          benchmark::DoNotOptimize(WrapTextToWidth(&wrapFrame->dc, *longText, 200));
      },
      [wrapFrame, shortText](std::int64_t reps) {
        // Ten short texts make 10 x 500 = 5,000 characters, as many as the one long text, so the
        // ratio compares cost per character. Linear wrapping gives about 1; quadratic would give
        // 5,000² / (10 x 500²) = 10.
        for (std::int64_t i = 0; i < reps * 10; ++i)
          benchmark::DoNotOptimize(WrapTextToWidth(&wrapFrame->dc, *shortText, 200));
      },
      Goal::kAtMost, 1.3);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterComparisons();
  return bench_support::Main(argc, argv, "bench_drawing");
}
