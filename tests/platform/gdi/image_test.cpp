#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/device_root.h"
#include "display/png_writer.h"
#include "gdi/bmp_reader.h"
#include "gdi/gdi.h"
#include "gdi/gdi_state.h"
#include "gdi/gif_reader.h"
#include "gdi/images.h"
#include "gdi/jpeg_reader.h"
#include "gdi/png_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The test picture: 3 x 2 pixels, top row red, green, blue; bottom row
// white, black, grey (0x808080).
const std::uint32_t kPicture[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFFFFFFFF, 0xFF000000, 0xFF808080}};

struct BmpSpec {
  int bpp = 24;
  bool topDown = false;
  std::uint32_t headerSize = 40;
  bool bitfields = false;
};

// Writes the test picture as a BMP file in the given form.
Bytes MakeBmp(const BmpSpec& s) {
  const int w = 3, h = 2;
  std::vector<std::uint32_t> palette;
  if (s.bpp <= 8) {
    if (s.bpp == 1) {
      palette = {0xFF000000, 0xFFFFFFFF};
    } else {
      palette = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
    }
  }
  const std::size_t entry = s.headerSize == 12 ? 3 : 4;
  const std::size_t masks = (s.bitfields && s.headerSize == 40) ? 12 : 0;
  const std::size_t paletteOffset = 14 + s.headerSize + masks;
  const std::size_t pixelOffset = paletteOffset + palette.size() * entry;
  const std::size_t stride = ((static_cast<std::size_t>(w) * s.bpp + 31) / 32) * 4;
  Bytes b(pixelOffset + stride * h, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(pixelOffset));
  Put32(b, 14, s.headerSize);
  if (s.headerSize == 12) {
    Put16(b, 18, w);
    Put16(b, 20, h);
    Put16(b, 22, 1);
    Put16(b, 24, static_cast<std::uint32_t>(s.bpp));
  } else {
    Put32(b, 18, w);
    Put32(b, 22, static_cast<std::uint32_t>(s.topDown ? -h : h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint32_t>(s.bpp));
    Put32(b, 30, s.bitfields ? 3 : 0);
    Put32(b, 46, static_cast<std::uint32_t>(palette.size()));
    if (s.bitfields) {
      const std::uint32_t r = s.bpp == 16 ? 0xF800 : 0x00FF0000;
      const std::uint32_t g = s.bpp == 16 ? 0x07E0 : 0x0000FF00;
      const std::uint32_t bl = s.bpp == 16 ? 0x001F : 0x000000FF;
      Put32(b, 54, r);
      Put32(b, 58, g);
      Put32(b, 62, bl);
    }
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::size_t at = paletteOffset + i * entry;
    b[at] = static_cast<std::uint8_t>(palette[i]);
    b[at + 1] = static_cast<std::uint8_t>(palette[i] >> 8);
    b[at + 2] = static_cast<std::uint8_t>(palette[i] >> 16);
  }
  for (int y = 0; y < h; ++y) {
    const int fileRow = s.topDown ? y : h - 1 - y;
    const std::size_t base = pixelOffset + stride * static_cast<std::size_t>(fileRow);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = kPicture[y][x];
      const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
      switch (s.bpp) {
        case 1: {
          const unsigned bit = (p & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;  // 1-bit: only black and white
          b[base + x / 8] |= static_cast<std::uint8_t>(bit << (7 - x % 8));
          break;
        }
        case 4: {
          const unsigned index = static_cast<unsigned>(y * 3 + x);
          b[base + x / 2] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4));
          break;
        }
        case 8:
          b[base + x] = static_cast<std::uint8_t>(y * 3 + x);
          break;
        case 16: {
          const std::uint32_t v = s.bitfields ? ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3)
                                              : ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3);
          Put16(b, base + x * 2, v);
          break;
        }
        case 24:
          b[base + x * 3] = static_cast<std::uint8_t>(bl);
          b[base + x * 3 + 1] = static_cast<std::uint8_t>(g);
          b[base + x * 3 + 2] = static_cast<std::uint8_t>(r);
          break;
        case 32:
          Put32(b, base + x * 4, p & 0xFFFFFF);
          break;
      }
    }
  }
  return b;
}

