#include "gdi/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/guarded.h"

namespace gdi {
namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Cell height of the stock default font, and of a logical font that leaves
// the height to the system.
constexpr int kDefaultCellHeight = 16;
// Logical heights beyond this are clamped: no control needs more, and a
// wild value must not make the rasteriser allocate huge glyphs.
constexpr int kMaxCellHeight = 256;

std::atomic<std::uint64_t> g_hits{0};
std::atomic<std::uint64_t> g_misses{0};

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      std::fprintf(stderr, "gdi: FreeType failed to start; text will not be drawn\n");
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}

// Which installed font file draws a character DejaVu does not have, asked
// of fontconfig once per character and remembered (an empty name: none).
class FallbackFiles;
FallbackFiles& Fallbacks();

class FallbackFiles {
 public:
  std::string For(char32_t cp) {
    auto state = state_.Lock();
    auto it = state->known.find(cp);
    if (it != state->known.end()) return it->second;
    std::string file = Ask(*state, cp);
    state->known.emplace(cp, file);
    return file;
  }

  void Reset() { state_.Lock()->known.clear(); }

  // At exit: fontconfig's own memory goes back (and no lookup follows).
  void Finish() {
    auto state = state_.Lock();
    if (state->started) FcFini();
    state->started = false;
    state->finished = true;
  }

 private:
  struct State {
    std::unordered_map<char32_t, std::string> known;
    bool started = false;   // fontconfig initialised by us
    bool finished = false;  // the process is ending
  };

  static std::string Ask(State& state, char32_t cp) {
    if (state.finished) return {};
    if (!state.started) {
      if (!FcInit()) return {};
      state.started = true;
      std::atexit([] { Fallbacks().Finish(); });
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern) return {};
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
      // The best match may still lack the character: only a face that has
      // it is any use.
      FcCharSet* has = nullptr;
      FcChar8* path = nullptr;
      if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, cp) &&
          FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        file = reinterpret_cast<const char*>(path);
      }
      FcPatternDestroy(match);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return file;
  }

  Guarded<State> state_;
};

FallbackFiles& Fallbacks() {
  static FallbackFiles* files = new FallbackFiles;  // outlives every face
  return *files;
}

}  // namespace

