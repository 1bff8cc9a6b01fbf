#include "emoticons/gif_to_bmp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace {

constexpr int kMaxLzwBits = 12;
constexpr int kLzwTableSize = 1 << kMaxLzwBits;  // 4096 entries
constexpr int kMaxMinCodeSize = 11;              // clear + end must fit the 12-bit table
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// Sequential reader over the whole GIF. Every read is checked against the
// end: a short read is a truncated file, never a read past the buffer.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool ReadByte(std::uint8_t* out) {
    if (pos_ >= data_.size()) return false;
    *out = data_[pos_++];
    return true;
  }
  // Hands out `count` bytes in place (no copy).
  bool ReadSpan(std::size_t count, const std::uint8_t** out) {
    if (data_.size() - pos_ < count) return false;
    *out = data_.data() + pos_;
    pos_ += count;
    return true;
  }
  bool Skip(std::size_t count) {
    const std::uint8_t* ignored = nullptr;
    return ReadSpan(count, &ignored);
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Skips data sub-blocks up to and including the zero-length one.
bool SkipSubBlocks(ByteReader& in) {
  for (;;) {
    std::uint8_t count = 0;
    if (!in.ReadByte(&count)) return false;
    if (count == 0) return true;
    if (!in.Skip(count)) return false;
  }
}

// The LZW codes of one image: least significant bit first, running on
// across data sub-blocks. The sub-blocks' bytes are first gathered into one
// run (with a few zero bytes behind it), so that a code is one unaligned
// load and a shift. Sub-blocks cut short by the end of the file end the run;
// a code needed beyond it is then kTruncated, as reading on would be, while
// a run closed by the zero-length sub-block simply ends the data.
class CodeReader {
 public:
  enum class Status { kCode, kNoMore, kError };
  static constexpr std::size_t kPadding = 8;

  // The number of bytes the image data holds; `in` is not moved.
  static std::size_t DataSize(ByteReader in) {
    std::size_t size = 0;
    std::uint8_t count = 0;
    const std::uint8_t* block = nullptr;
    while (in.ReadByte(&count) && count != 0 && in.ReadSpan(count, &block)) size += count;
    return size;
  }

  // Gathers the data into `buffer` (DataSize + kPadding bytes) and moves
  // `in` past it.
  CodeReader(ByteReader& in, std::uint8_t* buffer) : data_(buffer) {
    std::size_t size = 0;
    for (;;) {
      std::uint8_t count = 0;
      const std::uint8_t* block = nullptr;
      if (!in.ReadByte(&count) || (count != 0 && !in.ReadSpan(count, &block))) {
        truncated_ = true;
        break;
      }
      if (count == 0) break;
      std::memcpy(buffer + size, block, count);
      size += count;
    }
    std::memset(buffer + size, 0, kPadding);
    bits_ = size * 8;
  }

  Status GetCode(int size, int* code, GifResult* error) {
    if (pos_ + static_cast<std::size_t>(size) > bits_) {
      // The data ended before this code: whether padding bits are left or
      // the cut fell exactly on a code boundary, what was decoded stands.
      if (!truncated_) return Status::kNoMore;
      *error = GifResult::kTruncated;
      return Status::kError;
    }
    std::uint32_t word = 0;
    std::memcpy(&word, data_ + (pos_ >> 3), sizeof word);
    *code = static_cast<int>((word >> (pos_ & 7)) & ((1u << size) - 1));
    pos_ += static_cast<std::size_t>(size);
    return Status::kCode;
  }

  // False when the data was cut short by the end of the file.
  bool Complete() const { return !truncated_; }

 private:
  const std::uint8_t* data_;
  std::size_t bits_ = 0;
  std::size_t pos_ = 0;
  bool truncated_ = false;
};

// GIF LZW decoder writing whole strings into a buffer of pixels kept in
// the order of the stream. Every table entry is a run of what was already
// written: the entry made after a string is that string plus the pixel
// written right behind it. So a code's string is copied from where it was
// written before, with no chain of prefixes to walk; an entry can only name
// pixels of this stream, written before it.
class LzwDecoder {
 public:
  static constexpr std::size_t kCopyOverrun = 8;
  // `roots` holds the pixel value of every single-index code.
  LzwDecoder(CodeReader& codes, int min_code_size, const std::uint8_t* roots)
      : codes_(codes), clear_(1 << min_code_size), end_(clear_ + 1), min_code_size_(min_code_size), roots_(roots) {
    Reset();
  }

  // Writes up to `count` pixels into `out`; *written says how many came
  // before the data ended (end code or last block).
  GifResult Decode(std::uint8_t* out, std::size_t count, std::size_t* written) {
    std::size_t n = 0;
    GifResult error = GifResult::kOk;
    while (n < count) {
      int code = 0;
      const CodeReader::Status got = codes_.GetCode(code_size_, &code, &error);
      if (got == CodeReader::Status::kError) return error;
      if (got == CodeReader::Status::kNoMore || code == end_) break;
      if (code == clear_) {
        Reset();
        continue;
      }
      const std::size_t start = n;
      if (!have_old_) {
        // The first code after a clear must be a single index: nothing else
        // is in the table yet.
        if (code >= clear_) return GifResult::kBadCode;
        out[n++] = roots_[code];
        old_pos_ = start;
        old_len_ = 1;
        have_old_ = true;
        // Widths follow the number of codes read: with a minimum code size
        // of 1 the table is already full after the first one.
        if (next_free_ >= (1 << code_size_) && code_size_ < kMaxLzwBits) ++code_size_;
        continue;
      }
      std::size_t len = 1;
      if (code < clear_) {
        out[n++] = roots_[code];
      } else if (code < next_free_) {
        len = len_[code];
        n += Copy(out, pos_[code], len, n, count);
      } else {
        // The string not yet in the table: the previous string plus its own
        // first pixel. A code beyond the next free entry is taken the same way.
        len = old_len_ + 1;
        n += Copy(out, old_pos_, old_len_, n, count);
        if (n < count) out[n++] = out[old_pos_];
      }
      if (next_free_ < kLzwTableSize) {
        pos_[next_free_] = static_cast<std::uint32_t>(old_pos_);
        len_[next_free_] = static_cast<std::uint16_t>(old_len_ + 1);
        ++next_free_;
        if (next_free_ >= (1 << code_size_) && code_size_ < kMaxLzwBits) ++code_size_;
      }
      old_pos_ = start;
      old_len_ = len;
    }
    *written = n;
    return GifResult::kOk;
  }

 private:
  // Copies a run written before to `at`, cut at `count`; gives the length
  // copied. The copy goes in eight-byte steps and may write up to
  // kCopyOverrun bytes past the run's end, which the buffer has room for and
  // later strings overwrite. The run ends at or before `at`, so every byte
  // that counts is read before anything is written over it.
  static std::size_t Copy(std::uint8_t* out, std::size_t from, std::size_t len, std::size_t at, std::size_t count) {
    const std::size_t room = std::min(len, count - at);
    for (std::size_t i = 0; i < room; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, out + from + i, sizeof word);
      std::memcpy(out + at + i, &word, sizeof word);
    }
    return room;
  }

  void Reset() {
    code_size_ = min_code_size_ + 1;
    next_free_ = clear_ + 2;
    have_old_ = false;
  }

  CodeReader& codes_;
  const int clear_;
  const int end_;
  const int min_code_size_;
  const std::uint8_t* roots_;
  int code_size_ = 0;
  int next_free_ = 0;
  bool have_old_ = false;
  std::size_t old_pos_ = 0;  // where the previous string was written
  std::size_t old_len_ = 0;
  // Entries from clear + 2 up, each written before it is read: left
  // uninitialised, so a small picture does not pay for clearing them.
  std::array<std::uint32_t, kLzwTableSize> pos_;
  std::array<std::uint16_t, kLzwTableSize> len_;
};

