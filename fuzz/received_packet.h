#pragma once

// The fuzz input read as one packet from the gateway, as the transport
// reads a frame. The bytes are first copied into a block of their exact
// size, so AddressSanitizer sees any read past the end; the packet's fields
// keep copies of their own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/packet.h"

// True when the bytes are one whole packet, now in `packet`.
inline bool ParseReceivedPacket(const std::uint8_t* data, std::size_t size, CPacket* packet) {
  const std::vector<BYTE> bytes(data, data + size);
  const BYTE* first = bytes.empty() ? nullptr : bytes.data();
  std::size_t used = 0;
  return packet->ParseEx(first, first ? first + size : nullptr, &used) == ParseResult::kComplete;
}
