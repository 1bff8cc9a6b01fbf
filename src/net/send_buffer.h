#pragma once

// SendBuffer: where a request is serialized before it goes out, laid out
// apart from the packet's data.
//
// Copying a large block runs many times slower (15-35 times with the C
// library's string-move copy, about 3 times with its vector loop) when the
// destination lies a few dozen bytes past the source modulo 4 KiB: loads
// then wait on stores to other addresses with the same low bits. A packet's
// large field data starts 16 bytes into a page, and so did the buffer; the
// 15 bytes of packet and field head put the data exactly there. The buffer
// therefore keeps 4 KiB of room in front and starts each packet where its
// largest field's data lands at the same offset in its page as its source.

#include <cstddef>
#include <memory>

#include "core/win_types.h"

class CPacket;

class SendBuffer {
 public:
  static constexpr std::size_t kPage = 4096;

  // Room for `capacity` bytes of serialized packet.
  explicit SendBuffer(std::size_t capacity);

  // Serializes the packet into the buffer; its bytes are Data()/Size(). 0
  // (nothing written) when it does not fit the capacity.
  std::size_t Serialize(const CPacket& packet);
  const BYTE* Data() const { return m_buffer.get() + m_start; }
  std::size_t Size() const { return m_size; }
  // Zeroes the serialized bytes (a request may carry a password) and the
  // whole buffer when `all`.
  void Wipe(bool all = false);
  std::size_t Capacity() const { return m_capacity; }

 private:
  std::size_t m_capacity;
  std::unique_ptr<BYTE[]> m_buffer;  // kPage + capacity
  std::size_t m_start = 0;
  std::size_t m_size = 0;
};
