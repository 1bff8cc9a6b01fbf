/*
 * Builds small GIFs from a spec and checks what a converter makes of them. Image indices are put
 * in stored row order, compressed to LZW codes, packed into bits and cut into length-prefixed
 * blocks between the GIF headers. On the checking side, a BMP is parsed strictly into palette
 * indices and compared pixel by pixel with a decode of the GIF by stb_image, which shares no code
 * with the encoder here. The bit writer holds state only for one stream; the other helpers are
 * plain functions over byte vectors.
 */
#include "gif_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

namespace gif_fixture {

namespace {

// Packs variable-width codes into bytes, lowest bit first. Between calls fewer than 8 bits wait in
// acc_, so a 12-bit code fits easily. For example, codes 4, 1 and 5 at 3 bits each make 4 | 1<<3 |
// 5<<6 = 0x14C: byte 0x4C goes out and one bit stays behind.
class BitWriter {
 public:
  void Put(int code, int width) {
    acc_ |= static_cast<std::uint64_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<std::uint8_t> Finish() {
    // The last partial byte is padded with zero bits at its high end. Without this step up to 7
    // bits of the final code would be lost.
    if (bits_ > 0) bytes_.push_back(static_cast<std::uint8_t>(acc_));
    bits_ = 0;
    acc_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
};

// Writes each chunk after a length byte, then a zero length as the end mark. sub_block must be 1
// to 255: zero would never advance the loop, and a larger length would not fit its byte. 600 bytes
// at 255 become chunks of 255, 255 and 90; empty data gives just the zero.
std::vector<std::uint8_t> ToSubBlocks(const std::vector<std::uint8_t>& data, std::size_t sub_block) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < data.size(); i += sub_block) {
    const std::size_t n = std::min(sub_block, data.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
  }
  out.push_back(0);
  return out;
}

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Finds the smallest bit count, at least 1, whose power of two holds size entries: 2 gives 1, 5
// gives 3, 256 gives 8. GIF headers store this value minus one.
int TableBits(std::size_t size) {
  int bits = 1;
  while ((std::size_t{1} << bits) < size) ++bits;
  return bits;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, since a value of 128 or more would
  // otherwise be shifted into the sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
int Le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

}  // namespace

std::vector<std::uint8_t> LzwEncode(const std::vector<int>& indices, int min_code_size, std::size_t sub_block) {
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  BitWriter out;
  // Codes start one bit wider than the indices because the clear and end codes sit just above
  // them. With min_code_size 2, clear is 4, end is 5, the first new entry is 6 and codes start at
  // 3 bits.
  int size = min_code_size + 1;
  int next = clear + 2;
  std::unordered_map<std::uint32_t, int> dict;
  out.Put(clear, size);
  // w is the code of the longest run matched so far, and -1 means nothing has been read yet. A
  // single index is its own code, so a run starts without a dictionary lookup.
  int w = -1;
  int segment_codes = 0;  // codes written since the last clear
  for (int c : indices) {
    if (w < 0) {
      w = c;
      continue;
    }
    // A run is identified by its prefix code and the next index. Codes stay below 4096, so 12 bits
    // keep the two parts apart and no two pairs share a key.
    const std::uint32_t key = (static_cast<std::uint32_t>(w) << 12) | static_cast<std::uint32_t>(c);
    auto it = dict.find(key);
    if (it != dict.end()) {
      w = it->second;
      continue;
    }
    out.Put(w, size);
    ++segment_codes;
    dict.emplace(key, next++);
    // The decoder makes each entry one code later than the encoder (it needs
    // the next code's first index), so it widens one code later too.
    if (next > (1 << size) && size < 12) ++size;
    // Codes cannot exceed 12 bits, so the table restarts once entry 4095 exists. The clear code
    // itself must still go out at the old width, before size is reset, because the decoder reads
    // it at that width.
    if (next == 4096) {
      out.Put(clear, size);
      dict.clear();
      size = min_code_size + 1;
      next = clear + 2;
      segment_codes = 0;
    }
    // The index that broke the match has not been written yet, so it begins the next run, also
    // straight after a clear.
    w = c;
  }
  // The loop writes a run only when it ends, so the last one is still pending here. Empty input
  // leaves w at -1 and yields just the clear and end codes.
  if (w >= 0) {
    out.Put(w, size);
    ++segment_codes;
  }
  // Reading the last code made the decoder's last entry (unless it was the
  // first code after a clear), which may widen the end code.
  if (segment_codes >= 2 && next >= (1 << size) && size < 12) ++size;
  // With min_code_size 2 and three data codes, next is 8 by now, so the end code takes 4 bits
  // although the data codes took 3.
  out.Put(end, size);
  return ToSubBlocks(out.Finish(), sub_block);
}

std::vector<std::uint8_t> PackCodes(const std::vector<std::pair<int, int>>& code_and_width) {
  BitWriter out;
  for (auto [code, width] : code_and_width) out.Put(code, width);
  return out.Finish();
}

std::vector<std::uint8_t> BuildGif(const GifSpec& spec) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F'};
  gif.insert(gif.end(), spec.version.begin(), spec.version.end());
  // The logical screen is made just large enough for the image at its offset, so a 10 pixel wide
  // image at left 3 gets a screen 13 wide.
  Put16(gif, spec.width + spec.left);
  Put16(gif, spec.height + spec.top);
  std::uint8_t packed = 0;
  // 0x80 marks a global table as present and the low three bits hold its size exponent minus one:
  // 16 colours give 3. The colours are written later without padding, which is why the table size
  // must be an exact power of two.
  if (!spec.global.empty()) packed = static_cast<std::uint8_t>(0x80 | 0x70 | (TableBits(spec.global.size()) - 1));
  gif.push_back(packed);
  gif.push_back(0);  // background index
  gif.push_back(0);  // aspect
  for (const Rgb& c : spec.global) gif.insert(gif.end(), c.begin(), c.end());
  if (spec.transparent >= 0) {
    // The extension has a 4-byte body: flags with the transparency bit set, a zero two-byte delay
    // and the index. The last zero closes its block list. It must come before the image descriptor
    // it applies to.
    gif.insert(gif.end(), {0x21, 0xF9, 4, 0x01, 0, 0, static_cast<std::uint8_t>(spec.transparent), 0});
  }
  gif.push_back(',');
  Put16(gif, spec.left);
  Put16(gif, spec.top);
  Put16(gif, spec.width);
  Put16(gif, spec.height);
  std::uint8_t desc = spec.interlaced ? 0x40 : 0;
  if (!spec.local.empty()) desc |= static_cast<std::uint8_t>(0x80 | (TableBits(spec.local.size()) - 1));
  gif.push_back(desc);
  for (const Rgb& c : spec.local) gif.insert(gif.end(), c.begin(), c.end());