// Rows of the image in the order the GIF stores them: top to bottom, or the
// four interlace passes (from rows 0, 4, 2, 1 with steps 8, 8, 4, 2).
class RowOrder {
 public:
  RowOrder(std::uint32_t height, bool interlaced) : height_(height), interlaced_(interlaced) {
    if (height_ == 0) done_ = true;
  }
  bool done() const { return done_; }
  std::uint32_t row() const { return y_; }
  void Advance() {
    if (!interlaced_) {
      if (++y_ >= height_) done_ = true;
      return;
    }
    static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1};
    static constexpr std::uint32_t kStep[4] = {8, 8, 4, 2};
    y_ += kStep[pass_];
    while (y_ >= height_) {
      if (++pass_ >= 4) {
        done_ = true;
        return;
      }
      y_ = kStart[pass_];
    }
  }

 private:
  std::uint32_t height_;
  bool interlaced_;
  std::uint32_t y_ = 0;
  int pass_ = 0;
  bool done_ = false;
};

struct ColorTable {
  const std::uint8_t* rgb = nullptr;  // n triples inside the input, or null
  int size = 0;
};

bool ReadColorMap(ByteReader& in, int size, ColorTable* table) {
  table->size = size;
  return in.ReadSpan(static_cast<std::size_t>(size) * 3, &table->rgb);
}

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

