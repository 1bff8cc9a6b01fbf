#pragma once

// Fonts: every logical font maps to DejaVu Sans through FreeType; a
// character DejaVu lacks (Chinese, Japanese, Korean, Thai...) comes from the
// installed face fontconfig names for it, at the same size and baseline.
// Advances are whole pixels and there is no kerning, so the extent of a text
// is the sum of its characters' advances: measuring and drawing always
// agree, whichever face a character comes from.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "gdi/gdi_types.h"

namespace gdi {

struct GlyphImage {
  int advance = 0;  // pixels
  int left = 0;     // from the pen position to the first column
  int top = 0;      // from the baseline up to the first row
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width * height, 0..255
};

struct FontMetrics {
  int height = 0;  // cell height: ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = FW_NORMAL;
  int underlineOffset = 0;  // below the baseline, pixels
  int underlineThickness = 1;
};

class FontFace;

// A realised font: a face at a pixel size plus the underline and strike-out
// attributes. Shared by every font object made from an equal logical font.
class Font {
 public:
  Font(std::shared_ptr<FontFace> face, const LOGFONT& logical);

  const FontMetrics& metrics() const { return metrics_; }
  const LOGFONT& logical() const { return logical_; }
  bool underline() const { return logical_.lfUnderline != 0; }
  bool strikeOut() const { return logical_.lfStrikeOut != 0; }

  // Advance of one code point; control characters have none.
  int Advance(char32_t cp) const;
  // The rendered glyph (cached), or null for a character with no ink.
  const GlyphImage* Glyph(char32_t cp) const;

  // Per UTF-16 unit: the advance of the character that starts there (a
  // surrogate pair's advance goes to its first unit, 0 to the second).
  void UnitAdvances(std::u16string_view text, std::vector<int>& out) const;
  int Measure(std::u16string_view text) const;

 private:
  std::shared_ptr<FontFace> face_;
  LOGFONT logical_;
  FontMetrics metrics_;
};

using FontPtr = std::shared_ptr<Font>;

// The one place that maps a logical font (face name, height, weight,
// italic, underline) to a real font.
FontPtr RealizeFont(const LOGFONT& logical);

// The stock default font of every device context (and of the edit control).
LOGFONT DefaultLogFont();

struct GlyphCacheStats {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
};
GlyphCacheStats GetGlyphCacheStats();
// Drops every cached face and glyph and zeroes the counters.
void ResetFontCache();

// Decodes one character of UTF-16 at text[i]; *units gets 1 or 2.
char32_t DecodeUtf16(std::u16string_view text, std::size_t i, int* units);

}  // namespace gdi
