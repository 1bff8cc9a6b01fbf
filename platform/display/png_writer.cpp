/*
 * Turns a surface into PNG bytes in memory and optionally saves them. EncodePng repacks the pixels
 * as tight RGB, and RunPngEncode feeds them to libpng row by row, with Append collecting the
 * output. Errors travel as a longjmp inside the encoder and as an empty vector outside it, which
 * WritePng checks before touching the disk.
 */
#include "display/png_writer.h"

#include <fstream>
#include <system_error>

#include <png.h>

#include <csetjmp>

namespace display {
namespace {

struct PngOutput {
  std::vector<std::uint8_t>* bytes = nullptr;
  bool failed = false;
};

// libpng requires that an error handler does not return; the jump lands in RunPngEncode.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// A C++ exception must not pass through libpng's C frames, so it becomes a flag. png_error is
// called after the catch block has ended, because jumping out of the handler would skip its
// cleanup.
void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  try {
    out->bytes->insert(out->bytes->end(), data, data + size);
  } catch (...) {
    out->failed = true;
  }
  if (out->failed) png_error(png, "out of memory");
}
// Nothing to flush, but needed: given a null flush function, libpng falls back to one that treats
// the io pointer as a FILE.
void Flush(png_structp) {}

// libpng reports errors by longjmp back into this function: it holds no
// object with a destructor.
bool RunPngEncode(const std::uint8_t* rgb, int width, int height, PngOutput* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Set only once both structures exist, so this branch can free them together. Neither pointer
  // changes afterwards, so their values are still defined after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const gdi::Surface& surface) {
  const int w = surface.width(), h = surface.height();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = surface.row(y);
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      // Red sits in bits 16 to 23 and the top byte is dropped: 0x00FF8040 becomes FF 80 40.
      p[0] = static_cast<std::uint8_t>(row[x] >> 16);
      p[1] = static_cast<std::uint8_t>(row[x] >> 8);
      p[2] = static_cast<std::uint8_t>(row[x]);
    }
  }
  std::vector<std::uint8_t> bytes;
  PngOutput out{&bytes};
  // An encoder failure can leave part of a PNG behind; clearing it makes empty the one sign of
  // failure.
  if (w <= 0 || h <= 0 || !RunPngEncode(rgb.data(), w, h, &out)) bytes.clear();
  return bytes;
}

bool WritePng(const std::filesystem::path& file, const gdi::Surface& surface) {
  const std::vector<std::uint8_t> png = EncodePng(surface);
  if (png.empty()) return false;
  std::error_code ec;
  // The error code is not examined: if the folder is still absent, opening the file fails and
  // reports it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

}  // namespace display
