#include "messaging/gif_to_bmp.h"

#include <array>
#include <fstream>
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

// Reads the LZW codes of one image: least significant bit first, running on
// across data sub-blocks, until the zero-length sub-block ends the data.
class CodeReader {
 public:
  enum class Status { kCode, kNoMore, kError };

  explicit CodeReader(ByteReader& in) : in_(in) {}

  Status GetCode(int size, int* code, GifResult* error) {
    while (bits_ < size) {
      if (left_ > 0) {
        acc_ |= static_cast<std::uint32_t>(*block_++) << bits_;
        bits_ += 8;
        --left_;
        continue;
      }
      if (ended_) {
        // The data ended before this code: whether padding bits are left or
        // the cut fell exactly on a code boundary, what was decoded stands.
        return Status::kNoMore;
      }
      if (!NextBlock()) {
        *error = GifResult::kTruncated;
        return Status::kError;
      }
    }
    *code = static_cast<int>(acc_ & ((1u << size) - 1));
    acc_ >>= size;
    bits_ -= size;
    return Status::kCode;
  }

  // Skips whatever is left of the image data, through the zero-length block.
  bool SkipRest() {
    left_ = 0;
    if (ended_) return true;
    ended_ = true;
    return SkipSubBlocks(in_);
  }

 private:
  bool NextBlock() {
    std::uint8_t count = 0;
    if (!in_.ReadByte(&count)) return false;
    if (count == 0) {
      ended_ = true;
      return true;
    }
    if (!in_.ReadSpan(count, &block_)) return false;
    left_ = count;
    return true;
  }

  ByteReader& in_;
  const std::uint8_t* block_ = nullptr;
  std::size_t left_ = 0;
  bool ended_ = false;
  std::uint32_t acc_ = 0;
  int bits_ = 0;
};

// GIF LZW decoder handing out one colour index at a time. Every table entry
// it reads was defined by this stream, and every entry's prefix is an older
// entry, so a prefix chain can neither loop nor outgrow the stack.
class LzwDecoder {
 public:
  enum class Status { kIndex, kEnd, kError };

  LzwDecoder(CodeReader& codes, int min_code_size)
      : codes_(codes), clear_(1 << min_code_size), end_(clear_ + 1), min_code_size_(min_code_size) {
    Reset();
  }

  Status Next(int* index, GifResult* error) {
    if (sp_ > 0) {
      *index = stack_[--sp_];
      return Status::kIndex;
    }
    int code = 0;
    for (;;) {
      const Status got = ReadCode(&code, error);
      if (got != Status::kIndex) return got;
      if (code == clear_) {
        Reset();
        continue;
      }
      if (code == end_) {
        saw_end_ = true;
        return Status::kEnd;
      }
      break;
    }
    if (old_ < 0) {
      // The first code after a clear must be a single index: nothing else is
      // in the table yet.
      if (code >= clear_) {
        *error = GifResult::kBadCode;
        return Status::kError;
      }
      old_ = first_ = code;
      // Widths follow the number of codes read: with a minimum code size of
      // 1 the table is already full after the first one.
      if (next_free_ >= (1 << code_size_) && code_size_ < kMaxLzwBits) ++code_size_;
      *index = code;
      return Status::kIndex;
    }

    const int in_code = code;
    const bool unknown = code >= next_free_;
    if (unknown) {
      // The string not yet in the table: the previous string plus its own
      // first index. A code beyond the next free entry is taken the same way.
      stack_[sp_++] = static_cast<std::uint16_t>(first_);
      code = old_;
    }
    int steps = 0;
    while (code >= clear_) {
      if (code >= next_free_ || ++steps > kLzwTableSize) {
        *error = GifResult::kBadCode;
        return Status::kError;
      }
      stack_[sp_++] = suffix_[code];
      code = prefix_[code];
    }
    first_ = code;
    stack_[sp_++] = static_cast<std::uint16_t>(code);

    int added = -1;
    if (next_free_ < kLzwTableSize) {
      added = next_free_;
      prefix_[next_free_] = static_cast<std::uint16_t>(old_);
      suffix_[next_free_] = static_cast<std::uint16_t>(first_);
      ++next_free_;
      if (next_free_ >= (1 << code_size_) && code_size_ < kMaxLzwBits) ++code_size_;
    }
    // The entry just made spells exactly the string of an unknown code.
    old_ = (unknown && added >= 0) ? added : in_code;
    *index = stack_[--sp_];
    return Status::kIndex;
  }

  bool saw_end() const { return saw_end_; }

 private:
  Status ReadCode(int* code, GifResult* error) {
    switch (codes_.GetCode(code_size_, code, error)) {
      case CodeReader::Status::kCode:
        return Status::kIndex;
      case CodeReader::Status::kNoMore:
        return Status::kEnd;
      case CodeReader::Status::kError:
        break;
    }
    return Status::kError;
  }

  void Reset() {
    code_size_ = min_code_size_ + 1;
    next_free_ = clear_ + 2;
    old_ = -1;
    sp_ = 0;
  }

  CodeReader& codes_;
  const int clear_;
  const int end_;
  const int min_code_size_;
  int code_size_ = 0;
  int next_free_ = 0;
  int old_ = -1;
  int first_ = 0;
  bool saw_end_ = false;
  std::array<std::uint16_t, kLzwTableSize> prefix_{};
  std::array<std::uint16_t, kLzwTableSize> suffix_ = [] {
    std::array<std::uint16_t, kLzwTableSize> s{};
    for (int i = 0; i < kLzwTableSize; ++i) s[i] = static_cast<std::uint16_t>(i);
    return s;
  }();
  // One string is at most a table's length, plus the KwKwK index.
  std::array<std::uint16_t, kLzwTableSize + 2> stack_{};
  int sp_ = 0;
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

  std::vector<std::uint8_t> out(layout.offset + image_size, 0);
  WriteBmpHeader(layout, image.width, image.height, table, out.data());
  std::uint8_t* pixels = out.data() + layout.offset;

  CodeReader codes(in);
  LzwDecoder lzw(codes, min_code_size);
  RowOrder rows(image.height, image.interlaced);
  std::uint32_t x = 0;
  GifResult error = GifResult::kOk;
  while (!rows.done()) {
    int index = 0;
    const LzwDecoder::Status status = lzw.Next(&index, &error);
    if (status == LzwDecoder::Status::kError) return error;
    if (status == LzwDecoder::Status::kEnd) break;  // data ended early: the rest stays 0
    // Bottom-up: the top row is the last one in the file.
    std::uint8_t* row = pixels + (image.height - 1 - rows.row()) * layout.stride;
    // An index beyond the colour table is kept to the pixel's own bits, so it
    // can never spill into its neighbour.
    switch (layout.bpp) {
      case 8:
        row[x] = static_cast<std::uint8_t>(index);
        break;
      case 4:
        row[x >> 1] |= static_cast<std::uint8_t>((index & 0x0F) << ((x & 1) ? 0 : 4));
        break;
      default:
        if (index != 0) row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
        break;
    }
    if (++x == image.width) {
      x = 0;
      rows.Advance();
    }
  }
  // Whatever follows the last row (normally just the end code) is ignored.
  if (!codes.SkipRest()) return GifResult::kTruncated;
  *bmp = std::move(out);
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