std::uint32_t Expected(int bpp, int x, int y) {
  std::uint32_t p = kPicture[y][x];
  if (bpp == 1) return (p & 0xFFFFFF) == 0xFFFFFF ? p : 0xFF000000;
  if (bpp == 16 && p == 0xFF808080) return 0xFF848484;  // 5-bit channels scaled back up
  return p;
}

TEST(BmpReader, EveryDepthOrientationAndHeaderSize) {
  const BmpSpec specs[] = {
      {1},
      {4},
      {8},
      {16},
      {24},
      {32},
      {1, true},
      {4, true},
      {8, true},
      {16, true},
      {24, true},
      {32, true},
      {24, false, 12},
      {8, false, 12},
      {24, false, 108},
      {32, true, 124},
      {16, false, 40, true},
      {32, false, 40, true},
      {16, true, 56, true},
  };
  for (const BmpSpec& s : specs) {
    SCOPED_TRACE(testing::Message() << "bpp " << s.bpp << (s.topDown ? " top-down" : " bottom-up") << " header "
                                    << s.headerSize << (s.bitfields ? " bitfields" : ""));
    const Bytes file = MakeBmp(s);
    gdi::DecodedImage img;
    ASSERT_EQ(gdi::DecodeBmp(file, 1000, img), gdi::BmpError::None);
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        std::uint32_t want = Expected(s.bpp, x, y);
        if (s.bpp == 16 && s.bitfields && kPicture[y][x] == 0xFF808080) want = 0xFF848284;  // 5-6-5
        EXPECT_EQ(img.pixels[static_cast<std::size_t>(y) * 3 + x], want) << x << "," << y;
      }
    }
  }
}

TEST(BmpReader, HostileHeadersAreRefused) {
  const Bytes good = MakeBmp({8});
  struct Case {
    const char* what;
    std::size_t at;
    int bytes;
    std::uint32_t value;
    gdi::BmpError expected;
  };
  const Case cases[] = {
      {"not BM", 0, 1, 'X', gdi::BmpError::NotBmp},
      {"header size 0", 14, 4, 0, gdi::BmpError::BadHeader},
      {"header size huge", 14, 4, 0x7FFFFFFF, gdi::BmpError::BadHeader},
      {"width 0", 18, 4, 0, gdi::BmpError::BadHeader},
      {"negative width", 18, 4, 0xFFFFFFFD, gdi::BmpError::BadHeader},
      {"height 0", 22, 4, 0, gdi::BmpError::BadHeader},
      {"height INT_MIN", 22, 4, 0x80000000, gdi::BmpError::TooLarge},
      {"width huge", 18, 4, 0x7FFFFFFF, gdi::BmpError::TooLarge},
      {"planes 2", 26, 2, 2, gdi::BmpError::BadHeader},
      {"7 bits", 28, 2, 7, gdi::BmpError::Unsupported},
      {"run-length", 30, 4, 1, gdi::BmpError::Unsupported},
      {"bitfields on 8 bits", 30, 4, 3, gdi::BmpError::BadHeader},
      {"palette too long", 46, 4, 257, gdi::BmpError::BadHeader},
      {"pixels past the end", 10, 4, 0x7FFFFFF0, gdi::BmpError::Truncated},
      {"pixels inside the header", 10, 4, 20, gdi::BmpError::BadHeader},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    if (c.bytes == 1) b[c.at] = static_cast<std::uint8_t>(c.value);
    if (c.bytes == 2) Put16(b, c.at, c.value);
    if (c.bytes == 4) Put32(b, c.at, c.value);
    gdi::DecodedImage img;
    EXPECT_EQ(gdi::DecodeBmp(b, 1 << 20, img), c.expected) << c.what;
  }
  // Too many pixels for the caller's limit.
  gdi::DecodedImage img;
  EXPECT_EQ(gdi::DecodeBmp(good, 5, img), gdi::BmpError::TooLarge);
  // An index past a short palette shows black instead of reading beyond it.
  Bytes shortPalette = MakeBmp({8});
  Put32(shortPalette, 46, 2);
  EXPECT_EQ(gdi::DecodeBmp(shortPalette, 100, img), gdi::BmpError::None);
  EXPECT_EQ(img.pixels[2], 0xFF000000u);
}

