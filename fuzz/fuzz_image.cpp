// Pictures from the network and from files: the BMP reader and the loader
// of GIF, JPEG and PNG files, under the default size limits.

#include <cstddef>
#include <cstdint>
#include <span>

#include "gdi/bmp_reader.h"
#include "gdi/gdi.h"
#include "gdi/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  gdi::DecodedImage image;
  if (gdi::DecodeBmp(bytes, 1 << 20, image) == gdi::BmpError::None) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) __builtin_trap();
  }
  if (HBITMAP b = gdi::LoadImageFromMemory(bytes)) DeleteObject(b);
  return 0;
}
