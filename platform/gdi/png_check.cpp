/*
 * Walks the chunk headers of a PNG from the signature on and refuses the data at the first length
 * that cannot fit. The walk stops after IEND or when fewer than 8 bytes remain, and checksum
 * values are not compared.
 */
#include "gdi/png_check.h"

namespace gdi {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

bool PngChunksAreSafe(std::span<const std::uint8_t> d) {
  if (d.size() < sizeof kSignature) return true;
  for (std::size_t i = 0; i < sizeof kSignature; ++i) {
    if (d[i] != kSignature[i]) return true;
  }
  std::size_t p = sizeof kSignature;
  // Each chunk: length (4), type (4), data (length), checksum (4).
  while (d.size() - p >= 8) {
    const std::uint32_t length = BigEndian32(&d[p]);
    if (length > kMaxChunkLength) return false;
    const std::size_t left = d.size() - p - 8;
    // The 4 is the checksum. Passing this test keeps p within d.size(), so the unsigned
    // subtraction in the loop condition cannot wrap.
    if (static_cast<std::uint64_t>(length) + 4 > left) return false;
    const bool end = d[p + 4] == 'I' && d[p + 5] == 'E' && d[p + 6] == 'N' && d[p + 7] == 'D';
    p += 8 + static_cast<std::size_t>(length) + 4;
    if (end) break;
  }
  return true;
}

}  // namespace gdi