TEST(BmpReader, EveryTruncationAndRandomDamageIsHandled) {
  for (const BmpSpec& s : {BmpSpec{1}, BmpSpec{24, true}, BmpSpec{16, false, 40, true}, BmpSpec{8, false, 12}}) {
    const Bytes good = MakeBmp(s);
    for (std::size_t n = 0; n < good.size(); ++n) {
      gdi::DecodedImage img;
      EXPECT_NE(gdi::DecodeBmp(std::span(good.data(), n), 1000, img), gdi::BmpError::None) << n;
    }
    std::mt19937 rng(42);
    for (int round = 0; round < 500; ++round) {
      Bytes b = good;
      for (int k = 0; k < 3; ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
      gdi::DecodedImage img;
      if (gdi::DecodeBmp(b, 1000, img) == gdi::BmpError::None) {
        EXPECT_EQ(img.pixels.size(), static_cast<std::size_t>(img.width) * img.height);
      }
    }
  }
}

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zintu_gdi_images_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "Windows");
    device_root::SetRoot(root_);
    saved_ = gdi::GetImageLimits();
  }
  void TearDown() override {
    gdi::SetImageLimits(saved_);
    device_root::ResetRoot();
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(root_ / "Windows" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(ZINTU_TEST_DATA) + "/platform/gdi/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static BITMAP SizeOf(HBITMAP b) {
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    return bm;
  }
  std::filesystem::path root_;
  gdi::ImageLimits saved_;
};

