#include "gdi/png_reader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace gdi {
namespace {

// Image data is fed to libpng's progressive reader in pieces of this size,
// and no further once every row has arrived.
constexpr std::size_t kFeedBytes = 16 * 1024;

// Chunks we never use; libpng skips them without allocating for them.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = 17;

// Plain data shared between the decoding function and libpng's callbacks;
// nothing here has a destructor, because libpng leaves by longjmp.
struct PngJob {
  long long maxPixels = 0;
  // Where the RGBA pixels go, sized once the picture's size is known.
  std::vector<std::uint8_t>* buffer = nullptr;
  std::uint8_t* rgba = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int lastPass = 0;
  bool rowsDone = false;
  bool ended = false;
  ImageError error = ImageError::None;
};

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void OnInfo(png_structp png, png_infop info) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || !FitsPixelBudget(width, height, job->maxPixels)) {
    job->error = ImageError::TooLarge;
    png_error(png, "too large");
  }
  // Every form becomes 8-bit RGBA.
  png_set_scale_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  job->lastPass = png_set_interlace_handling(png) - 1;
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected row size");
  job->width = width;
  job->height = height;
  // Rows that never arrive stay transparent, which shows as white.
  job->rgba = FourBytePixels(*job->buffer, width, height);
  if (!job->rgba) png_error(png, "out of memory");
}

void OnRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  if (rowNumber >= job->height) return;
  // Rows an interlaced pass does not change come without data.
  if (row != nullptr) {
    png_progressive_combine_row(png, job->rgba + static_cast<std::size_t>(rowNumber) * job->width * 4, row);
  }
  if (pass == job->lastPass && rowNumber + 1 == job->height) job->rowsDone = true;
}

void OnEnd(png_structp png, png_infop) { static_cast<PngJob*>(png_get_progressive_ptr(png))->ended = true; }

// libpng reports errors by longjmp back into this function: it holds no
// object with a destructor, and the callbacks above hold none either.
void RunPngDecode(const std::uint8_t* data, std::size_t size, PngJob* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) {
    job->error = ImageError::Damaged;
    return;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    job->error = ImageError::Damaged;
    return;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (job->error == ImageError::None) job->error = ImageError::Damaged;
    return;
  }
  const png_uint_32 side = static_cast<png_uint_32>(std::min<long long>(job->maxPixels, PNG_UINT_31_MAX));
  png_set_user_limits(png, side, side);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_chunk_cache_max(png, 32);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  png_set_progressive_read_fn(png, job, OnInfo, OnRow, OnEnd);
  auto feed = [&](std::size_t at, std::size_t n) {
    if (n) png_process_data(png, info, const_cast<png_bytep>(data + at), n);
  };
  // The signature, then chunk by chunk as the file lays them out. A chunk
  // other than image data is given whole, so libpng reads it (or skips it)
  // where it lies: cut into pieces, it copied the unfinished chunk again with
  // every piece, and a large chunk cost time in the square of its size.
  // Image data goes in pieces, so that nothing after the last row is inflated.
  feed(0, std::min<std::size_t>(8, size));
  std::size_t at = 8;
  while (at < size && !job->rowsDone && !job->ended) {
    const std::size_t left = size - at;
    if (left < 8) {
      feed(at, left);
      break;
    }
    const std::uint64_t length = (std::uint64_t{data[at]} << 24) | (std::uint64_t{data[at + 1]} << 16) |
                                 (std::uint64_t{data[at + 2]} << 8) | data[at + 3];
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length + 12, left));
    if (std::memcmp(data + at + 4, "IDAT", 4) != 0) {
      feed(at, chunk);
    } else {
      feed(at, 8);
      for (std::size_t piece = 8; piece < chunk && !job->rowsDone && !job->ended; piece += kFeedBytes)
        feed(at + piece, std::min(kFeedBytes, chunk - piece));
    }
    at += chunk;
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

ImageError DecodePng(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out) {
  out = DecodedImage{};
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return ImageError::NotThisFormat;
  std::vector<std::uint8_t> rgba;
  PngJob job;
  job.maxPixels = maxPixels;
  job.buffer = &rgba;
  RunPngDecode(data.data(), data.size(), &job);
  if (job.error != ImageError::None) return job.error;
  // A file cut short before its last row is refused, like a damaged one.
  if (!job.rgba || !(job.rowsDone || job.ended)) return ImageError::Damaged;
  FillPicture(rgba, static_cast<int>(job.width), static_cast<int>(job.height), out,
              [](const std::uint8_t* p) { return OverWhite(p[0], p[1], p[2], p[3]); });
  return ImageError::None;
}

}  // namespace gdi
