/*
 * Turns the bytes of a BMP file into opaque pixels, top row first. DecodeBmp reads little-endian
 * fields through U16 and U32, which check no bounds themselves, so each size test must come before
 * the reads it covers. Header, masks and palette are taken in file order, with afterHeader marking
 * where the next part starts, and the rows come last. Channel widens the masked fields of 16- and
 * 32-bit pixels to eight bits. The output is cleared on entry and filled only after the last
 * check, so a refusal leaves it empty.
 */
#include "gdi/bmp_reader.h"

#include <bit>

namespace gdi {
namespace {

std::uint32_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) { return U16(d, at) | (U16(d, at + 2) << 16); }

constexpr std::uint32_t kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;

// Scales the field of a mask to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    // An empty mask must skip this: countr_zero(0) is 32, and shifting a 32-bit value that far is
    // undefined.
    if (m) {
      shift = std::countr_zero(m);
      max = m >> shift;
    }
  }
  // Rounds to nearest by adding half of max. With mask 0x7C00, shift is 10 and max 31, so a field
  // of 16 gives (4080 + 15) / 31 = 132. The product is 64-bit because a wide mask times 255 would
  // overflow 32 bits; an empty mask returns early, as its max of 0 cannot divide.
  std::uint32_t Get(std::uint32_t v) const {
    if (!mask) return 0;
    const std::uint64_t f = (v & mask) >> shift;
    return static_cast<std::uint32_t>((f * 255 + max / 2) / max);
  }
};

// Shifted down, an unbroken run of ones shares no bit with its successor: 0x7C00 becomes 31, and
// 31 & 32 is 0. A mask with a gap, such as 0x0500, becomes 5, and 5 & 6 is 4.
bool Contiguous(std::uint32_t m) {
  if (!m) return true;
  const std::uint32_t s = m >> std::countr_zero(m);
  return (s & (s + 1)) == 0;
}

}  // namespace

const char* BmpErrorText(BmpError e) {
  switch (e) {
    case BmpError::None:
      return "ok";
    case BmpError::NotBmp:
      return "not a BMP file";
    case BmpError::Truncated:
      return "truncated BMP file";
    case BmpError::BadHeader:
      return "bad BMP header";
    case BmpError::Unsupported:
      return "unsupported BMP format";
    case BmpError::TooLarge:
      return "BMP picture too large";
  }
  return "?";
}