TEST_F(ImageFiles, LoadsEachFormatFromADevicePath) {
  Write("pic.bmp", MakeBmp({24}));
  Write("red.jpg", Fixture("red_4x3.jpg"));
  Write("green.gif", Fixture("green_5x2.gif"));
  gdi::Surface s(6, 7, gdi::PixelFormat::Colour);
  s.Fill(0xFF123456);
  Write("blue.png", display::EncodePng(s));

  HBITMAP bmp = SHLoadDIBitmap(u"\\Windows\\pic.bmp");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(SizeOf(bmp).bmWidth, 3);
  EXPECT_EQ(gdi::BitmapSurface(bmp)->Get(2, 0), 0xFF0000FFu);
  DeleteObject(bmp);

  HBITMAP jpg = SHLoadImageFile(u"\\Windows\\red.jpg");
  ASSERT_NE(jpg, nullptr);
  EXPECT_EQ(SizeOf(jpg).bmWidth, 4);
  EXPECT_EQ(SizeOf(jpg).bmHeight, 3);
  const std::uint32_t p = gdi::BitmapSurface(jpg)->Get(1, 1);
  EXPECT_GT((p >> 16) & 0xFF, 240u);
  EXPECT_LT((p >> 8) & 0xFF, 16u);
  DeleteObject(jpg);

  HBITMAP gif = SHLoadImageFile(u"\\Windows\\green.gif");
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(SizeOf(gif).bmWidth, 5);
  EXPECT_EQ(gdi::BitmapSurface(gif)->Get(4, 1), 0xFF00FF00u);
  DeleteObject(gif);

  HBITMAP png = SHLoadImageFile(u"..\\windows\\BLUE.PNG");  // the device's case-blind names
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(gdi::BitmapSurface(png)->Get(5, 6), 0xFF123456u);
  DeleteObject(png);

  HBITMAP viaImage = SHLoadImageFile(u"\\Windows\\pic.bmp");  // BMP through the general loader
  EXPECT_NE(viaImage, nullptr);
  DeleteObject(viaImage);

  EXPECT_EQ(SHLoadImageFile(u"\\Windows\\missing.png"), nullptr);
  EXPECT_EQ(SHLoadDIBitmap(u"\\Windows\\red.jpg"), nullptr);  // not a BMP
  Write("junk.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
  EXPECT_EQ(SHLoadImageFile(u"\\Windows\\junk.png"), nullptr);
}

TEST_F(ImageFiles, PixelLimitIsCheckedBeforeDecoding) {
  gdi::Surface s(30, 20, gdi::PixelFormat::Colour);
  Write("big.png", display::EncodePng(s));
  gdi::SetImageLimits(gdi::ImageLimits{600, 1 << 20});
  HBITMAP ok = SHLoadImageFile(u"\\Windows\\big.png");
  EXPECT_NE(ok, nullptr);
  DeleteObject(ok);
  gdi::SetImageLimits(gdi::ImageLimits{599, 1 << 20});
  EXPECT_EQ(SHLoadImageFile(u"\\Windows\\big.png"), nullptr);

  // A PNG header that claims 60000 x 60000 pixels and has nothing behind it
  // is refused from its header alone.
  gdi::SetImageLimits(gdi::ImageLimits{});
  Bytes png = display::EncodePng(s);
  Put32(png, 16, 0x60EA0000);  // big-endian 60000
  Put32(png, 20, 0x60EA0000);
  png.resize(40);
  EXPECT_EQ(gdi::LoadImageFromMemory(png), nullptr);
  // The same for a BMP that claims too many pixels.
  Bytes bmp = MakeBmp({24});
  Put32(bmp, 18, 5000);
  Put32(bmp, 22, 5000);
  EXPECT_EQ(gdi::LoadImageFromMemory(bmp), nullptr);
  // And for a file that is too big to read at all.
  gdi::SetImageLimits(gdi::ImageLimits{1 << 20, 10});
  EXPECT_EQ(SHLoadImageFile(u"\\Windows\\big.png"), nullptr);
}

TEST(BitmapResources, LoadBitmapFromTheRegisteredTable) {
  gdi::ClearBitmapResources();
  gdi::RegisterBitmapResource(149, MakeBmp({24}));
  gdi::RegisterBitmapPixels(152, 2, 1, {0xFF00FF00, 0xFF0000FF});
  HBITMAP a = LoadBitmap(nullptr, MAKEINTRESOURCE(149));
  ASSERT_NE(a, nullptr);
  BITMAP bm;
  GetObject(a, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  HBITMAP b = LoadBitmap(nullptr, MAKEINTRESOURCE(152));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(gdi::BitmapSurface(b)->Get(1, 0), 0xFF0000FFu);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(235)), nullptr);
  DeleteObject(a);
  DeleteObject(b);
  gdi::ClearBitmapResources();
}

}  // namespace

