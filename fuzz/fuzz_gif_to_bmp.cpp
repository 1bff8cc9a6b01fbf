// Feeds arbitrary bytes to the GIF-to-BMP converter. Any result is fine; a
// crash, a leak, undefined behaviour, a BMP that breaks its own layout or
// one that the client's own BMP reader (the one that draws emoticons) does
// not take back at the same size is not. Small limits keep each run fast
// and let the fuzzer reach the bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "emoticons/gif_to_bmp.h"
#include "gdi/bmp_reader.h"

namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The converter's own promises about a BMP it returns.
void CheckBmp(const std::vector<std::uint8_t>& bmp, const GifLimits& limits) {
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') std::abort();
  const std::uint32_t width = Le32(bmp, 18);
  const std::uint32_t height = Le32(bmp, 22);
  const std::uint32_t offset = Le32(bmp, 10);
  const std::uint32_t image = Le32(bmp, 34);
  if (width == 0 || width > limits.max_width || height > limits.max_height) std::abort();
  if (image > limits.max_pixel_bytes) std::abort();
  if (Le32(bmp, 2) != bmp.size() || offset + static_cast<std::size_t>(image) != bmp.size()) std::abort();
  gdi::DecodedImage decoded;
  if (gdi::DecodeBmp(bmp, static_cast<long long>(limits.max_width) * limits.max_height, decoded) !=
      gdi::BmpError::None) {
    std::abort();
  }
  if (decoded.width != static_cast<int>(width) || decoded.height != static_cast<int>(height)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GifLimits limits;
  limits.max_width = 300;
  limits.max_height = 300;
  limits.max_pixel_bytes = 64 * 1024;
  std::vector<std::uint8_t> bmp;
  const GifResult r = ConvertGifBytesToBmp({data, size}, &bmp, limits);
  if (r == GifResult::kOk || r == GifResult::kMissingTrailer) {
    CheckBmp(bmp, limits);
  } else if (!bmp.empty()) {
    std::abort();
  }
  return 0;
}
