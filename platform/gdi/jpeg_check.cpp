#include "gdi/jpeg_check.h"

namespace gdi {
namespace {

struct Defined {
  bool dc[4] = {};
  bool ac[4] = {};
};

bool HuffmanSegmentIsSafe(std::span<const std::uint8_t> d, std::size_t p, std::size_t end, Defined& defined) {
  while (p < end) {
    const std::uint8_t classAndId = d[p++];
    if ((classAndId >> 4) > 1 || (classAndId & 15) > 3) return false;
    ((classAndId >> 4) ? defined.ac : defined.dc)[classAndId & 15] = true;
    if (p + 16 > end) return false;
    unsigned total = 0;
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= 16; ++length) {
      const unsigned count = d[p + length - 1];
      total += count;
      code += count;
      // Codes of this length must fit in its bits (the table is a prefix
      // code), and no table holds more than 256 symbols.
      if (code > (1u << length)) return false;
      code <<= 1;
    }
    if (total > 256) return false;
    p += 16 + total;
    if (p > end) return false;
  }
  return true;
}

// A scan may only use tables defined before it: the decoder would read an
// undefined table's uninitialised memory. A sequential (baseline) frame
// decodes every block whole whatever the scan header says, so each of its
// components needs both its DC and its AC table; a progressive scan needs
// the DC table for a DC scan and the AC table for an AC scan.
bool ScanUsesDefinedTables(std::span<const std::uint8_t> d, std::size_t p, std::size_t end, const Defined& defined,
                           bool progressive) {
  if (p >= end) return false;
  const unsigned components = d[p++];
  if (components < 1 || components > 4 || p + components * 2 + 3 > end) return false;
  const std::uint8_t spectralStart = d[p + components * 2];
  const std::uint8_t spectralEnd = d[p + components * 2 + 1];
  for (unsigned c = 0; c < components; ++c) {
    const std::uint8_t tables = d[p + c * 2 + 1];
    const unsigned dc = tables >> 4, ac = tables & 15;
    if (dc > 3 || ac > 3) return false;
    if (!progressive) {
      if (!defined.dc[dc] || !defined.ac[ac]) return false;
      continue;
    }
    if (spectralStart == 0 && !defined.dc[dc]) return false;
    if (spectralEnd != 0 && !defined.ac[ac]) return false;
  }
  return true;
}

}  // namespace

bool JpegTablesAreSafe(std::span<const std::uint8_t> d) {
  const std::size_t n = d.size();
  // The decoder takes any run of 0xFF bytes before the start marker.
  std::size_t i = 0;
  while (i < n && d[i] == 0xFF) ++i;
  if (i == 0 || i >= n || d[i] != 0xD8) return true;
  ++i;
  Defined defined;
  bool progressive = false;
  while (i + 1 < n) {
    if (d[i] != 0xFF) {  // entropy-coded data between markers
      ++i;
      continue;
    }
    const std::uint8_t m = d[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (m == 0x00 || m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) {  // no length
      i += 2;
      continue;
    }
    if (m == 0xD9) break;  // end of image
    if (i + 4 > n) break;
    const std::size_t length = (static_cast<std::size_t>(d[i + 2]) << 8) | d[i + 3];
    if (length < 2) return false;
    std::size_t end = i + 2 + length;
    if (end > n) end = n;
    if (m == 0xC2) progressive = true;
    if (m == 0xC0 || m == 0xC1) progressive = false;
    if (m == 0xC4 && !HuffmanSegmentIsSafe(d, i + 4, end, defined)) return false;
    if (m == 0xDA && !ScanUsesDefinedTables(d, i + 4, end, defined, progressive)) return false;
    i = end;
  }
  return true;
}

}  // namespace gdi