namespace {

Bytes DataFile(const std::string& name) {
  std::ifstream in(std::string(ZINTU_TEST_DATA) + "/platform/gdi/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every form of PNG becomes the same 8-bit picture, shown over white where
// it is transparent: grey, palette with a transparent colour, 16-bit RGBA,
// alpha, and interlaced files (whose last row comes in the last pass).
TEST(PngReader, EveryFormDecodesToThePicture) {
  struct Case {
    const char* file;
    int width, height;
    std::uint32_t pixel;  // every pixel
  } cases[] = {
      {"gray_5x3.png", 5, 3, 0xFF808080},       {"palette_transparent_4x4.png", 4, 4, 0xFFFFFFFF},
      {"rgba16_5x3.png", 5, 3, 0xFF336699},     {"alpha_5x3.png", 5, 3, 0xFFFF7F7F},
      {"interlaced_5x3.png", 5, 3, 0xFFFF8000}, {"interlaced_1x1.png", 1, 1, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = DataFile(c.file);
    ASSERT_FALSE(file.empty());
    gdi::DecodedImage img;
    ASSERT_EQ(gdi::DecodePng(file, 1000, img), gdi::ImageError::None);
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    for (std::uint32_t p : img.pixels) EXPECT_EQ(p, c.pixel);
    // A file cut before its last row is refused, at every length (the last
    // 24 bytes are the end chunk and checksums the rows do not need).
    for (std::size_t n = 0; n + 24 < file.size(); ++n) {
      EXPECT_NE(gdi::DecodePng(std::span(file.data(), n), 1000, img), gdi::ImageError::None) << n;
    }
  }
}

// One pixel budget for every format, checked from the header before
// decoding: a picture of exactly the budget loads, one pixel less refuses it.
TEST(ImageBudget, OneBudgetForEveryFormat) {
  gdi::Surface s(6, 7, gdi::PixelFormat::Colour);
  struct Case {
    const char* what;
    Bytes file;
    long long pixels;
  } cases[] = {
      {"BMP", MakeBmp({24}), 6},
      {"GIF", DataFile("green_5x2.gif"), 10},
      {"JPEG", DataFile("red_4x3.jpg"), 12},
      {"progressive JPEG", DataFile("progressive_64x48.jpg"), 64 * 48},
      {"PNG", display::EncodePng(s), 42},
  };
  const gdi::ImageLimits saved = gdi::GetImageLimits();
  EXPECT_EQ(saved.maxPixels, gdi::kMaxImagePixels);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gdi::SetImageLimits(gdi::ImageLimits{c.pixels, 1 << 20});
    HBITMAP b = gdi::LoadImageFromMemory(c.file);
    EXPECT_NE(b, nullptr);
    DeleteObject(b);
    gdi::SetImageLimits(gdi::ImageLimits{c.pixels - 1, 1 << 20});
    EXPECT_EQ(gdi::LoadImageFromMemory(c.file), nullptr);
  }
  gdi::SetImageLimits(saved);
  gdi::DecodedImage img;
  EXPECT_EQ(gdi::DecodeJpeg(DataFile("red_4x3.jpg"), 11, img), gdi::ImageError::TooLarge);
  EXPECT_EQ(gdi::DecodeGif(DataFile("green_5x2.gif"), 9, img), gdi::ImageError::TooLarge);
  EXPECT_EQ(gdi::DecodePng(display::EncodePng(s), 41, img), gdi::ImageError::TooLarge);
}

// The budget the readers share, at its edges: sizes whose product does not
// fit in 64 bits are refused, not wrapped round to a small number.
TEST(ImageBudget, SizesAreWeighedWithoutOverflow) {
  struct Case {
    std::uint64_t width, height;
    long long budget;
    bool fits;
  } cases[] = {
      {4, 3, 12, true},
      {4, 3, 11, false},
      {0, 7, 0, true},
      {1, 1, 0, false},
      {1, 1, -1, false},
      {0xFFFFFFFFull, 0xFFFFFFFFull, 1LL << 62, false},
      {1ull << 32, 1ull << 32, 1LL << 40, false},
      {1ull << 31, 2, 1LL << 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " within " + std::to_string(c.budget));
    EXPECT_EQ(gdi::FitsPixelBudget(c.width, c.height, c.budget), c.fits);
  }
}

// Files found by fuzzing (a wild read in the old JPEG decoder, a 440 MiB
// allocation in the old PNG decoder) and forged tables: refused.
TEST(HostileImages, DamagedFilesAreRefused) {
  const Bytes jpeg = DataFile("undefined_ac_table.jpg");  // baseline scan, no AC table
  const Bytes png = DataFile("huge_chunk_length.png");    // a chunk claiming 440 MiB
  ASSERT_EQ(jpeg.size(), 65u);
  ASSERT_EQ(png.size(), 41u);
  EXPECT_EQ(gdi::LoadImageFromMemory(jpeg), nullptr);
  EXPECT_EQ(gdi::LoadImageFromMemory(png), nullptr);

  const Bytes good = DataFile("red_4x3.jpg");
  std::size_t dht = 0;
  for (std::size_t i = 2; i + 1 < good.size() && dht == 0; ++i) {
    if (good[i] == 0xFF && good[i + 1] == 0xC4) dht = i;
  }
  ASSERT_NE(dht, 0u);
  // More than 256 codes in one table.
  Bytes tooMany = good;
  for (int k = 0; k < 16; ++k) tooMany[dht + 5 + k] = k < 15 ? 0 : 255;
  tooMany[dht + 5 + 14] = 100;
  EXPECT_EQ(gdi::LoadImageFromMemory(tooMany), nullptr);
  // Three codes of one bit cannot exist.
  Bytes overfull = good;
  overfull[dht + 5] = 3;
  EXPECT_EQ(gdi::LoadImageFromMemory(overfull), nullptr);
  // A file whose tables were all removed decodes with the standard tables
  // (as motion-JPEG frames do), within the picture's own size.
  Bytes noTables;
  for (std::size_t i = 0; i < good.size();) {
    if (i + 3 < good.size() && good[i] == 0xFF && good[i + 1] == 0xC4) {
      i += 2 + ((static_cast<std::size_t>(good[i + 2]) << 8) | good[i + 3]);
      continue;
    }
    noTables.push_back(good[i++]);
  }
  gdi::DecodedImage img;
  if (gdi::DecodeJpeg(noTables, 100, img) == gdi::ImageError::None) {
    EXPECT_EQ(img.pixels.size(), 12u);
  }
}

// Every scan is a pass over the whole picture: a progressive file of more
// scans than any encoder makes is stopped by the scan limit, not decoded.
TEST(HostileImages, JpegScansAreBounded) {
  const Bytes progressive = DataFile("progressive_64x48.jpg");
  gdi::DecodedImage img;
  // An ordinary progressive file (ten scans) decodes.
  ASSERT_EQ(gdi::DecodeJpeg(progressive, gdi::kMaxImagePixels, img), gdi::ImageError::None);
  EXPECT_EQ(img.width, 64);
  EXPECT_EQ(img.height, 48);
  EXPECT_GT((img.pixels[0] >> 16) & 0xFF, 200u);  // red at the top
  // Its last scan repeated until there are more than the limit allows.
  std::size_t lastScan = 0;
  for (std::size_t i = 2; i + 1 < progressive.size(); ++i) {
    if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) lastScan = i;
  }
  ASSERT_NE(lastScan, 0u);
  ASSERT_EQ(progressive[progressive.size() - 2], 0xFF);
  const Bytes scan(progressive.begin() + static_cast<std::ptrdiff_t>(lastScan), progressive.end() - 2);
  for (const int extra : {gdi::kMaxJpegScans - 10, gdi::kMaxJpegScans - 9}) {
    SCOPED_TRACE(extra);
    Bytes many(progressive.begin(), progressive.end() - 2);
    for (int k = 0; k < extra; ++k) many.insert(many.end(), scan.begin(), scan.end());
    many.push_back(0xFF);
    many.push_back(0xD9);
    const gdi::ImageError want =
        10 + extra > gdi::kMaxJpegScans ? gdi::ImageError::TooManyScans : gdi::ImageError::None;
    EXPECT_EQ(gdi::DecodeJpeg(many, gdi::kMaxImagePixels, img), want);
  }
  // The file found with a hundred scans is 2048 x 2048, over the budget:
  // refused from its header.
  const Bytes found = DataFile("jpeg_2048_100_scans.jpg");
  ASSERT_EQ(found.size(), 1130u);
  EXPECT_EQ(gdi::DecodeJpeg(found, gdi::kMaxImagePixels, img), gdi::ImageError::TooLarge);
}

// A PNG chunk: length, type, data and the CRC-32 of type and data.
Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(data.size() >> shift));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  static const std::vector<std::uint32_t> table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 4; i < chunk.size(); ++i) crc = table[(crc ^ chunk[i]) & 0xFF] ^ (crc >> 8);
  crc ^= 0xFFFFFFFFu;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
  return chunk;
}