// One font file at one pixel size, with its glyph cache. A face is used by
// many threads' device contexts, so it has its own lock.
class FontFace {
 public:
  FontFace(const std::string& file, int cellHeight) : cell_(cellHeight) { Load(file); }
  ~FontFace() {
    for (auto& [file, fallback] : fallbacks_) {
      if (fallback) FT_Done_Face(fallback);
    }
    if (face_) FT_Done_Face(face_);
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const FontMetrics& metrics() const { return metrics_; }

  int Advance(char32_t cp) {
    if (IsControl(cp)) return 0;
    std::lock_guard lock(mutex_);
    return Entry(cp, false).advance;
  }

  const GlyphImage* Glyph(char32_t cp) {
    if (IsControl(cp)) return nullptr;
    std::lock_guard lock(mutex_);
    Cached& c = Entry(cp, true);
    return c.image.width > 0 && c.image.height > 0 ? &c.image : nullptr;
  }

 private:
  struct Cached {
    int advance = 0;
    bool rendered = false;
    GlyphImage image;
  };

  void Load(const std::string& file) {
    FT_Library lib = Library();
    if (lib == nullptr || FT_New_Face(lib, file.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      std::fprintf(stderr, "gdi: cannot open font %s; text falls back to blank boxes\n", file.c_str());
      metrics_.height = cell_;
      metrics_.ascent = cell_ * 4 / 5;
      metrics_.descent = cell_ - metrics_.ascent;
      metrics_.aveCharWidth = std::max(1, cell_ / 2);
      metrics_.maxCharWidth = std::max(1, cell_ / 2);
      return;
    }
    // The cell is split between ascent and descent as the font's Windows
    // metrics split it; the em size follows from the cell.
    double asc = face_->ascender, desc = -face_->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
      }
    }
    if (asc + desc <= 0) {
      asc = face_->units_per_EM * 0.8;
      desc = face_->units_per_EM * 0.2;
    }
    const double upem = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
    em_ = std::max(1, static_cast<int>(std::lround(cell_ * upem / (asc + desc))));
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em_));

    metrics_.height = cell_;
    metrics_.ascent = static_cast<int>(std::lround(cell_ * asc / (asc + desc)));
    metrics_.descent = cell_ - metrics_.ascent;
    metrics_.internalLeading = std::max(0, cell_ - em_);
    metrics_.externalLeading = 0;
    metrics_.underlineOffset = std::max(1, static_cast<int>(std::lround(-face_->underline_position * em_ / upem)));
    metrics_.underlineThickness = std::max(1, static_cast<int>(std::lround(face_->underline_thickness * em_ / upem)));
    // The average width is that of "x"; the maximum is taken over the
    // printable Latin-1 characters (the whole font holds a few very wide
    // symbols that no text here uses).
    metrics_.aveCharWidth = std::max(1, Entry(U'x', false).advance);
    int maxw = 1;
    for (char32_t cp = 0x20; cp <= 0xFF; ++cp) {
      if (!IsControl(cp)) maxw = std::max(maxw, Entry(cp, false).advance);
    }
    metrics_.maxCharWidth = maxw;
  }

  Cached& Entry(char32_t cp, bool wantImage) {
    auto it = cache_.find(cp);
    if (it != cache_.end() && (!wantImage || it->second.rendered)) {
      ++g_hits;
      return it->second;
    }
    ++g_misses;
    Cached& c = cache_[cp];
    if (face_ == nullptr) {
      c.advance = std::max(1, cell_ / 2);
      c.rendered = true;
      return c;
    }
    // A character the face lacks is drawn from a fallback face at the same
    // em size, on the same baseline; its advance is the fallback glyph's,
    // for measuring as for drawing.
    FT_Face from = face_;
    FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (index == 0) {
      if (FT_Face fallback = FallbackFace(cp)) {
        from = fallback;
        index = FT_Get_Char_Index(fallback, cp);
      }
    }
    const FT_Int32 flags = FT_LOAD_TARGET_LIGHT | (wantImage ? FT_LOAD_RENDER : 0);
    if (FT_Load_Glyph(from, index, flags) != 0) {
      c.rendered = true;
      return c;
    }
    FT_GlyphSlot g = from->glyph;
    c.advance = static_cast<int>((g->advance.x + 32) >> 6);
    if (wantImage) {
      c.rendered = true;
      const FT_Bitmap& b = g->bitmap;
      if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.width > 0 && b.rows > 0) {
        c.image.width = static_cast<int>(b.width);
        c.image.height = static_cast<int>(b.rows);
        c.image.left = g->bitmap_left;
        c.image.top = g->bitmap_top;
        c.image.coverage.resize(static_cast<std::size_t>(b.width) * b.rows);
        for (unsigned y = 0; y < b.rows; ++y) {
          const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
          std::copy(src, src + b.width, c.image.coverage.begin() + static_cast<std::ptrdiff_t>(y) * b.width);
        }
      }
    }
    c.image.advance = c.advance;
    return c;
  }

  // A face that has the character: one already open, else the file
  // fontconfig names. Null when no installed font has it.
  FT_Face FallbackFace(char32_t cp) {
    for (auto& [file, fallback] : fallbacks_) {
      if (fallback && FT_Get_Char_Index(fallback, cp) != 0) return fallback;
    }
    const std::string file = Fallbacks().For(cp);
    if (file.empty()) return nullptr;
    auto [it, added] = fallbacks_.emplace(file, nullptr);
    if (added) {
      FT_Face opened = nullptr;
      if (FT_New_Face(Library(), file.c_str(), 0, &opened) == 0) {
        FT_Set_Pixel_Sizes(opened, 0, static_cast<FT_UInt>(em_));
        it->second = opened;
      }
    }
    return it->second && FT_Get_Char_Index(it->second, cp) != 0 ? it->second : nullptr;
  }

  int cell_;
  int em_ = 0;
  FT_Face face_ = nullptr;
  std::map<std::string, FT_Face> fallbacks_;  // by file; null when it would not open
  FontMetrics metrics_;
  std::mutex mutex_;
  std::unordered_map<char32_t, Cached> cache_;
};