BmpError DecodeBmp(std::span<const std::uint8_t> d, long long maxPixels, DecodedImage& out) {
  out = DecodedImage{};
  if (d.size() < 2 || d[0] != 'B' || d[1] != 'M') return BmpError::NotBmp;
  if (d.size() < 14 + 4) return BmpError::Truncated;
  const std::uint64_t pixelOffset = U32(d, 10);
  const std::uint32_t headerSize = U32(d, 14);
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124) {
    return BmpError::BadHeader;
  }
  // Covers the fixed-offset header reads below, the furthest of which ends at byte 50 and is made
  // only for headers of 40 bytes or more.
  if (d.size() < 14ull + headerSize) return BmpError::Truncated;

  long long width, height;
  std::uint32_t planes, bpp, compression = kRgb, colorsUsed = 0;
  std::size_t paletteEntry = 4;
  if (headerSize == 12) {
    width = U16(d, 18);
    height = static_cast<std::int16_t>(U16(d, 20));
    planes = U16(d, 22);
    bpp = U16(d, 24);
    paletteEntry = 3;
  } else {
    width = static_cast<std::int32_t>(U32(d, 18));
    height = static_cast<std::int32_t>(U32(d, 22));
    planes = U16(d, 26);
    bpp = U16(d, 28);
    compression = U32(d, 30);
    colorsUsed = U32(d, 46);
  }
  if (planes != 1) return BmpError::BadHeader;
  if (width <= 0 || height == 0) return BmpError::BadHeader;
  const bool topDown = height < 0;
  // The 64-bit type lets even the lowest 32-bit height be negated without overflow.
  const long long rows = topDown ? -height : height;
  if (width > 65535 || rows > 65535) return BmpError::TooLarge;
  if (width * rows > maxPixels) return BmpError::TooLarge;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    return BmpError::Unsupported;
  }
  if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields) {
    return BmpError::Unsupported;  // run-length and embedded JPEG/PNG are not read
  }
  if (compression != kRgb && bpp != 16 && bpp != 32) return BmpError::BadHeader;

  // Colour masks: inside the header from version 2 on, else right after it.
  std::uint32_t rMask = 0, gMask = 0, bMask = 0;
  std::size_t afterHeader = 14 + headerSize;
  if (compression == kBitfields || compression == kAlphaBitfields) {
    // The masks start at byte 54 either way: longer headers contain them, while a 40-byte header
    // ends there and the masks push the palette or pixels back. A fourth, alpha mask is stepped
    // over but not read.
    std::size_t at = 14 + 40;
    if (headerSize == 40) {
      const std::size_t n = compression == kAlphaBitfields ? 16 : 12;
      if (d.size() < afterHeader + n) return BmpError::Truncated;
      afterHeader += n;
    }
    rMask = U32(d, at);
    gMask = U32(d, at + 4);
    bMask = U32(d, at + 8);
    if (!Contiguous(rMask) || !Contiguous(gMask) || !Contiguous(bMask)) return BmpError::BadHeader;
  } else if (bpp == 16) {
    rMask = 0x7C00;
    gMask = 0x03E0;
    bMask = 0x001F;
  } else if (bpp == 32) {
    rMask = 0x00FF0000;
    gMask = 0x0000FF00;
    bMask = 0x000000FF;
  }

  // Palette.
  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    const std::uint32_t full = 1u << bpp;
    std::uint32_t n = colorsUsed == 0 ? full : colorsUsed;
    if (n > full) return BmpError::BadHeader;
    // Writers of the old headers store only the colours they use; the gap
    // before the pixels tells how many.
    if (colorsUsed == 0 && pixelOffset > afterHeader &&
        afterHeader + static_cast<std::uint64_t>(n) * paletteEntry > pixelOffset) {
      // For example, 8 bits per pixel with pixels at 118 and a 40-byte header leaves (118 - 54) /
      // 4 = 16 colours.
      n = static_cast<std::uint32_t>((pixelOffset - afterHeader) / paletteEntry);
    }
    const std::uint64_t end = afterHeader + static_cast<std::uint64_t>(n) * paletteEntry;
    if (end > d.size()) return BmpError::Truncated;
    if (pixelOffset != 0 && end > pixelOffset) return BmpError::BadHeader;
    palette.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = afterHeader + static_cast<std::size_t>(i) * paletteEntry;
      palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(d[at + 2]) << 16) |
                   (static_cast<std::uint32_t>(d[at + 1]) << 8) | d[at];
    }
  }

  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 16
  // bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  if (pixelOffset < afterHeader) return BmpError::BadHeader;
  // Bounds every pixel read in the loop below; the 65535 limits on both sides keep this sum well
  // within 64 bits.
  if (pixelOffset + stride * static_cast<std::uint64_t>(rows) > d.size()) return BmpError::Truncated;

  const Channel r(rMask), g(gMask), b(bMask);
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(rows);
  out.pixels.assign(static_cast<std::size_t>(width * rows), 0xFF000000u);
  for (long long y = 0; y < rows; ++y) {
    // A bottom-up file stores its last row first, so with 3 rows output row 0 comes from file row
    // 2.
    const long long fileRow = topDown ? y : rows - 1 - y;
    const std::size_t base = static_cast<std::size_t>(pixelOffset + stride * static_cast<std::uint64_t>(fileRow));
    std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y * width);
    for (long long x = 0; x < width; ++x) {
      std::uint32_t p;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
          const std::uint8_t byte = d[base + static_cast<std::size_t>(bit / 8)];
          // The leftmost pixel sits in the highest bits: at 4 bits per pixel, x = 0 shifts by 4
          // and x = 1 by 0.
          const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          // An index past the palette shows black.
          p = index < palette.size() ? palette[index] : 0xFF000000u;
          break;
        }
        case 24: {
          const std::size_t at = base + static_cast<std::size_t>(x) * 3;
          p = 0xFF000000u | (static_cast<std::uint32_t>(d[at + 2]) << 16) |
              (static_cast<std::uint32_t>(d[at + 1]) << 8) | d[at];
          break;
        }
        case 16: {
          const std::uint32_t v = U16(d, base + static_cast<std::size_t>(x) * 2);
          p = 0xFF000000u | (r.Get(v) << 16) | (g.Get(v) << 8) | b.Get(v);
          break;
        }
        default: {
          const std::uint32_t v = U32(d, base + static_cast<std::size_t>(x) * 4);
          p = 0xFF000000u | (r.Get(v) << 16) | (g.Get(v) << 8) | b.Get(v);
          break;
        }
      }
      dst[x] = p;
    }
  }
  return BmpError::None;
}

}  // namespace gdi
