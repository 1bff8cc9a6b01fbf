#pragma once

// A check of PNG files before they reach the decoder: the decoder we use
// grows its buffer to whatever length a chunk header claims before it
// reads the chunk, so a forged length makes it ask for gigabytes. Every
// chunk must fit, with its checksum, in the bytes that are left.

#include <cstdint>
#include <span>

namespace gdi {

// False when the data is a PNG file with a chunk longer than the bytes
// after its header (or a length the format does not allow). Data that is
// not PNG passes.
bool PngChunksAreSafe(std::span<const std::uint8_t> data);

}  // namespace gdi