  // The stream order: rows as stored (interlace passes or top to bottom).
  std::vector<int> stream;
  stream.reserve(spec.indices.size());
  std::vector<int> rows;
  if (spec.interlaced) {
    // The four interlace passes visit each row once. A height of 10 gives the order 0, 8, 4, 2, 6,
    // 1, 3, 5, 7, 9.
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < spec.height; y += step[p]) rows.push_back(y);
  } else {
    for (int y = 0; y < spec.height; ++y) rows.push_back(y);
  }
  for (int y : rows)
    for (int x = 0; x < spec.width; ++x) stream.push_back(spec.indices[static_cast<std::size_t>(y) * spec.width + x]);

  int min_code_size = spec.min_code_size;
  if (min_code_size == 0) {
    // The local table wins over the global one, as it does when the image is decoded. GIF needs a
    // code size of at least 2, so a two-colour table still gets 2, while 16 colours get 4.
    const std::size_t table = !spec.local.empty() ? spec.local.size() : spec.global.size();
    min_code_size = std::max(2, TableBits(std::max<std::size_t>(table, 2)));
  }
  gif.push_back(static_cast<std::uint8_t>(min_code_size));
  const std::vector<std::uint8_t> data = LzwEncode(stream, min_code_size, spec.sub_block);
  gif.insert(gif.end(), data.begin(), data.end());
  if (spec.trailer) gif.push_back(';');
  return gif;
}

std::optional<Bmp> ParseBmp(const std::vector<std::uint8_t>& b, std::string* why) {
  auto fail = [&](const std::string& text) {
    *why = text;
    return std::optional<Bmp>();
  };
  if (b.size() < 54) return fail("shorter than the headers");
  if (b[0] != 'B' || b[1] != 'M') return fail("no BM");
  Bmp bmp;
  bmp.width = static_cast<int>(Le32(b, 18));
  bmp.height = static_cast<int>(Le32(b, 22));
  bmp.bpp = Le16(b, 28);
  if (bmp.bpp != 1 && bmp.bpp != 4 && bmp.bpp != 8) return fail("bpp " + std::to_string(bmp.bpp));
  const std::size_t entries = std::size_t{1} << bmp.bpp;
  // The palette follows the 54 header bytes at 4 bytes per entry, so pixels start at 1078 for 8
  // bpp, 118 for 4 bpp and 62 for 1 bpp.
  const std::size_t off = 54 + 4 * entries;
  std::size_t stride = 0;
  // Rows are rounded up to a multiple of 4 bytes. A width of 9 takes 12 bytes at 8 bpp, 8 at 4 bpp
  // and 4 at 1 bpp.
  if (bmp.bpp == 8) stride = (bmp.width + 3) & ~3;
  if (bmp.bpp == 4) stride = ((bmp.width + 7) >> 1) & ~3;
  if (bmp.bpp == 1) stride = ((bmp.width + 31) >> 3) & ~3;
  const std::size_t image = stride * bmp.height;
  std::ostringstream bad;
  if (Le32(b, 2) != off + image) bad << "bfSize " << Le32(b, 2) << "; ";
  if (Le16(b, 6) != 0 || Le16(b, 8) != 0) bad << "reserved; ";
  if (Le32(b, 10) != off) bad << "bfOffBits " << Le32(b, 10) << "; ";
  if (Le32(b, 14) != 40) bad << "biSize; ";
  if (Le16(b, 26) != 1) bad << "planes; ";
  if (Le32(b, 30) != 0) bad << "compression; ";
  if (Le32(b, 34) != image) bad << "biSizeImage " << Le32(b, 34) << "; ";
  if (Le32(b, 38) != 0 || Le32(b, 42) != 0) bad << "resolution; ";
  if (Le32(b, 46) != entries || Le32(b, 50) != entries) bad << "colours used; ";
  if (b.size() != off + image) bad << "file size " << b.size() << " expected " << off + image << "; ";
  // Header problems are collected so that one failure names them all. The file size is among them,
  // so a mismatch returns before the palette and rows are read.
  if (!bad.str().empty()) return fail(bad.str());
  for (std::size_t i = 0; i < entries; ++i) {
    if (b[54 + 4 * i + 3] != 0) return fail("palette reserved byte");
    // BMP stores palette entries as blue, green, red, reserved; they are turned round here to
    // match Rgb.
    bmp.palette.push_back({b[54 + 4 * i + 2], b[54 + 4 * i + 1], b[54 + 4 * i]});
  }
  bmp.indices.resize(static_cast<std::size_t>(bmp.width) * bmp.height);
  for (int y = 0; y < bmp.height; ++y) {
    // Rows are stored bottom up, so the top row is the last one in the file.
    const std::uint8_t* row = b.data() + off + static_cast<std::size_t>(bmp.height - 1 - y) * stride;
    int used_bits = bmp.width * bmp.bpp;
    for (int x = 0; x < bmp.width; ++x) {
      int v = 0;
      if (bmp.bpp == 8) v = row[x];
      // The left pixel of a byte sits in its high bits: even x takes the upper nibble, and at 1
      // bpp x = 0 is bit 7.
      if (bmp.bpp == 4) v = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
      if (bmp.bpp == 1) v = (row[x / 8] >> (7 - (x & 7))) & 1;
      bmp.indices[static_cast<std::size_t>(y) * bmp.width + x] = v;
    }
    // Checks every bit after the last pixel, including those sharing its byte. At 4 bpp and width
    // 3, bits 12 to 31 of the 4-byte row must be zero.
    for (std::size_t bit = static_cast<std::size_t>(used_bits); bit < stride * 8; ++bit) {
      if ((row[bit / 8] >> (7 - bit % 8)) & 1) return fail("padding not zero in row " + std::to_string(y));
    }
  }
  return bmp;
}

std::optional<Rgba> DecodeWithStb(const std::vector<std::uint8_t>& gif) {
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load_from_memory(gif.data(), static_cast<int>(gif.size()), &w, &h, &n, 4);
  if (pixels == nullptr) return std::nullopt;
  Rgba out;
  out.width = w;
  out.height = h;
  // Four channels were requested whatever the source holds, hence the factor 4. The pixels are
  // copied so that stb's buffer can be freed before returning.
  out.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return out;
}

std::string CompareWithReference(const Bmp& bmp, const Rgba& ref, int left, int top, int transparent) {
  if (left + bmp.width > ref.width || top + bmp.height > ref.height) return "image outside the reference";
  int mismatches = 0;
  std::ostringstream out;
  for (int y = 0; y < bmp.height; ++y) {
    for (int x = 0; x < bmp.width; ++x) {
      const std::uint8_t* p = &ref.pixels[(static_cast<std::size_t>(top + y) * ref.width + left + x) * 4];
      const int index = bmp.indices[static_cast<std::size_t>(y) * bmp.width + x];
      bool same = false;
      if (p[3] == 0) {
        // A fully transparent reference pixel has no colour worth comparing, so the palette index
        // is checked instead.
        same = index == transparent;
      } else {
        const Rgb c = bmp.At(x, y);
        same = c[0] == p[0] && c[1] == p[1] && c[2] == p[2];
      }
      // Every mismatch is counted, but just the first three are described, which keeps the message
      // short for a badly wrong image.
      if (!same && ++mismatches <= 3) {
        out << "(" << x << "," << y << ") index " << index << " ref " << int(p[0]) << "," << int(p[1]) << ","
            << int(p[2]) << "," << int(p[3]) << "; ";
      }
    }
  }
  if (mismatches > 0) out << mismatches << " pixels differ";
  return out.str();
}

std::optional<GifInfo> InspectGif(const std::vector<std::uint8_t>& g) {
  if (g.size() < 13) return std::nullopt;
  GifInfo info;
  // The 6-byte signature and the 7-byte screen descriptor come first; byte 10 holds the global
  // table flag and size.
  std::size_t pos = 13;
  int global = 0;
  if (g[10] & 0x80) {
    global = 2 << (g[10] & 7);
    pos += 3 * static_cast<std::size_t>(global);
  }
  int pending_transparent = -1;
  // Hops from length byte to length byte without reading the contents, then steps over the closing
  // zero. Both extensions and image data end this way.
  auto skip_blocks = [&]() {
    while (pos < g.size() && g[pos] != 0) pos += g[pos] + 1;
    ++pos;
  };
  while (pos < g.size()) {
    const std::uint8_t b = g[pos++];
    if (b == ';') break;
    if (b == '!') {
      const std::uint8_t label = g[pos++];
      // pos is at the block length here, so the flags are one byte on and the transparent index
      // four. The value is held until an image descriptor follows.
      if (label == 0xF9 && g[pos] >= 4 && (g[pos + 1] & 1)) pending_transparent = g[pos + 4];
      skip_blocks();
      continue;
    }
    if (b != ',') continue;
    const std::uint8_t packed = g[pos + 8];
    // Geometry is taken from the first image alone, while later ones are still walked so that the
    // images count is complete.
    if (info.images == 0) {
      info.left = Le16(g, pos);
      info.top = Le16(g, pos + 2);
      info.interlaced = packed & 0x40;
      info.local_table = packed & 0x80;
      info.table_size = info.local_table ? (1 << ((packed & 7) + 1)) : global;
      info.transparent = pending_transparent;
    }
    pos += 9;
    if (packed & 0x80) pos += 3 * static_cast<std::size_t>(1 << ((packed & 7) + 1));
    ++pos;  // min code size
    skip_blocks();
    ++info.images;
  }
  return info;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace gif_fixture
