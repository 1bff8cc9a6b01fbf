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
// library's vector loop does the work, which suffers far less there (about
// 3 times a well-placed copy instead of 20). Where the layout is ours, the
// send buffer places the data well (net/send_buffer.h); this is for the
// rest. Any other layout is one plain memcpy.

#include <cstddef>
#include <cstdint>
#include <cstring>

// At most the smallest threshold.
inline constexpr std::size_t kCopyPieceBytes = 2048;

// How far past its source, modulo 4 KiB, a destination is "just past".
inline constexpr std::size_t kCopyCloseBytes = 64;

inline void CopyBytes(void* destination, const void* source, std::size_t length) {
  constexpr std::size_t kPiece = kCopyPieceBytes;
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  const std::size_t distance =
      static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(d) - reinterpret_cast<std::uintptr_t>(s)) & 4095;
  if (length <= kPiece || distance == 0 || distance >= kCopyCloseBytes) {
    std::memcpy(d, s, length);
    return;
  }
  while (length > kPiece) {
    std::memcpy(d, s, kPiece);
    d += kPiece;
    s += kPiece;
    length -= kPiece;
  }
  if (length) std::memcpy(d, s, length);
}
