// The GIF-to-BMP converter: exact bytes of a hand-made file, pixels against an
// independent decoder (stb_image) for files made here and by ImageMagick,
// refusal of malformed files, bounds, and the file wrapper's replace rule.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "gif_fixture.h"
#include "messaging/gif_to_bmp.h"

namespace fs = std::filesystem;
using namespace gif_fixture;

namespace {

// A fixed seed gives the same colours on each run, since the standard pins the output of mt19937.
// Different seeds give tables that differ, which lets a test notice when the wrong one was used.
std::vector<Rgb> Palette(int n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::vector<Rgb> p(static_cast<std::size_t>(n));
  // Each cast keeps the low 8 bits of a draw. The braces fix the order of the three draws as r, g,
  // b, so the palette does not depend on how arguments are evaluated.
  for (auto& c : p)
    c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
  return p;
}

// Mostly smooth runs with some noise, so the LZW table fills and resets.
std::vector<int> Pattern(int w, int h, int colors, unsigned seed = 3) {
  // About one pixel in five is a random index; the rest follow x / 3 + y, so with 16 colours the
  // pixel at x = 7, y = 2 is 2 + 2 = 4. All values stay in 0 to colors - 1, and colors must not be
  // zero because it is the divisor of both remainders.
  std::mt19937 rng(seed);
  std::vector<int> v(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v[static_cast<std::size_t>(y) * w + x] =
          (rng() % 5 == 0) ? static_cast<int>(rng() % colors) : ((x / 3 + y) % colors);
  return v;
}

// Runs the in-memory converter and checks its result code on the way. The output is returned
// whatever the code was, so a caller can also compare the bytes of a run that is expected to
// report something other than kOk.
std::vector<std::uint8_t> Convert(const std::vector<std::uint8_t>& gif, GifResult expect = GifResult::kOk,
                                  const GifLimits& limits = {}) {
  std::vector<std::uint8_t> bmp;
  const GifResult r = ConvertGifBytesToBmp(gif, &bmp, limits);
  EXPECT_EQ(r, expect) << GifResultName(r);
  return bmp;
}

// ASSERT macros only work in functions returning void, so a parse failure is recorded with EXPECT
// and an empty Bmp is handed back. The calling test then carries on with that empty picture.
Bmp ParseOrFail(const std::vector<std::uint8_t>& bytes) {
  std::string why;
  auto bmp = ParseBmp(bytes, &why);
  EXPECT_TRUE(bmp.has_value()) << why;
  return bmp.value_or(Bmp{});
}

// Our pixels equal the GIF's own indices and stb_image's decode of the file.
void ExpectMatchesReference(const std::vector<std::uint8_t>& gif, int expected_bpp) {
  // Convert has already recorded a failure if the result was not kOk. The ASSERT lines here leave
  // only this helper, not the test that called it.
  const std::vector<std::uint8_t> bytes = Convert(gif);
  ASSERT_FALSE(bytes.empty());
  const Bmp bmp = ParseOrFail(bytes);
  EXPECT_EQ(bmp.bpp, expected_bpp);
  const auto info = InspectGif(gif);
  ASSERT_TRUE(info);
  const auto ref = DecodeWithStb(gif);
  ASSERT_TRUE(ref) << "stb_image refused the file";
  // stb_image decodes onto the whole logical screen, while the BMP holds just the image itself.
  // The offset and the transparent index are passed along so the two can be lined up.
  EXPECT_EQ(CompareWithReference(bmp, *ref, info->left, info->top, info->transparent), "");
}

}  // namespace

// A 2 x 2 picture written out field by field, and the BMP expected byte for byte.
TEST(GifToBmp, HandMadeTwoColourFileGivesExactBmp) {
  // The data bytes are read from the lowest bit up: 0x44, 0x02 give 100, 000, 001, 001, which is
  // clear, 0, 1, 1. After the clear the next free code is 6; the second and third pixel add
  // entries 6 and 7, the table reaches 8, and codes grow to 4 bits. The rest reads 0000 and 0101,
  // which is index 0 and end. The pixels are 0, 1 on the top row and 1, 0 below.
  const std::vector<std::uint8_t> gif = {
      'G',  'I',  'F',  '8',  '7', 'a',  // signature and version
      0x02, 0x00,                        // logical screen width 2
      0x02, 0x00,                        // logical screen height 2
      0x80,                              // global table present, 2 entries (2 << 0)
      0x00,                              // background index
      0x00,                              // aspect
      0x10, 0x20, 0x30,                  // colour 0: r, g, b
      0xF0, 0xE0, 0xD0,                  // colour 1
      0x2C,                              // image descriptor
      0x00, 0x00, 0x00, 0x00,            // left, top (ignored)
      0x02, 0x00, 0x02, 0x00,            // width 2, height 2
      0x00,                              // no local table, not interlaced
      0x02,                              // LZW minimum code size 2: clear 4, end 5
      0x03,                              // sub-block of 3 bytes:
      0x44, 0x02, 0x05,                  //   codes clear,0,1,1 (3 bits) then 0,end (4 bits)
      0x00,                              // end of the image data
      0x3B,                              // trailer
  };
  // Two 1-bit pixels need one byte, padded to a 4-byte row, and the leftmost pixel is the highest
  // bit: 1, 0 becomes 0x80 and 0, 1 becomes 0x40. Headers and palette take 14 + 40 + 8 = 62 bytes,
  // and two rows bring the file to 70, or 0x46.
  const std::vector<std::uint8_t> expected = {
      'B',  'M',                        // bfType
      0x46, 0,    0,    0,              // bfSize 62 + 8
      0,    0,    0,    0,              // reserved
      0x3E, 0,    0,    0,              // bfOffBits 54 + 2 * 4
      40,   0,    0,    0,              // biSize
      2,    0,    0,    0,              // biWidth
      2,    0,    0,    0,              // biHeight (bottom-up)
      1,    0,                          // planes
      1,    0,                          // bit count
      0,    0,    0,    0,              // uncompressed
      8,    0,    0,    0,              // biSizeImage: stride 4 x 2 rows
      0,    0,    0,    0, 0, 0, 0, 0,  // resolution
      2,    0,    0,    0, 2, 0, 0, 0,  // colours used, important
      0x30, 0x20, 0x10, 0,              // palette 0 as b, g, r, 0
      0xD0, 0xE0, 0xF0, 0,              // palette 1
      0x80, 0,    0,    0,              // bottom row: 1, 0
      0x40, 0,    0,    0,              // top row: 0, 1
  };
  EXPECT_EQ(Convert(gif), expected);
  ExpectMatchesReference(gif, 1);
}

// One row of the table below, filled by position, so the field order matters. A global or local of
// 0 means that table is absent, and each row needs at least one of them. A transparent of -1
// stands for none. bpp is the expected depth of the BMP, whereas the other numbers describe the
// GIF to build.
struct BuiltCase {
  // Becomes part of the test's name, so it must be unique and use letters and digits only.
  const char* name;
  int width, height, global, local, min_code_size, transparent, bpp;
  bool interlaced;
  std::size_t sub_block;
};

class GifBuilt : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(GifBuilt, PixelsEqualTheIndependentDecode) {
  const BuiltCase& c = GetParam();
  GifSpec spec;
  spec.width = static_cast<std::uint16_t>(c.width);
  spec.height = static_cast<std::uint16_t>(c.height);
  // The two tables come from different seeds, so a decoder that took the global table where a
  // local one exists would produce other colours.
  if (c.global) spec.global = Palette(c.global, 1);
  if (c.local) spec.local = Palette(c.local, 2);
  spec.interlaced = c.interlaced;
  spec.min_code_size = c.min_code_size;
  spec.transparent = c.transparent;
  spec.sub_block = c.sub_block;
  // A local table overrides the global one, so it also decides how many indices the pattern may
  // use.
  const int colors = c.local ? c.local : c.global;
  spec.indices = Pattern(c.width, c.height, colors);
  const std::vector<std::uint8_t> gif = BuildGif(spec);
  ExpectMatchesReference(gif, c.bpp);
  // And the indices themselves, as written.
  const Bmp bmp = ParseOrFail(Convert(gif));
  // stb_image yields colours only, so two indices with the same colour would look equal there.
  // Comparing indices tells them apart and checks the row order too, as spec.indices runs from the
  // top row down, interlaced or not.
  EXPECT_EQ(bmp.indices, spec.indices);
}

// The expected depth follows the table in use: 2 entries give 1 bit, 4 to 16 give 4, 32 and more
// give 8. LocalOverGlobal would come out at 1 bit if its 2-entry global table were used. Odd
// widths exercise row padding: 19 pixels at 4 bits fill 10 bytes and are padded to 12. With 3
// interlaced rows the pass that starts at row 4 is empty. TinySubBlocks puts each data byte in its
// own block, so codes run across block borders.
INSTANTIATE_TEST_SUITE_P(Tables, GifBuilt,
                         ::testing::Values(
                             //        name               w    h  glob loc mcs  tr bpp  inter  block
                             BuiltCase{"OneBitWidth1", 1, 5, 2, 0, 0, -1, 1, false, 255},
                             BuiltCase{"OneBitMinCode1", 45, 7, 2, 0, 1, -1, 1, false, 255},
                             BuiltCase{"OneBitWide", 70, 9, 2, 0, 0, -1, 1, true, 255},
                             BuiltCase{"FourColours", 13, 11, 4, 0, 0, -1, 4, false, 255},
                             BuiltCase{"SixteenColours", 19, 19, 16, 0, 0, 5, 4, false, 255},
                             BuiltCase{"ThirtyTwoColours", 33, 17, 32, 0, 0, -1, 8, false, 255},
                             BuiltCase{"Full256", 120, 90, 256, 0, 0, 200, 8, false, 255},
                             BuiltCase{"Interlaced10Rows", 12, 10, 16, 0, 0, -1, 4, true, 255},
                             BuiltCase{"InterlacedOddHeights", 9, 3, 256, 0, 0, -1, 8, true, 255},
                             BuiltCase{"LocalOverGlobal", 21, 14, 2, 16, 0, -1, 4, false, 255},
                             BuiltCase{"LocalOnly8Bit", 31, 12, 0, 64, 0, 3, 8, true, 255},
                             BuiltCase{"LocalOnly1Bit", 17, 4, 0, 2, 0, -1, 1, false, 255},
                             BuiltCase{"TinySubBlocks", 40, 40, 256, 0, 0, -1, 8, false, 1},
                             BuiltCase{"TableResetsOften", 256, 200, 256, 0, 0, -1, 8, false, 254}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifToBmp, InterlacedImageEqualsItsPlainTwin) {
  GifSpec spec;
  spec.width = 12;
  spec.height = 10;
  spec.global = Palette(16);
  spec.indices = Pattern(12, 10, 16);
  const auto plain = Convert(BuildGif(spec));
  // Only the order in which rows are stored in the GIF changes. The indices stay in display order,
  // so the whole BMP, headers included, must come out the same.
  spec.interlaced = true;
  EXPECT_EQ(Convert(BuildGif(spec)), plain);
}

TEST(GifToBmp, OnlyTheFirstImageCounts) {
  GifSpec spec;
  spec.width = 8;
  spec.height = 8;
  spec.global = Palette(16);
  spec.indices = Pattern(8, 8, 16);
  std::vector<std::uint8_t> gif = BuildGif(spec);
  // Taken before the file is extended, as the picture that must not change.
  const auto single = Convert(gif);

  // The second image differs from the first in both pixels and table, so mixing any of it in would
  // alter the output.
  GifSpec second = spec;
  second.indices = Pattern(8, 8, 16, 99);
  second.local = Palette(4, 5);
  std::vector<std::uint8_t> other = BuildGif(second);
  // Append the second file's image (descriptor onwards) before the trailer;
  // add stray bytes and a comment between blocks too.
  const std::size_t image_at = 13 + 16 * 3;
  // Removes the trailer, which is the last byte. With it in place the reader would meet the end of
  // the file before the added blocks, and the test would prove nothing about them.
  gif.pop_back();
  gif.insert(gif.end(), {0x00, 0x99});                          // stray bytes are skipped
  gif.insert(gif.end(), {0x21, 0xFE, 3, 'h', 'e', 'y', 0x00});  // comment extension
  // Copying starts at offset 13 + 48 = 61, the descriptor of the other file, and runs to its end,
  // so that file's trailer closes the joined one.
  gif.insert(gif.end(), other.begin() + image_at, other.end());
  EXPECT_EQ(Convert(gif), single);
}

TEST(GifToBmp, DataEndingEarlyLeavesTheRestZero) {
  // 4 x 3 at 4 bpp, five pixels and then the data ends: with an end code,
  // cut with padding bits left over, and cut exactly on a code boundary
  // (40 bits, no padding at all). Each keeps the pixels decoded.
  struct Case {
    const char* what;
    // Each pair is a code and its width in bits. With a minimum code size of 4, clear is 16, end
    // is 17 and codes start at 5 bits. The longest list adds six entries after 17, reaching 23, so
    // the width never has to grow to 6.
    std::vector<std::pair<int, int>> codes;
    std::vector<int> indices;
  } cases[] = {
      {"end code", {{16, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}, {17, 5}}, {7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0}},
      {"cut, padding left", {{16, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}}, {7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0}},
      {"cut, no padding",
       {{16, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}, {7, 5}},
       {7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The three lists pack to 35, 30 and 40 bits, that is 5, 4 and 5 bytes, with 5, 2 and 0
    // padding bits. Padding shorter than a code must not be taken for another pixel.
    const std::vector<std::uint8_t> data = PackCodes(c.codes);
    // The flags byte 0x83 announces a global table of 2 << 3 = 16 entries, which must match the
    // palette appended next.
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0x83, 0, 0};
    const auto pal = Palette(16);
    for (const Rgb& p : pal) gif.insert(gif.end(), p.begin(), p.end());
    // The image descriptor for 4 x 3 pixels, then the code size 4 and the length of the one data
    // block. The length is a single byte, so the packed data may not exceed 255 bytes.
    gif.insert(gif.end(), {',', 0, 0, 0, 0, 4, 0, 3, 0, 0, 4, static_cast<std::uint8_t>(data.size())});
    gif.insert(gif.end(), data.begin(), data.end());
    // The block terminator and trailer are in place, so the container is complete and only the LZW
    // stream is short. That is why Convert expects kOk here.
    gif.insert(gif.end(), {0, ';'});
    const Bmp bmp = ParseOrFail(Convert(gif));
    EXPECT_EQ(bmp.indices, c.indices);
  }
}

TEST(GifToBmp, IndexBeyondTheTableStaysInItsOwnNibble) {
  // 16-entry table but code size 5, so indices up to 31 can appear.
  const std::vector<std::uint8_t> data = PackCodes({{32, 6}, {31, 6}, {1, 6}, {17, 6}, {33, 6}});
  // A 3 x 1 picture. Code size 5 makes clear 32 and end 33, with codes 6 bits wide, although the
  // table has only 16 entries.
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0x83, 0, 0};
  const auto pal = Palette(16);
  for (const Rgb& c : pal) gif.insert(gif.end(), c.begin(), c.end());
  gif.insert(gif.end(), {',', 0, 0, 0, 0, 3, 0, 1, 0, 0, 5, static_cast<std::uint8_t>(data.size())});
  gif.insert(gif.end(), data.begin(), data.end());
  gif.insert(gif.end(), {0, ';'});
  const auto bytes = Convert(gif);
  const Bmp bmp = ParseOrFail(bytes);
  // Only the low four bits are kept: 31 becomes 15 and 17 becomes 1. Without that mask the extra
  // bit of a large index would land in the neighbouring pixel, since two pixels share a byte.
  EXPECT_EQ(bmp.indices, (std::vector<int>{15, 1, 1}));
}

TEST(GifToBmp, NoColourTableGivesBlackAndWhite) {
  GifSpec spec;
  spec.width = 5;
  spec.height = 2;
  // There is no table to derive a code size from, so it is given here. Two is the smallest the
  // format uses, even for two colours.
  spec.min_code_size = 2;
  spec.indices = {0, 1, 0, 1, 1, 1, 0, 0, 0, 1};
  const Bmp bmp = ParseOrFail(Convert(BuildGif(spec)));
  EXPECT_EQ(bmp.bpp, 1);
  // The fallback palette has a fixed order, with index 0 black and index 1 white, so the indices
  // pass through unchanged.
  EXPECT_EQ(bmp.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(bmp.palette[1], (Rgb{255, 255, 255}));
  EXPECT_EQ(bmp.indices, spec.indices);
}

TEST(GifToBmp, MissingTrailerStillGivesTheCompleteImage) {
  GifSpec spec;
  spec.width = 6;
  spec.height = 6;
  spec.global = Palette(4);
  spec.indices = Pattern(6, 6, 4);
  const auto good = Convert(BuildGif(spec));
  spec.trailer = false;
  // The lack of a trailer gets its own result code, yet the BMP must equal the one from the
  // complete file, because all the pixels were there.
  EXPECT_EQ(Convert(BuildGif(spec), GifResult::kMissingTrailer), good);
}

// A good file with one thing broken; each must be refused with its own code.
struct Malformed {
  const char* name;
  // A plain function pointer, to which the captureless lambdas below convert. The file is passed
  // by value, so each case damages its own copy.
  std::vector<std::uint8_t> (*make)(std::vector<std::uint8_t>);
  GifResult expect;
};

namespace {
// The sample has a 16-entry global table and no local one. The two offsets below depend on that
// and must change if the sample does.
std::vector<std::uint8_t> SampleGif() {
  GifSpec spec;
  spec.width = 10;
  spec.height = 6;
  spec.global = Palette(16);
  spec.indices = Pattern(10, 6, 16);
  return BuildGif(spec);
}
// The signature and screen descriptor take 13 bytes and the table 48, so the descriptor starts at
// 61.
constexpr std::size_t kSampleImageAt = 13 + 16 * 3;  // the image descriptor
// The descriptor is 10 bytes long: separator, left, top, width, height and flags. With no local
// table the code size comes right after it, at 71.
constexpr std::size_t kSampleCodeSizeAt = kSampleImageAt + 10;
}  // namespace

class GifMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(GifMalformed, IsRefused) {
  // Starts with some bytes in it, so finding it empty afterwards shows that the converter cleared
  // the output and did not merely leave it alone.
  std::vector<std::uint8_t> bmp = {1, 2, 3};
  const GifResult r = ConvertGifBytesToBmp(GetParam().make(SampleGif()), &bmp);
  EXPECT_EQ(r, GetParam().expect) << GifResultName(r);
  EXPECT_TRUE(bmp.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, GifMalformed,
                         ::testing::Values(Malformed{"Empty", [](auto) { return std::vector<std::uint8_t>{}; },
                                                     GifResult::kTruncated},
                                           Malformed{"NotGif",
                                                     [](auto g) {
                                                       g[0] = 'J';
                                                       return g;
                                                     },
                                                     GifResult::kBadSignature},
                                           Malformed{"Version88a",
                                                     [](auto g) {
                                                       // The middle character of the version. This makes it
                                                       // 88a, which is neither 87a nor 89a.
                                                       g[4] = '8';
                                                       return g;
                                                     },
                                                     GifResult::kBadSignature},
                                           Malformed{"ShortScreen",
                                                     [](auto g) {
                                                       // Stops inside the 13 bytes of signature and screen
                                                       // descriptor.
                                                       g.resize(10);
                                                       return g;
                                                     },
                                                     GifResult::kTruncated},
                                           Malformed{"ShortGlobalTable",
                                                     [](auto g) {
                                                       // The table occupies bytes 13 to 60, so 27 of its 48
                                                       // bytes remain.
                                                       g.resize(40);
                                                       return g;
                                                     },
                                                     GifResult::kTruncated},
                                           Malformed{"ShortDescriptor",
                                                     [](auto g) {
                                                       // Keeps the separator, left and top, and cuts just
                                                       // before the width.
                                                       g.resize(kSampleImageAt + 5);
                                                       return g;
                                                     },
                                                     GifResult::kTruncated},
                                           Malformed{"NoCodeSize",
                                                     [](auto g) {
                                                       // Ends right after a complete descriptor, so the
                                                       // very next byte to be read is missing.
                                                       g.resize(kSampleCodeSizeAt);
                                                       return g;
                                                     },
                                                     GifResult::kTruncated},
                                           Malformed{"CutInData",
                                                     [](auto g) {
                                                       // Leaves the code size, the block length and six
                                                       // data bytes, so the block is shorter than its
                                                       // length says.
                                                       g.resize(kSampleCodeSizeAt + 8);
                                                       return g;
                                                     },
                                                     GifResult::kTruncated},
                                           Malformed{"CodeSize12",
                                                     [](auto g) {
                                                       // GIF codes are at most 12 bits wide, and a minimum
                                                       // size of 12 would need 13 bits for the first code.
                                                       g[kSampleCodeSizeAt] = 12;
                                                       return g;
                                                     },
                                                     GifResult::kBadCodeSize},
                                           Malformed{"ZeroWidth",
                                                     [](auto g) {
                                                       // The width is stored low byte first at offsets 5
                                                       // and 6 of the descriptor, the height at 7 and 8.
                                                       g[kSampleImageAt + 5] = 0;
                                                       g[kSampleImageAt + 6] = 0;
                                                       return g;
                                                     },
                                                     GifResult::kZeroWidth},
                                           // Our own BMP reader refuses a picture without rows, so
                                           // the conversion must not call it a success.
                                           Malformed{"ZeroHeight",
                                                     [](auto g) {
                                                       g[kSampleImageAt + 7] = 0;
                                                       g[kSampleImageAt + 8] = 0;
                                                       return g;
                                                     },
                                                     GifResult::kZeroHeight},
                                           Malformed{"HugeWidth",
                                                     [](auto g) {
                                                       // The width becomes 65535 while the height stays 6,
                                                       // which already exceeds the default limits.
                                                       g[kSampleImageAt + 5] = 0xFF;
                                                       g[kSampleImageAt + 6] = 0xFF;
                                                       return g;
                                                     },
                                                     GifResult::kTooLarge},
                                           Malformed{"TrailerOnly",
                                                     [](auto g) {
                                                       // A well-formed file that simply holds no image,
                                                       // hence kNoImage and not kTruncated.
                                                       g.resize(kSampleImageAt);
                                                       g.push_back(';');
                                                       return g;
                                                     },
                                                     GifResult::kNoImage},
                                           Malformed{"ExtensionCut",
                                                     [](auto g) {
                                                       g.resize(kSampleImageAt);
                                                       // An extension whose block claims four bytes but has
                                                       // only one before the file ends.
                                                       g.insert(g.end(), {0x21, 0xF9, 4, 1});
                                                       return g;
                                                     },
                                                     GifResult::kTruncated},
                                           Malformed{"FirstCodeNotAnIndex",
                                                     [](auto g) {
                                                       // clear (5 bits) then code 20: nothing in the table yet.
                                                       const auto d = PackCodes({{16, 5}, {20, 5}, {17, 5}});
                                                       // Keeps everything up to and including the code
                                                       // size, then puts a new data block in place of the
                                                       // old one. Right after a clear, only the codes 0 to
                                                       // 15 stand for a pixel.
                                                       g.resize(kSampleCodeSizeAt + 1);
                                                       g.push_back(static_cast<std::uint8_t>(d.size()));
                                                       g.insert(g.end(), d.begin(), d.end());
                                                       g.insert(g.end(), {0, ';'});
                                                       return g;
                                                     },
                                                     GifResult::kBadCode}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a good file and every single-byte change: a defined result,
// never a crash, and a BMP only with a complete image.
TEST(GifToBmp, EveryTruncationAndByteFlipHasADefinedResult) {
  const std::vector<std::uint8_t> gif = SampleGif();
  for (std::size_t n = 0; n < gif.size(); ++n) {
    std::vector<std::uint8_t> bmp;
    const std::vector<std::uint8_t> cut(gif.begin(), gif.begin() + static_cast<long>(n));
    const GifResult r = ConvertGifBytesToBmp(cut, &bmp);
    // Losing just the last byte, the trailer, is the one cut that leaves the whole image intact.
    // All shorter prefixes must be refused.
    if (n == gif.size() - 1) {
      EXPECT_EQ(r, GifResult::kMissingTrailer);
    } else {
      EXPECT_NE(r, GifResult::kOk) << n;
    }
    // Ties output to result in both directions: bytes exist exactly when the code is kOk or
    // kMissingTrailer, so a refusal never leaves a partial picture behind.
    EXPECT_EQ(bmp.empty(), r != GifResult::kOk && r != GifResult::kMissingTrailer);
  }
  for (std::size_t i = 0; i < gif.size(); ++i) {
    // The two extreme byte values, and the three that introduce an extension, an image and the
    // trailer. Those three can make the reader see a block where none was meant.
    for (std::uint8_t v : {0x00, 0xFF, 0x21, 0x2C, 0x3B}) {
      std::vector<std::uint8_t> flipped = gif;
      flipped[i] = v;
      std::vector<std::uint8_t> bmp;
      const GifResult r = ConvertGifBytesToBmp(flipped, &bmp);
      // Some changes hit a colour or a pixel, or leave the byte as it was, and the file still
      // converts. The code is therefore not fixed, but whatever is reported as converted must be a
      // BMP that parses.
      if (r == GifResult::kOk || r == GifResult::kMissingTrailer) {
        std::string why;
        EXPECT_TRUE(ParseBmp(bmp, &why)) << i << ": " << why;
      }
    }
  }
}

// A few dozen bytes that declare the largest picture a GIF can name must be
// refused before anything is allocated or written.
TEST(GifToBmp, DeclaredSizeIsBoundedBeforeAllocation) {
  const std::vector<std::uint8_t> gif = {
      'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0, 0,  // 65535 x 65535, 256 colours
  };
  std::vector<std::uint8_t> huge = gif;
  // Fills the 256-entry table with zeros, 3 bytes each, so the file is complete up to the image
  // descriptor.
  huge.resize(13 + 768, 0);
  // The image repeats the screen's size. 65535 x 65535 is 4,294,836,225 pixels, beyond a signed
  // 32-bit integer, so the size check must not be computed in one.
  huge.insert(huge.end(), {',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 8, 2, 0x00, 0x01, 0, ';'});
  Convert(huge, GifResult::kTooLarge);

  // Each side and the pixel total are bounded separately.
  GifSpec spec;
  // With 256 colours a pixel takes one byte, and 40 is already a multiple of 4. The pixel data is
  // thus exactly 40 x 30 = 1200 bytes, with no padding to blur the limit.
  spec.width = 40;
  spec.height = 30;
  spec.global = Palette(256);
  spec.indices = Pattern(40, 30, 256);
  const auto ok = BuildGif(spec);
  // Fields not named keep their defaults, so in each of these three lines a single limit, set one
  // below what the picture needs, can cause the refusal.
  Convert(ok, GifResult::kTooLarge, GifLimits{.max_width = 39});
  Convert(ok, GifResult::kTooLarge, GifLimits{.max_height = 29});
  Convert(ok, GifResult::kTooLarge, GifLimits{.max_pixel_bytes = 40 * 30 - 1});
  // Limits equal to the picture's own size must pass: the bounds are inclusive.
  Convert(ok, GifResult::kOk, GifLimits{.max_width = 40, .max_height = 30, .max_pixel_bytes = 40 * 30});
}

// A long stream of clear codes or of later images costs time in proportion to
// its length only.
TEST(GifToBmp, WorkIsBoundedByTheInput) {
  // With a minimum code size of 8, clear is 256, end is 257 and codes are 9 bits. Two million
  // clears never let the width grow, and they produce no pixels.
  std::vector<std::pair<int, int>> clears(2'000'000, {256, 9});
  clears.push_back({257, 9});
  const auto data = PackCodes(clears);
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xF7, 0, 0};
  gif.resize(13 + 768, 0);
  gif.insert(gif.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 8});
  // A block's length is one byte, so the stream is cut into pieces of at most 255. The 2,250,002
  // bytes make 8823 full blocks and a last one of 137.
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    gif.push_back(static_cast<std::uint8_t>(n));
    gif.insert(gif.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
  }
  gif.insert(gif.end(), {0, ';'});
  // The clock starts after the input has been built, so only converting and parsing are measured.
  // steady_clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  const Bmp bmp = ParseOrFail(Convert(gif));
  // No index was ever decoded, so the single pixel keeps its initial 0.
  EXPECT_EQ(bmp.indices, std::vector<int>{0});
  // Generous, for a machine running many sanitized tests at once: a
  // quadratic path would take many minutes here even unsanitised.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// ---- the file wrapper ------------------------------------------------------

class GifFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate folders.
    dir_ = fs::temp_directory_path() / ("gif_to_bmp_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so anything left by an earlier run is cleared before the
    // folder is made.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns a temporary string. Calling c_str() on it inside a call's arguments is fine, as it
  // lives until the end of that full expression, but the pointer must not be kept.
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(GifFiles, SuccessReplacesTheBmpAndLeavesNoTemporary) {
  WriteFile(Path("a.gif"), SampleGif());
  WriteFile(Path("a.bmp"), {'o', 'l', 'd'});
  EXPECT_TRUE(ConvertGifToBmp(Path("a.gif").c_str(), Path("a.bmp").c_str()));
  // The file must hold the same bytes as the in-memory conversion, with nothing left of the old
  // content.
  EXPECT_EQ(ReadFile(Path("a.bmp")), Convert(SampleGif()));
  // Exactly a.gif and a.bmp may remain, so a temporary file under any name would be counted.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(GifFiles, FailedConversionKeepsThePreviousPicture) {
  // A real BMP, so the check covers losing a usable picture and not just some placeholder bytes.
  const std::vector<std::uint8_t> old = Convert(SampleGif());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> gif;
    GifResult expect;
  };
  std::vector<std::uint8_t> truncated = SampleGif();
  truncated.resize(truncated.size() / 2);
  std::vector<std::uint8_t> bad_version = SampleGif();
  // Byte 5 is the last character of the version, which must be an a.
  bad_version[5] = 'b';
  for (const Case& c :
       {Case{"truncated", truncated, GifResult::kTruncated}, Case{"bad version", bad_version, GifResult::kBadSignature},
        Case{"empty", {}, GifResult::kTruncated}}) {
    // Written anew for each case, so damage done by one case cannot affect the next.
    WriteFile(Path("a.bmp"), old);
    WriteFile(Path("a.gif"), c.gif);
    EXPECT_EQ(ConvertGifFileToBmpFile(Path("a.gif"), Path("a.bmp")), c.expect) << c.what;
    EXPECT_EQ(ReadFile(Path("a.bmp")), old) << c.what;
    // The temporary is named after the target with .tmp added, and a failed conversion must not
    // leave it behind.
    EXPECT_FALSE(fs::exists(Path("a.bmp.tmp"))) << c.what;
  }
  // After the loop a.gif is still the empty file of the last case, so this checks that the bool
  // wrapper reports a failure too.
  EXPECT_FALSE(ConvertGifToBmp(Path("a.gif").c_str(), Path("a.bmp").c_str()));
}

TEST_F(GifFiles, MissingOrOversizedInputTouchesNothing) {
  EXPECT_FALSE(ConvertGifToBmp(Path("none.gif").c_str(), Path("x.bmp").c_str()));
  EXPECT_FALSE(ConvertGifToBmp("", Path("x.bmp").c_str()));
  EXPECT_FALSE(ConvertGifToBmp(nullptr, Path("x.bmp").c_str()));
  EXPECT_FALSE(fs::exists(Path("x.bmp")));
  // The content is also no GIF, so getting kTooLargeFile instead of a signature error shows that
  // the size limit is applied first. The file is one byte over it.
  WriteFile(Path("big.gif"), std::vector<std::uint8_t>(5000, 0));
  EXPECT_EQ(ConvertGifFileToBmpFile(Path("big.gif"), Path("x.bmp"), GifLimits{.max_input_bytes = 4999}),
            GifResult::kTooLargeFile);
  EXPECT_FALSE(fs::exists(Path("x.bmp")));
  // No BMP path: refused, nothing written next to the working folder.
  WriteFile(Path("a.gif"), SampleGif());
  EXPECT_FALSE(ConvertGifToBmp(Path("a.gif").c_str(), ""));
  // An empty target path with the suffix added would be a file called .tmp in the current
  // directory.
  EXPECT_FALSE(fs::exists(".tmp"));
}

// ---- real files made by ImageMagick ---------------------------------------

namespace {
// The shell's own lookup tells whether the program exists, without running it. Tests that need it
// skip themselves when this is false.
bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }
}  // namespace

class GifImageMagick : public GifFiles {
 protected:
  // Writes a deterministic colourful PPM and converts it with `args`.
  std::vector<std::uint8_t> Make(const std::string& args, int w, int h, const char* name) {
    std::vector<std::uint8_t> ppm;
    // P6 is the binary form of PPM. A maximum of 255 means one byte per channel, as pushed below.
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Red rises from 0 to 255 across the width: with w = 37, x = 18 gives 127. max keeps the
        // divisor at 1 or more for a picture one pixel wide; green does the same down the height.
        ppm.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)));
        ppm.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)));
        // Blue alternates between 40 and 255 in 4 x 4 squares. The top left pixel is therefore (0,
        // 0, 40), the #000028 that one of the cases below makes transparent.
        ppm.push_back(static_cast<std::uint8_t>(((x / 4 + y / 4) % 2) ? 255 : 40));
      }
    }
    const std::string in = Path("in.ppm");
    const std::string out = Path(name);
    WriteFile(in, ppm);
    // The paths are quoted for the shell, but args is inserted as it stands, so an argument with a
    // special character such as # must bring its own quotes. The extension of the output name
    // selects the GIF format.
    const std::string cmd = "convert '" + in + "' " + args + " '" + out + "' 2>/dev/null";
    // An empty vector signals that the command failed; the caller has to check for it before using
    // the bytes.
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadFile(out);
  }
};

