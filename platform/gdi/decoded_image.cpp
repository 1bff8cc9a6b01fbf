/*
 * Allocates the zeroed decode buffer, catching bad_alloc here so that callers test a pointer
 * instead.
 */
#include "gdi/decoded_image.h"

#include <new>

namespace gdi {

std::uint8_t* FourBytePixels(std::vector<std::uint8_t>& buffer, std::size_t width, std::size_t height) noexcept {
  try {
    buffer.assign(width * height * 4, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return buffer.data();
}

}  // namespace gdi
