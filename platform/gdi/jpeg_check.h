#pragma once

// A check of JPEG files before they reach the decoder: the decoder we use
// trusts the Huffman table headers and overruns its tables on forged ones.
// Every Huffman table must hold at most 256 codes that fit their lengths,
// and every scan must use only tables defined before it (both of them for
// every component of a sequential frame).

#include <cstdint>
#include <span>

namespace gdi {

// False when the data is a JPEG file with a Huffman table the decoder must
// not see. Data that is not JPEG passes.
bool JpegTablesAreSafe(std::span<const std::uint8_t> data);

}  // namespace gdi
