/*
 * Serializes one packet at a time into a reusable buffer, shifting its start so that the largest
 * field is copied between equal page offsets. Serialize sets the start and size that Data, Size
 * and Wipe rely on, so each call replaces the packet before it.
 */
#include "net/send_buffer.h"

#include <cstdint>

#include "crypt/data_protection.h"
#include "net/packet.h"

SendBuffer::SendBuffer(std::size_t capacity) : m_capacity(capacity), m_buffer(new BYTE[kPage + capacity]()) {}

std::size_t SendBuffer::Serialize(const CPacket& packet) {
  // Where the largest field's data sits in the wire form, and its source.
  std::size_t at = kPacketHeaderSize;
  std::size_t largestAt = 0;
  const BYTE* largest = nullptr;
  std::size_t largestLength = 0;
  for (const auto& [number, field] : packet.GetFields()) {
    if (field.GetData() && field.GetLength() > largestLength) {
      largest = field.GetData();
      largestLength = field.GetLength();
      largestAt = at + kPacketFieldHeadSize;
    }
    at += field.GetWireSize();
  }
  m_start = 0;
  // Smaller fields gain too little from the shift, so such packets start at offset 0.
  if (largest && largestLength >= kPage) {
    const auto base = reinterpret_cast<std::uintptr_t>(m_buffer.get());
    const auto source = reinterpret_cast<std::uintptr_t>(largest);
    // With base and source both 16 bytes into a page and largestAt 15, this gives (16 - 16 - 15) &
    // 4095 = 4081; the data then lands at 4081 + 15 = 4096 past base, again 16 bytes into a page.
    // The mask keeps the start below kPage, so the full capacity still fits behind it.
    m_start = static_cast<std::size_t>((source - base - largestAt) & (kPage - 1));
  }
  // `at` is now the packet's total size.
  m_size = packet.Serialize(m_buffer.get() + m_start, m_capacity) ? at : 0;
  return m_size;
}

void SendBuffer::Wipe(bool all) {
  if (all) {
    SecureZeroBytes(m_buffer.get(), kPage + m_capacity);
  } else if (m_size) {
    SecureZeroBytes(m_buffer.get() + m_start, m_size);
  }
  m_size = 0;
}
