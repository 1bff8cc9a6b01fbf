/*
 * Turns the first image of a GIF file into 32-bit pixels. DecodeGif walks the file with
 * ByteReader: signature, screen size, optional global palette, then blocks until an image appears.
 * That image's data sub-blocks are joined into one buffer, which DecodeImage unpacks by LZW while
 * RowWalk tells it the row each finished line belongs to. Errors in the structure before the image
 * data fail the call, whereas broken or short image data leaves a partial picture and still counts
 * as success.
 */
#include "gdi/gif_reader.h"

#include <array>
#include <vector>

namespace gdi {
namespace {

constexpr int kMaxCodes = 4096;  // codes are at most 12 bits

// A cursor over the file's bytes. m_pos never passes the end, so size() - m_pos cannot wrap, and a
// failed Byte, Word or Bytes leaves the position where it was. Words are stored low byte first.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : m_data(data) {}
  bool Byte(std::uint8_t* v) {
    if (m_pos >= m_data.size()) return false;
    *v = m_data[m_pos++];
    return true;
  }
  bool Word(std::uint32_t* v) {
    if (m_data.size() - m_pos < 2) return false;
    *v = m_data[m_pos] | (static_cast<std::uint32_t>(m_data[m_pos + 1]) << 8);
    m_pos += 2;
    return true;
  }
  bool Bytes(std::size_t n, std::span<const std::uint8_t>* out) {
    if (m_data.size() - m_pos < n) return false;
    *out = m_data.subspan(m_pos, n);
    m_pos += n;
    return true;
  }
  // Data sub-blocks up to the empty one; appended to *out when given.
  bool SubBlocks(std::vector<std::uint8_t>* out) {
    for (;;) {
      std::uint8_t n = 0;
      if (!Byte(&n)) return false;
      if (n == 0) return true;
      std::span<const std::uint8_t> block;
      // A block cut off by the end of the file is not appended, but the whole blocks before it are
      // already in *out, and DecodeGif draws from those.
      if (!Bytes(n, &block)) return false;
      if (out) out->insert(out->end(), block.begin(), block.end());
    }
  }

 private:
  std::span<const std::uint8_t> m_data;
  std::size_t m_pos = 0;
};

struct Palette {
  std::array<std::uint32_t, 256> colours{};
  // 0 means that no table was read.
  int size = 0;
};

bool ReadPalette(ByteReader& in, int size, Palette* palette) {
  std::span<const std::uint8_t> rgb;
  if (!in.Bytes(static_cast<std::size_t>(size) * 3, &rgb)) return false;
  palette->size = size;
  for (int i = 0; i < size; ++i) {
    // The file stores red, green, blue; the bytes 12 34 56 (hex) become 0xFF123456, opaque.
    palette->colours[i] = 0xFF000000u | (static_cast<std::uint32_t>(rgb[i * 3]) << 16) |
                          (static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  }
  return true;
}

// Where each decoded index of the image goes: rows in file order, or the
// four passes of an interlaced image.
class RowWalk {
 public:
  // The height must be above 0, since the walk starts on row 0 without being done; DecodeGif skips
  // empty images for that reason.
  RowWalk(std::uint32_t height, bool interlaced) : m_height(height), m_interlaced(interlaced) {}
  std::uint32_t row() const { return m_row; }
  bool done() const { return m_done; }
  void Next() {
    static constexpr std::uint32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    if (!m_interlaced) {
      m_done = ++m_row >= m_height;
      return;
    }
    m_row += kStep[m_pass];
    // A loop and not a single test, because a low image has no rows in some passes. With height 10
    // the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; with height 1 all later passes are
    // skipped at once.
    while (m_row >= m_height) {
      if (++m_pass == 4) {
        m_done = true;
        return;
      }
      m_row = kStart[m_pass];
    }
  }

 private:
  std::uint32_t m_height;
  bool m_interlaced;
  std::uint32_t m_row = 0;
  int m_pass = 0;
  bool m_done = false;
};

struct Frame {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  // -1 matches no 8-bit index, so nothing is transparent.
  int transparent = -1;
};

// Decodes the LZW data into the picture. Damaged data ends the image where
// it breaks; what was decoded stays.
void DecodeImage(const std::vector<std::uint8_t>& data, int minCodeSize, const Frame& frame, const Palette& palette,
                 DecodedImage& out) {
  // Entry c is the string of entry prefix[c] followed by suffix[c]; first[c]
  // is its first index and length[c] its length.
  std::vector<std::uint16_t> prefix(kMaxCodes), length(kMaxCodes);
  // A new entry is one longer than an existing one and at most 4092 can be added, so no string
  // outgrows the 4096 bytes of the buffer.
  std::vector<std::uint8_t> suffix(kMaxCodes), first(kMaxCodes), string(kMaxCodes);
  // With minCodeSize 2 the indices are 0 to 3, clear is 4, end is 5, the first new entry is 6 and
  // codes start at 3 bits.
  const int clear = 1 << minCodeSize, end = clear + 1;
  for (int i = 0; i < clear; ++i) {
    suffix[i] = first[i] = static_cast<std::uint8_t>(i);
    length[i] = 1;
  }
  int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
  std::size_t bitPos = 0;
  const std::size_t totalBits = data.size() * 8;

  RowWalk rows(frame.height, frame.interlaced);
  std::uint32_t x = 0;
  const auto put = [&](std::uint8_t index) {
    const std::uint64_t cx = static_cast<std::uint64_t>(frame.left) + x;
    const std::uint64_t cy = static_cast<std::uint64_t>(frame.top) + rows.row();
    // Pixels outside the screen are dropped, yet x and the row still advance, so the rest of the
    // image keeps its place.
    if (cx < static_cast<std::uint64_t>(out.width) && cy < static_cast<std::uint64_t>(out.height) &&
        index != frame.transparent) {
      out.pixels[cy * out.width + cx] = index < palette.size ? palette.colours[index] : 0xFF000000u;
    }
    if (++x == frame.width) {
      x = 0;
      rows.Next();
    }
  };

  while (!rows.done() && bitPos + codeSize <= totalBits) {
    int code = 0;
    // Codes are packed from the lowest bit up and may cross bytes. With 3-bit codes, 0x4C gives 4,
    // then 1, and its top two bits begin a third code that takes its last bit from the next byte.
    for (int b = 0; b < codeSize; ++b, ++bitPos) code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << b;
    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return;
    if (previous < 0) {
      if (code >= clear) return;  // the first code after a clear is a single index
    } else {
      if (code > next) return;  // names no string, nor the one being made
      // Once the table is full no entry is added, but the known codes still decode until a clear.
      if (next < kMaxCodes) {
        // The previous string plus the first index of this one; when this
        // code is the entry being made, that index is the previous string's.
        prefix[next] = static_cast<std::uint16_t>(previous);
        // Must be set before suffix[next] is: when code equals next, first[code] reads this very
        // value.
        first[next] = first[previous];
        length[next] = static_cast<std::uint16_t>(length[previous] + 1);
        suffix[next] = first[code];
        ++next;
        // The width grows as soon as the next free number no longer fits: once entry 7 is made,
        // next is 8 and codes are read with 4 bits. It stays at 12.
        if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
      }
    }
    const int n = length[code];
    // The chain runs from the last index back to the first, so the string is filled from its end.
    for (int i = n - 1, c = code; i >= 0; --i) {
      string[i] = suffix[c];
      c = prefix[c];
    }
    previous = code;
    for (int i = 0; i < n && !rows.done(); ++i) put(string[i]);
  }
}

}  // namespace

ImageError DecodeGif(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out) {
  out = DecodedImage{};
  ByteReader in(data);
  std::span<const std::uint8_t> header;
  if (!in.Bytes(6, &header)) return ImageError::NotThisFormat;
  if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F' || header[3] != '8' ||
      (header[4] != '7' && header[4] != '9') || header[5] != 'a') {
    return ImageError::NotThisFormat;
  }
  std::uint32_t width = 0, height = 0;
  std::uint8_t packed = 0, background = 0, aspect = 0;
  if (!in.Word(&width) || !in.Word(&height) || !in.Byte(&packed) || !in.Byte(&background) || !in.Byte(&aspect)) {
    return ImageError::Damaged;
  }
  if (width == 0 || height == 0) return ImageError::Damaged;
  if (!FitsPixelBudget(width, height, maxPixels)) return ImageError::TooLarge;
  Palette global;
  // The low three bits give the table's size: 0 means 2 colours, 7 means 256.
  if ((packed & 0x80) && !ReadPalette(in, 2 << (packed & 7), &global)) return ImageError::Damaged;

