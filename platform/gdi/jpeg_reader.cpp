#include "gdi/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <new>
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
  // Gives room for width x height pixels of four bytes once the size is
  // known, or null to refuse the picture.
  std::uint8_t* (*allocate)(void* context, JDIMENSION width, JDIMENSION height) = nullptr;
  void* context = nullptr;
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
  if (static_cast<long long>(cinfo.image_width) * cinfo.image_height > job->maxPixels) {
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
  std::uint8_t* pixels = job->allocate(job->context, cinfo.output_width, cinfo.output_height);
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

std::uint8_t* AllocatePixels(void* context, JDIMENSION width, JDIMENSION height) noexcept {
  auto* buffer = static_cast<std::vector<std::uint8_t>*>(context);
  try {
    buffer->assign(static_cast<std::size_t>(width) * height * 4, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return buffer->data();
}

}  // namespace

ImageError DecodeJpeg(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out) {
  out = DecodedImage{};
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return ImageError::NotThisFormat;
  std::vector<std::uint8_t> bytes;
  JpegJob job;
  job.maxPixels = maxPixels;
  job.allocate = &AllocatePixels;
  job.context = &bytes;
  RunJpegDecode(data.data(), data.size(), &job);
  if (job.error != ImageError::None) return job.error;
  if (job.width == 0 || job.height == 0 || bytes.size() != static_cast<std::size_t>(job.width) * job.height * 4) {
    return ImageError::Damaged;
  }
  out.width = static_cast<int>(job.width);
  out.height = static_cast<int>(job.height);
  out.pixels.resize(bytes.size() / 4);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const std::uint8_t* p = &bytes[i * 4];
    if (job.cmyk) {
      unsigned c = p[0], m = p[1], y = p[2], k = p[3];
      if (!job.inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      // Inverted values: red = (255 - C) (255 - K) / 255, and so on.
      const unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
      out.pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    } else {
      out.pixels[i] =
          0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    }
  }
  return ImageError::None;
}

}  // namespace gdi