struct BmpLayout {
  int bpp = 1;
  std::size_t stride = 0;
  std::size_t palette_entries = 2;
  std::size_t offset = 0;  // of the pixel rows
};

BmpLayout ChooseLayout(int table_size, std::uint32_t width) {
  BmpLayout layout;
  const std::size_t w = width;
  if (table_size > 16) {
    layout.bpp = 8;
    layout.stride = (w + 3) & ~std::size_t{3};
  } else if (table_size > 2) {
    layout.bpp = 4;
    layout.stride = ((w + 7) >> 1) & ~std::size_t{3};
  } else {
    layout.bpp = 1;
    layout.stride = ((w + 31) >> 3) & ~std::size_t{3};
  }
  layout.palette_entries = std::size_t{1} << layout.bpp;
  layout.offset = kFileHeaderSize + kInfoHeaderSize + 4 * layout.palette_entries;
  return layout;
}

// File header, info header and palette. Palette entries beyond the colour
// table stay zero. A GIF without any colour table gets black and white.
void WriteBmpHeader(const BmpLayout& layout, std::uint32_t width, std::uint32_t height, const ColorTable& table,
                    std::uint8_t* out) {
  const std::size_t image_size = layout.stride * height;
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, static_cast<std::uint32_t>(layout.offset + image_size));
  Put32(out + 10, static_cast<std::uint32_t>(layout.offset));
  std::uint8_t* info = out + kFileHeaderSize;
  Put32(info + 0, kInfoHeaderSize);
  Put32(info + 4, width);
  Put32(info + 8, height);
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<std::uint32_t>(layout.bpp));
  Put32(info + 20, static_cast<std::uint32_t>(image_size));
  Put32(info + 32, static_cast<std::uint32_t>(layout.palette_entries));
  Put32(info + 36, static_cast<std::uint32_t>(layout.palette_entries));
  std::uint8_t* palette = info + kInfoHeaderSize;
  if (table.rgb == nullptr) {
    palette[4] = palette[5] = palette[6] = 0xFF;
    return;
  }
  for (int i = 0; i < table.size && static_cast<std::size_t>(i) < layout.palette_entries; ++i) {
    palette[4 * i + 0] = table.rgb[3 * i + 2];
    palette[4 * i + 1] = table.rgb[3 * i + 1];
    palette[4 * i + 2] = table.rgb[3 * i + 0];
  }
}

struct ImageDescriptor {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool interlaced = false;
};