TEST_F(GifImageMagick, ConvertedFilesMatchTheIndependentDecode) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed: real-file cases skipped";
  struct Case {
    const char* args;
    int w, h, bpp;
    bool interlaced, transparent;
  };
  const Case cases[] = {
      {"-colors 2 +dither", 37, 21, 1, false, false},
      {"-colors 2 +dither -interlace GIF", 64, 33, 1, true, false},
      {"-colors 16 +dither", 19, 19, 4, false, false},
      {"-colors 16 -interlace GIF", 25, 30, 4, true, false},
      {"-colors 256", 70, 50, 8, false, false},
      {"-colors 200 -interlace GIF", 101, 67, 8, true, false},
      {"-fuzz 15% -transparent '#000028' -colors 16 +dither", 24, 24, 4, false, true},
      {"-fuzz 10% -transparent '#FF0028' -colors 256 -interlace GIF", 48, 40, 8, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Each case writes to a new file name, so the output of an earlier case cannot be mistaken for
    // this one's.
    const auto gif = Make(c.args, c.w, c.h, ("im" + std::to_string(n++) + ".gif").c_str());
    ASSERT_FALSE(gif.empty()) << "convert failed";
    const auto info = InspectGif(gif);
    ASSERT_TRUE(info);
    // Confirms that ImageMagick really stored the rows as asked; otherwise an interlaced case
    // would pass without testing interlacing.
    EXPECT_EQ(info->interlaced, c.interlaced);
    if (c.transparent) {
      EXPECT_GE(info->transparent, 0);
    }
    // ImageMagick may write a smaller table than asked; the depth follows it.
    const int bpp = info->table_size > 16 ? 8 : info->table_size > 2 ? 4 : 1;
    // GIF tables hold a power of two entries, so 200 colours need a table of 256 and give 8 bits.
    // A mismatch here points at the generated file, not at the converter.
    EXPECT_EQ(bpp, c.bpp) << "table of " << info->table_size;
    ExpectMatchesReference(gif, bpp);
    // Through the file wrapper too.
    const std::string gif_path = Path("f.gif");
    WriteFile(gif_path, gif);
    EXPECT_EQ(ConvertGifFileToBmpFile(gif_path, Path("f.bmp")), GifResult::kOk);
    // The path through the file system must give the same bytes as the conversion in memory.
    EXPECT_EQ(ReadFile(Path("f.bmp")), Convert(gif));
  }
}

TEST_F(GifImageMagick, AnimationUsesTheFirstFrame) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed: real-file cases skipped";
  // The first frame is plain red. The second runs from blue to yellow, where red and green are
  // always equal, so it contains no pure red.
  const std::string cmd = "convert -size 20x16 xc:red -size 20x16 gradient:blue-yellow -colors 64 -loop 0 '" +
                          Path("anim.gif") + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto gif = ReadFile(Path("anim.gif"));
  const auto info = InspectGif(gif);
  ASSERT_TRUE(info);
  // If the file had only one frame, the check below would pass without showing that later frames
  // are ignored.
  EXPECT_EQ(info->images, 2);
  const Bmp bmp = ParseOrFail(Convert(gif));
  for (int i = 0; i < bmp.width * bmp.height; ++i) {
    // Compared through the palette, because the index that ImageMagick gives to red is not known
    // in advance. ASSERT stops at the first wrong pixel instead of reporting hundreds.
    ASSERT_EQ(bmp.palette[bmp.indices[i]], (Rgb{255, 0, 0})) << i;
  }
}
