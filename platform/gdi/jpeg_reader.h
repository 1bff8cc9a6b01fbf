#pragma once

// JPEG through libjpeg-turbo, with limits for files from the network: the
// size in the header is checked against the caller's pixel budget before
// anything is decoded, the library's working memory is capped, and a
// progress monitor stops a file with more scans than any real picture has
// (each scan is a pass over the whole picture, so scans, not bytes, set the
// work).

#include <cstdint>
#include <span>

#include "gdi/decoded_image.h"

namespace gdi {

// Most scans a JPEG may have: a progressive picture from an ordinary encoder
// has about ten.
inline constexpr int kMaxJpegScans = 64;
// Most working memory libjpeg-turbo may take for one picture.
inline constexpr long kMaxJpegMemory = 64L * 1024 * 1024;

ImageError DecodeJpeg(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out);

}  // namespace gdi
