#pragma once

// Test-only helpers: a small GIF writer with its own LZW encoder (so tests can
// choose every field: tables, interlace, code size, sub-block size), a BMP
// reader for assertions and an independent decode through stb_image.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gif_fixture {

using Rgb = std::array<std::uint8_t, 3>;

struct GifSpec {
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  std::vector<Rgb> global;  // empty: no global table (size must be a power of two, 2..256)
  std::vector<Rgb> local;   // empty: no local table
  bool interlaced = false;
  std::vector<int> indices;  // width * height, top row first
  int min_code_size = 0;     // 0: chosen from the tables (at least 2)
  int transparent = -1;      // >= 0: a graphic control extension with this index
  std::size_t sub_block = 255;
  std::string version = "89a";
  bool trailer = true;
  std::uint16_t left = 0;
  std::uint16_t top = 0;
};

// LZW-compresses `indices` in GIF form (clear code first, end code last), as
// data sub-blocks of at most `sub_block` bytes, with the closing zero block.
std::vector<std::uint8_t> LzwEncode(const std::vector<int>& indices, int min_code_size, std::size_t sub_block);

// Packs codes of the given widths LSB first (for hand-made streams).
std::vector<std::uint8_t> PackCodes(const std::vector<std::pair<int, int>>& code_and_width);

std::vector<std::uint8_t> BuildGif(const GifSpec& spec);

// A parsed BMP as written by the converter.
struct Bmp {
  int width = 0;
  int height = 0;
  int bpp = 0;
  std::vector<Rgb> palette;  // 2^bpp entries (r, g, b)
  std::vector<int> indices;  // top row first
  Rgb At(int x, int y) const { return palette[indices[y * width + x]]; }
};

// Checks every header field against the layout rules; nullopt with *why set
// when anything is off.
std::optional<Bmp> ParseBmp(const std::vector<std::uint8_t>& bytes, std::string* why);

// The first frame through stb_image: RGBA, logical-screen sized.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};
std::optional<Rgba> DecodeWithStb(const std::vector<std::uint8_t>& gif);

// Compares our BMP against the independent decode; an empty string when equal.
// Transparent pixels (alpha 0) must hold `transparent` in the BMP.
std::string CompareWithReference(const Bmp& bmp, const Rgba& ref, int left, int top, int transparent);

// Reads the image geometry from a GIF (first image descriptor).
struct GifInfo {
  int table_size = 0;  // of the first image (local, else global; 0 when none)
  bool interlaced = false;
  bool local_table = false;
  int transparent = -1;
  int left = 0;
  int top = 0;
  int images = 0;
};
std::optional<GifInfo> InspectGif(const std::vector<std::uint8_t>& gif);

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace gif_fixture
