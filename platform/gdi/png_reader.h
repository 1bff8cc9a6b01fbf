#pragma once

// PNG through libpng, with limits for files from the network: the size in
// the header is checked against the caller's pixel budget before anything is
// decoded, ancillary chunks get a small memory cap (most are skipped
// unread), and the image data is inflated only as far as the declared rows
// need, so a small file cannot expand into a large amount of work or memory.

#include <cstdint>
#include <span>

#include "gdi/decoded_image.h"

namespace gdi {

// Most bytes libpng may allocate for one ancillary chunk.
inline constexpr std::size_t kMaxPngChunkBytes = 256 * 1024;

ImageError DecodePng(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& out);

}  // namespace gdi