// Decodes the first image into a complete BMP in *bmp.
GifResult ReadGifImage(ByteReader& in, const ImageDescriptor& image, const ColorTable& table, const GifLimits& limits,
                       std::vector<std::uint8_t>* bmp) {
  if (image.width == 0) return GifResult::kZeroWidth;
  if (image.height == 0) return GifResult::kZeroHeight;
  if (image.width > limits.max_width || image.height > limits.max_height) return GifResult::kTooLarge;
  const int table_size = table.rgb != nullptr ? table.size : 2;
  const BmpLayout layout = ChooseLayout(table_size, image.width);
  const std::size_t image_size = layout.stride * image.height;
  if (image_size > limits.max_pixel_bytes) return GifResult::kTooLarge;

  std::uint8_t min_code_size = 0;
  if (!in.ReadByte(&min_code_size)) return GifResult::kTruncated;
  if (min_code_size > kMaxMinCodeSize) return GifResult::kBadCodeSize;

  bmp->assign(layout.offset + image_size, 0);
  WriteBmpHeader(layout, image.width, image.height, table, bmp->data());
  std::uint8_t* pixels = bmp->data() + layout.offset;

  // What each single index becomes in the BMP: an index beyond the colour
  // table is kept to the pixel's own bits, so it never spills into its
  // neighbour.
  const int clear = 1 << min_code_size;
  std::array<std::uint8_t, 1 << kMaxMinCodeSize> roots;
  for (int i = 0; i < clear; ++i) {
    roots[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(layout.bpp == 8   ? (i & 0xFF)
                                                                   : layout.bpp == 4 ? (i & 0x0F)
                                                                                     : (i != 0 ? 1 : 0));
  }
  // One scratch block: the pixels in stream order (with room for the
  // decoder's eight-byte copies), then the gathered image data.
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  const std::size_t pixel_room = count + LzwDecoder::kCopyOverrun;
  std::unique_ptr<std::uint8_t[]> scratch(
      new std::uint8_t[pixel_room + CodeReader::DataSize(in) + CodeReader::kPadding]);
  std::uint8_t* stream = scratch.get();
  CodeReader codes(in, scratch.get() + pixel_room);
  LzwDecoder lzw(codes, min_code_size, roots.data());
  std::size_t written = 0;
  const GifResult decoded = lzw.Decode(stream, count, &written);
  if (decoded != GifResult::kOk) return decoded;

  // Rows in the order of the stream; the BMP is bottom-up, so the top row is
  // the last one in the file. Pixels the data did not reach stay 0.
  const std::uint32_t width = image.width;
  RowOrder rows(image.height, image.interlaced);
  for (std::size_t done = 0; !rows.done() && done < written; done += width, rows.Advance()) {
    const std::uint8_t* from = stream + done;
    const std::size_t n = std::min<std::size_t>(width, written - done);
    std::uint8_t* row = pixels + (image.height - 1 - rows.row()) * layout.stride;
    switch (layout.bpp) {
      case 8:
        std::memcpy(row, from, n);
        break;
      case 4: {
        std::size_t x = 0;
        for (; x + 1 < n; x += 2) row[x >> 1] = static_cast<std::uint8_t>((from[x] << 4) | from[x + 1]);
        if (x < n) row[x >> 1] = static_cast<std::uint8_t>(from[x] << 4);
        break;
      }
      default: {
        std::size_t x = 0;
        for (; x + 8 <= n; x += 8) {
          row[x >> 3] =
              static_cast<std::uint8_t>((from[x] << 7) | (from[x + 1] << 6) | (from[x + 2] << 5) | (from[x + 3] << 4) |
                                        (from[x + 4] << 3) | (from[x + 5] << 2) | (from[x + 6] << 1) | from[x + 7]);
        }
        for (; x < n; ++x) row[x >> 3] |= static_cast<std::uint8_t>(from[x] << (7 - (x & 7)));
        break;
      }
    }
  }
  // Whatever follows the last row (normally just the end code) is ignored.
  if (!codes.Complete()) return GifResult::kTruncated;
  return GifResult::kOk;
}

// Every image after the first: its data is skipped unread, which leaves the
// output as it is and costs no more than the bytes themselves.
GifResult SkipGifImage(ByteReader& in) {
  std::uint8_t min_code_size = 0;
  if (!in.ReadByte(&min_code_size)) return GifResult::kTruncated;
  if (min_code_size > kMaxMinCodeSize) return GifResult::kBadCodeSize;
  return SkipSubBlocks(in) ? GifResult::kOk : GifResult::kTruncated;
}

// Extensions carry nothing the picture needs (graphic control, application,
// plain text, comment): all their sub-blocks are skipped.
GifResult ReadGifExtension(ByteReader& in) {
  std::uint8_t label = 0;
  if (!in.ReadByte(&label)) return GifResult::kTruncated;
  return SkipSubBlocks(in) ? GifResult::kOk : GifResult::kTruncated;
}

GifResult ReadGif(std::span<const std::uint8_t> gif, const GifLimits& limits, std::vector<std::uint8_t>* bmp) {
  ByteReader in(gif);
  const std::uint8_t* header = nullptr;
  if (!in.ReadSpan(6, &header)) return GifResult::kTruncated;
  if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') return GifResult::kBadSignature;
  const bool v87 = header[3] == '8' && header[4] == '7' && header[5] == 'a';
  const bool v89 = header[3] == '8' && header[4] == '9' && header[5] == 'a';
  if (!v87 && !v89) return GifResult::kBadSignature;

  const std::uint8_t* screen = nullptr;
  if (!in.ReadSpan(7, &screen)) return GifResult::kTruncated;
  ColorTable global;
  if (screen[4] & 0x80) {
    if (!ReadColorMap(in, 2 << (screen[4] & 7), &global)) return GifResult::kTruncated;
  }

  int images = 0;
  // Once the first image is done, a file cut short behind it still yields
  // that picture (reported as kMissingTrailer).
  const auto cut_short = [&] { return images > 0 ? GifResult::kMissingTrailer : GifResult::kTruncated; };
  for (;;) {
    std::uint8_t introducer = 0;
    if (!in.ReadByte(&introducer)) return cut_short();
    if (introducer == ';') break;
    if (introducer == '!') {
      const GifResult r = ReadGifExtension(in);
      if (r == GifResult::kTruncated) return cut_short();
      continue;
    }
    if (introducer != ',') continue;  // stray bytes between blocks are skipped

    const std::uint8_t* desc = nullptr;
    if (!in.ReadSpan(9, &desc)) return cut_short();
    ImageDescriptor image;
    image.width = Le16(desc + 4);
    image.height = Le16(desc + 6);
    image.interlaced = (desc[8] & 0x40) != 0;
    ColorTable table = global;
    if (desc[8] & 0x80) {
      if (!ReadColorMap(in, 1 << ((desc[8] & 7) + 1), &table)) return cut_short();
    }
    GifResult r = GifResult::kOk;
    if (images == 0) {
      r = ReadGifImage(in, image, table, limits, bmp);
    } else {
      r = SkipGifImage(in);
      if (r == GifResult::kTruncated) return cut_short();
    }
    if (r != GifResult::kOk) {
      bmp->clear();
      return r;
    }
    ++images;
  }
  return images > 0 ? GifResult::kOk : GifResult::kNoImage;
}

}  // namespace

