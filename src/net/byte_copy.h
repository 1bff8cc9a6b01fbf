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
// library's vector loop does the work, and it copies such a block from the
// end, at full speed. Where the layout is ours, the send buffer places the
// data well (net/send_buffer.h); this is for the rest. Any other layout is
// one plain memcpy.
//
// The pieces must reach the library: a copy of a size known at compile time
// is expanded in place by the compiler, as a string move of its own that
// falls into the same trap. The piece size is therefore hidden from it.

#include <cstddef>
#include <cstdint>
#include <cstring>

// At most the smallest threshold.
inline constexpr std::size_t kCopyPieceBytes = 2048;

// How far past its source, modulo 4 KiB, a destination is "just past".
inline constexpr std::size_t kCopyCloseBytes = 64;

// Source and destination are "aligned alike" when they differ by a multiple
// of this (the width of the library's vector loop).
inline constexpr std::size_t kCopyAlignBytes = 32;

inline void CopyBytes(void* destination, const void* source, std::size_t length) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  const std::size_t distance =
      static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(d) - reinterpret_cast<std::uintptr_t>(s)) & 4095;
  const bool close = distance != 0 && distance < kCopyCloseBytes;
  const bool aligned = distance % kCopyAlignBytes == 0;
  if (length <= kCopyPieceBytes || (aligned && !close)) {
    std::memcpy(d, s, length);
    return;
  }
  std::size_t piece = kCopyPieceBytes;
  asm("" : "+r"(piece));  // a size the compiler cannot see: a library call
  while (length > piece) {
    std::memcpy(d, s, piece);
    d += piece;
    s += piece;
    length -= piece;
  }
  std::memcpy(d, s, length);
}
