#pragma once

// CopyBytes: memcpy for the codec's large blocks (field data, the send
// buffer, the stream cutter's buffer).
//
// The C library copies a block above a threshold (2 to 8 KiB, by processor)
// with the string-move instruction, which on some processors runs 15 to 35
// times slower when the destination lies a few dozen bytes past the source
// modulo 4 KiB. That is exactly where a packet's data lands: large blocks
// start 16 bytes into a page, and the 15 bytes of packet and field head put
// the data 15 bytes further on. Copied in pieces below the threshold, the
// library's vector loop does the work, which is as fast in every layout.

#include <cstddef>
#include <cstring>

// At most the smallest threshold.
inline constexpr std::size_t kCopyPieceBytes = 2048;

inline void CopyBytes(void* destination, const void* source, std::size_t length) {
  constexpr std::size_t kPiece = kCopyPieceBytes;
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  while (length > kPiece) {
    std::memcpy(d, s, kPiece);
    d += kPiece;
    s += kPiece;
    length -= kPiece;
  }
  if (length) std::memcpy(d, s, length);
}