// Chunks the client never uses are passed over where they lie, however
// large: 8 MB of text and 8 MB of an unknown chunk before the image data
// cost one pass over the file (fed to libpng in pieces, every piece copied
// the unfinished chunk again), and the picture behind them decodes.
TEST(HostileImages, LargeAncillaryPngChunksAreSkipped) {
  gdi::Surface s(6, 7, gdi::PixelFormat::Colour);
  s.Fill(0xFF336699u);
  const Bytes picture = display::EncodePng(s);
  Bytes text(8 << 20, 'x');
  text[0] = 'k';
  text[1] = 0;  // keyword "k"
  const Bytes chunks[] = {PngChunk("tEXt", text), PngChunk("zzZz", Bytes(8 << 20, 0))};
  Bytes file(picture.begin(), picture.begin() + 33);  // signature and header
  for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
  file.insert(file.end(), picture.begin() + 33, picture.end());
  gdi::DecodedImage img;
  ASSERT_EQ(gdi::DecodePng(file, gdi::kMaxImagePixels, img), gdi::ImageError::None);
  ASSERT_EQ(img.width, 6);
  ASSERT_EQ(img.height, 7);
  for (std::uint32_t p : img.pixels) EXPECT_EQ(p, 0xFF336699u);
  // Cut inside the large chunk, it is refused like any file cut short.
  EXPECT_NE(gdi::DecodePng(std::span(file.data(), 33 + (4 << 20)), gdi::kMaxImagePixels, img), gdi::ImageError::None);
}