std::string_view GifResultName(GifResult result) {
  switch (result) {
    case GifResult::kOk:
      return "ok";
    case GifResult::kCannotOpen:
      return "cannot open the GIF file";
    case GifResult::kTooLargeFile:
      return "GIF file too large";
    case GifResult::kTruncated:
      return "GIF truncated";
    case GifResult::kBadSignature:
      return "not a GIF87a/GIF89a file";
    case GifResult::kBadCodeSize:
      return "LZW minimum code size above 11";
    case GifResult::kZeroWidth:
      return "image width 0";
    case GifResult::kZeroHeight:
      return "image height 0";
    case GifResult::kTooLarge:
      return "image larger than allowed";
    case GifResult::kBadCode:
      return "invalid LZW code";
    case GifResult::kNoImage:
      return "no image in the file";
    case GifResult::kMissingTrailer:
      return "trailer missing after the image";
    case GifResult::kWriteFailed:
      return "cannot write the BMP file";
  }
  return "unknown";
}

GifResult ConvertGifBytesToBmp(std::span<const std::uint8_t> gif, std::vector<std::uint8_t>* bmp,
                               const GifLimits& limits) {
  bmp->clear();
  const GifResult r = ReadGif(gif, limits, bmp);
  if (r != GifResult::kOk && r != GifResult::kMissingTrailer) bmp->clear();
  return r;
}

namespace {

GifResult ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes, std::vector<std::uint8_t>* out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return GifResult::kCannotOpen;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return GifResult::kCannotOpen;
  if (size > max_bytes) return GifResult::kTooLargeFile;
  std::ifstream file(path, std::ios::binary);
  if (!file) return GifResult::kCannotOpen;
  out->resize(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(out->size()));
  if (file.gcount() != static_cast<std::streamsize>(out->size())) return GifResult::kCannotOpen;
  return GifResult::kOk;
}

bool WriteReplacing(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  std::error_code ec;
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    if (!file) {
      file.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

GifResult ConvertGifFileToBmpFile(const std::filesystem::path& gif_path, const std::filesystem::path& bmp_path,
                                  const GifLimits& limits) {
  if (gif_path.empty()) return GifResult::kCannotOpen;
  std::vector<std::uint8_t> gif;
  const GifResult read = ReadWholeFile(gif_path, limits.max_input_bytes, &gif);
  if (read != GifResult::kOk) return read;
  std::vector<std::uint8_t> bmp;
  const GifResult r = ConvertGifBytesToBmp(gif, &bmp, limits);
  if (r != GifResult::kOk && r != GifResult::kMissingTrailer) return r;
  if (bmp_path.empty() || !bmp_path.has_filename()) return GifResult::kWriteFailed;
  if (!WriteReplacing(bmp_path, bmp)) return GifResult::kWriteFailed;
  return r;
}

bool ConvertGifToBmp(const char* gif_path, const char* bmp_path) {
  if (gif_path == nullptr || *gif_path == '\0') return false;
  return ConvertGifFileToBmpFile(gif_path, bmp_path != nullptr ? bmp_path : "") == GifResult::kOk;
}
