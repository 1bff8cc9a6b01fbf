#pragma once

// Our own reader of Windows BMP files: 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed or with bit-field masks, bottom-up and top-down, with
// every header size in use. Each size and offset is checked against the
// data before it is used, so any input gives a picture or a refusal.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gdi/decoded_image.h"

namespace gdi {

enum class BmpError {
  None,
  NotBmp,
  Truncated,
  BadHeader,
  Unsupported,  // compression or depth we do not read
  TooLarge,     // more pixels than the caller allows
};

const char* BmpErrorText(BmpError e);

BmpError DecodeBmp(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out);

}  // namespace gdi