// Our GIF reader: the first image on the logical screen, transparent and
// uncovered pixels white, interlaced rows in place, damage kept local.
TEST(GifReader, FirstImageOnTheScreen) {
  // 4 x 4 screen; a 2 x 2 image at (1, 1), colours 0 red, 1 blue, 2 green,
  // 3 transparent (graphic control), rows "0 1" and "3 2".
  const Bytes gif = {'G',  'I',  'F',  '8',  '9',  'a',  4,   0,    4, 0, 0x81, 0, 0,
                     0xFF, 0,    0,    0,    0,    0xFF, 0,   0xFF, 0, 0, 0,    0,  // palette
                     0x21, 0xF9, 4,    1,    0,    0,    3,   0,                    // transparent index 3
                     0x2C, 1,    0,    1,    0,    2,    0,   2,    0, 0,           // image descriptor
                     2,    3,    0x44, 0x26, 0x05, 0,    0x3B};
  gdi::DecodedImage img;
  ASSERT_EQ(gdi::DecodeGif(gif, 100, img), gdi::ImageError::None);
  ASSERT_EQ(img.width, 4);
  ASSERT_EQ(img.height, 4);
  const std::uint32_t W = 0xFFFFFFFF, R = 0xFFFF0000, B = 0xFF0000FF, G = 0xFF00FF00;
  const std::vector<std::uint32_t> want = {W, W, W, W, W, R, B, W, W, W, G, W, W, W, W, W};
  EXPECT_EQ(img.pixels, want);
  // Cut anywhere: a refusal or a picture of the screen's size, never more.
  for (std::size_t n = 0; n < gif.size(); ++n) {
    const gdi::ImageError e = gdi::DecodeGif(std::span(gif.data(), n), 100, img);
    if (e == gdi::ImageError::None) {
      EXPECT_EQ(img.pixels.size(), 16u);
    }
  }
  // An image larger than the budget is refused even on a small screen.
  Bytes wide = gif;
  wide[33 + 5] = 0xFF;
  wide[33 + 6] = 0xFF;
  EXPECT_EQ(gdi::DecodeGif(wide, 100, img), gdi::ImageError::TooLarge);
}

}  // namespace