namespace {

Guarded<std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>>>& Faces() {
  static Guarded<std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>>> faces;
  return faces;
}

int CellHeightOf(const LOGFONT& lf) {
  LONG h = lf.lfHeight;
  if (h == 0) return kDefaultCellHeight;
  if (h < 0) {
    // A character (em) height: DejaVu's cell is about 1.164 em.
    const long long em = -static_cast<long long>(h);
    h = static_cast<LONG>(std::min<long long>(kMaxCellHeight, (em * 2384 + 1024) / 2048));
  }
  return std::clamp<int>(h, 1, kMaxCellHeight);
}

}  // namespace

Font::Font(std::shared_ptr<FontFace> face, const LOGFONT& logical)
    : face_(std::move(face)), logical_(logical), metrics_(face_->metrics()) {
  metrics_.weight = logical.lfWeight == 0 ? FW_NORMAL : logical.lfWeight;
}

int Font::Advance(char32_t cp) const { return face_->Advance(cp); }

const GlyphImage* Font::Glyph(char32_t cp) const { return face_->Glyph(cp); }

char32_t DecodeUtf16(std::u16string_view text, std::size_t i, int* units) {
  const char16_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
    const char16_t d = text[i + 1];
    if (d >= 0xDC00 && d <= 0xDFFF) {
      *units = 2;
      return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (d - 0xDC00);
    }
  }
  *units = 1;
  if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;  // a lone surrogate
  return c;
}

void Font::UnitAdvances(std::u16string_view text, std::vector<int>& out) const {
  out.assign(text.size(), 0);
  for (std::size_t i = 0; i < text.size();) {
    int units = 1;
    const char32_t cp = DecodeUtf16(text, i, &units);
    out[i] = face_->Advance(cp);
    i += static_cast<std::size_t>(units);
  }
}

int Font::Measure(std::u16string_view text) const {
  int total = 0;
  for (std::size_t i = 0; i < text.size();) {
    int units = 1;
    const char32_t cp = DecodeUtf16(text, i, &units);
    total += face_->Advance(cp);
    i += static_cast<std::size_t>(units);
  }
  return total;
}

// The phone's system font is narrow: the layouts size buttons and columns
// for it. DejaVu Sans Condensed (fonts-dejavu-extra) is the closest match;
// plain DejaVu Sans (fonts-dejavu-core) stands in where it is missing.
std::string FontFile(bool bold, bool italic) {
  static const bool condensed = std::filesystem::exists(std::string(kFontDir) + "DejaVuSansCondensed.ttf");
  std::string file = std::string(kFontDir) + (condensed ? "DejaVuSansCondensed" : "DejaVuSans");
  if (bold && italic) return file + "-BoldOblique.ttf";
  if (bold) return file + "-Bold.ttf";
  if (italic) return file + "-Oblique.ttf";
  return file + ".ttf";
}

FontPtr RealizeFont(const LOGFONT& logical) {
  // Whatever face the program names, the device has one family.
  const std::string file = FontFile(logical.lfWeight >= 600, logical.lfItalic != 0);
  const int cell = CellHeightOf(logical);
  std::shared_ptr<FontFace> face;
  {
    auto faces = Faces().Lock();
    auto& slot = (*faces)[{file, cell}];
    if (!slot) slot = std::make_shared<FontFace>(file, cell);
    face = slot;
  }
  return std::make_shared<Font>(std::move(face), logical);
}

LOGFONT DefaultLogFont() {
  LOGFONT lf;
  lf.lfHeight = kDefaultCellHeight;
  lf.lfWeight = FW_NORMAL;
  const char16_t name[] = u"System";
  std::copy(std::begin(name), std::end(name), lf.lfFaceName);
  return lf;
}

GlyphCacheStats GetGlyphCacheStats() { return GlyphCacheStats{g_hits.load(), g_misses.load()}; }

void ResetFontCache() {
  Faces().Lock()->clear();
  Fallbacks().Reset();
  g_hits = 0;
  g_misses = 0;
}

}  // namespace gdi
