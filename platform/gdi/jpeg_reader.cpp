#include "gdi/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include <csetjmp>

namespace gdi {
namespace {

// Plain data shared between the decoding function and libjpeg's callbacks;
// nothing here has a destructor, because errors leave by longjmp.
struct JpegJob {
  jpeg_error_mgr err{};  // first, so the library's error pointer is the job's
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  long long maxPixels = 0;
  // Where the pixels go, four bytes each, sized once the picture's size is
  // known.
  std::vector<std::uint8_t>* buffer = nullptr;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  bool cmyk = false;
  bool inverted = false;  // Adobe's CMYK stores 255 - value
  ImageError error = ImageError::None;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegJob*>(cinfo->err)->jump, 1); }
// Warnings (corrupt data, a cut file: the rest shows grey) are not printed.
void OnMessage(j_common_ptr, int) {}

void OnProgress(j_common_ptr cinfo) {
  auto* job = reinterpret_cast<JpegJob*>(cinfo->err);
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    job->error = ImageError::TooManyScans;
    std::longjmp(job->jump, 1);
  }
}

// libjpeg reports errors by longjmp back into this function: it holds no
// object with a destructor, and the callbacks above hold none either.
void RunJpegDecode(const std::uint8_t* data, std::size_t size, JpegJob* job) {
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = OnError;
  job->err.emit_message = OnMessage;
  if (setjmp(job->jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (job->error == ImageError::None) job->error = ImageError::Damaged;
    return;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxJpegMemory;
  job->progress.progress_monitor = OnProgress;
  cinfo.progress = &job->progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!FitsPixelBudget(cinfo.image_width, cinfo.image_height, job->maxPixels)) {
    job->error = ImageError::TooLarge;
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    cinfo.out_color_space = JCS_CMYK;
    job->cmyk = true;
    job->inverted = cinfo.saw_Adobe_marker;
  } else {
    cinfo.out_color_space = JCS_EXT_BGRA;  // 0xAARRGGBB in memory order
  }
  jpeg_start_decompress(&cinfo);
  job->width = cinfo.output_width;
  job->height = cinfo.output_height;
  std::uint8_t* pixels = FourBytePixels(*job->buffer, cinfo.output_width, cinfo.output_height);
  if (!pixels || cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    job->error = ImageError::Damaged;
    return;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // The rest of the file (markers after the last scan) is not read.
  jpeg_destroy_decompress(&cinfo);
}

// A pixel libjpeg-turbo wrote as blue, green, red, alpha.
std::uint32_t FromBgra(const std::uint8_t* p) {
  return 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

// A CMYK pixel; `inverted` for Adobe's files, which store 255 - value.
std::uint32_t FromCmyk(const std::uint8_t* p, bool inverted) {
  unsigned c = p[0], m = p[1], y = p[2], k = p[3];
  if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
  // Inverted values: red = (255 - C) (255 - K) / 255, and so on.
  const unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

ImageError DecodeJpeg(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out) {
  out = DecodedImage{};
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return ImageError::NotThisFormat;
  std::vector<std::uint8_t> bytes;
  JpegJob job;
  job.maxPixels = maxPixels;
  job.buffer = &bytes;
  RunJpegDecode(data.data(), data.size(), &job);
  if (job.error != ImageError::None) return job.error;
  if (job.width == 0 || job.height == 0 || bytes.size() != static_cast<std::size_t>(job.width) * job.height * 4) {
    return ImageError::Damaged;
  }
  const int width = static_cast<int>(job.width), height = static_cast<int>(job.height);
  if (job.cmyk) {
    FillPicture(bytes, width, height, out, [&job](const std::uint8_t* p) { return FromCmyk(p, job.inverted); });
  } else {
    FillPicture(bytes, width, height, out, FromBgra);
  }
  return ImageError::None;
}

}  // namespace gdi
