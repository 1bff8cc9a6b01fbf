// The send buffer: the same bytes as the codec writes, placed so that a
// large field's data lands at its source's offset in the page.

#include "net/send_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "net/packet.h"

namespace {

CPacket WithField(std::size_t length) {
  CPacket p(7, nullptr);
  p.SetId(5);
  CPacketField f;
  f.InitInt(1, 1);
  p.AddField(f);
  const std::vector<BYTE> data(length, 0x5A);
  f.InitBytes(2, data.data(), static_cast<DWORD>(data.size()));
  p.AddField(f);
  return p;
}

std::vector<BYTE> Wire(const CPacket& p) {
  std::vector<BYTE> out(p.GetTotalSize());
  p.Serialize(out.data(), out.size());
  return out;
}

TEST(SendBuffer, WritesTheCodecsBytesWithALargeFieldAtItsSourcesPageOffset) {
  SendBuffer buffer(153600);
  for (std::size_t length : {std::size_t{10}, std::size_t{5000}, std::size_t{150000}}) {
    SCOPED_TRACE(length);
    const CPacket p = WithField(length);
    ASSERT_EQ(p.GetTotalSize(), buffer.Serialize(p));
    EXPECT_EQ(Wire(p), std::vector<BYTE>(buffer.Data(), buffer.Data() + buffer.Size()));
    if (length >= SendBuffer::kPage) {
      // The data follows the header, field 1 (6 + 4) and field 2's head.
      const BYTE* placed = buffer.Data() + kPacketHeaderSize + 10 + kPacketFieldHeadSize;
      const auto source = reinterpret_cast<std::uintptr_t>(p.FindField(2)->GetData());
      EXPECT_EQ(source % SendBuffer::kPage, reinterpret_cast<std::uintptr_t>(placed) % SendBuffer::kPage);
    }
  }
  buffer.Wipe();
  EXPECT_EQ(0u, buffer.Size());
  // A packet larger than the capacity is not written.
  SendBuffer small(100);
  EXPECT_EQ(0u, small.Serialize(WithField(200)));
  EXPECT_EQ(0u, small.Size());
}

}  // namespace