  int transparent = -1;
  for (;;) {
    std::uint8_t introducer = 0;
    if (!in.Byte(&introducer) || introducer == ';') return ImageError::Damaged;  // no picture
    if (introducer == '!') {
      std::uint8_t label = 0;
      if (!in.Byte(&label)) return ImageError::Damaged;
      std::vector<std::uint8_t> body;
      if (!in.SubBlocks(label == 0xF9 ? &body : nullptr)) return ImageError::Damaged;
      // The setting stays until another such block replaces it, and the image that follows takes
      // it over.
      if (label == 0xF9 && body.size() >= 4) transparent = (body[0] & 1) ? body[3] : -1;
      continue;
    }
    if (introducer != ',') continue;  // stray bytes between blocks are skipped

    Frame frame;
    std::uint8_t framePacked = 0;
    if (!in.Word(&frame.left) || !in.Word(&frame.top) || !in.Word(&frame.width) || !in.Word(&frame.height) ||
        !in.Byte(&framePacked)) {
      return ImageError::Damaged;
    }
    // The image may be larger than the screen, and its hidden pixels are walked too, so it needs a
    // check of its own.
    if (!FitsPixelBudget(frame.width, frame.height, maxPixels)) return ImageError::TooLarge;
    frame.interlaced = (framePacked & 0x40) != 0;
    frame.transparent = transparent;
    Palette local;
    if ((framePacked & 0x80) && !ReadPalette(in, 2 << (framePacked & 7), &local)) return ImageError::Damaged;
    const Palette& palette = (framePacked & 0x80) ? local : global;
    if (palette.size == 0) return ImageError::Damaged;
    std::uint8_t minCodeSize = 0;
    // The upper bound keeps the first code width at 12 bits and the clear and end codes (2048 and
    // 2049 at most) inside the tables.
    if (!in.Byte(&minCodeSize) || minCodeSize < 1 || minCodeSize > 11) return ImageError::Damaged;
    std::vector<std::uint8_t> lzw;
    // A file cut inside the image data still shows what it holds.
    in.SubBlocks(&lzw);

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
    if (frame.width > 0 && frame.height > 0) DecodeImage(lzw, minCodeSize, frame, palette, out);
    return ImageError::None;
  }
}

}  // namespace gdi
