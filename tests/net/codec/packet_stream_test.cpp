#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "net/packet.h"
#include "net/packet_stream.h"

namespace {

std::vector<BYTE> Wire(short type, short id, std::size_t dataBytes) {
  CPacket p(type, nullptr);
  p.SetId(id);
  if (dataBytes) {
    std::vector<BYTE> data(dataBytes);
    for (std::size_t i = 0; i < dataBytes; ++i) data[i] = static_cast<BYTE>(i * 7);
    CPacketField f;
    f.InitBytes(1, data.data(), static_cast<DWORD>(data.size()));
    p.AddField(f);
  }
  std::vector<BYTE> out(p.GetTotalSize());
  p.Serialize(out.data(), out.size());
  return out;
}

// A packet's wire form written by hand, so that it can repeat a field number
// or declare a payload length of its own.
using RawField = std::pair<short, std::vector<BYTE>>;
std::vector<BYTE> RawPacket(short id, const std::vector<RawField>& fields, std::int64_t payload = -1) {
  auto put = [](std::vector<BYTE>& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
  };
  std::size_t sum = 0;
  for (const auto& f : fields) sum += 6 + f.second.size();
  std::vector<BYTE> out{0x02};
  put(out, 300, 2);
  put(out, static_cast<std::uint16_t>(id), 2);
  put(out, payload < 0 ? sum : static_cast<std::uint64_t>(payload), 4);
  for (const auto& [number, data] : fields) {
    put(out, static_cast<std::uint16_t>(number), 2);
    put(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

std::vector<BYTE> Bytes(std::size_t n, int seed) {
  std::vector<BYTE> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(i * 13 + seed);
  return out;
}

// Type, id and every field's number and bytes, in order.
std::vector<BYTE> Describe(const CPacket& p) {
  std::vector<BYTE> out(p.GetTotalSize());
  p.Serialize(out.data(), out.size());
  return out;
}

struct Cut {
  std::vector<short> ids;
  int malformed = 0;
  int tooLarge = 0;
};

Cut Feed(CPacketStream& s, const std::vector<BYTE>& bytes, std::size_t chunk) {
  Cut cut;
  for (std::size_t i = 0; i < bytes.size(); i += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - i);
    s.Append(bytes.data() + i, n);
    for (;;) {
      CPacket p;
      auto r = s.Next(p);
      if (r == CPacketStream::Result::kPacket)
        cut.ids.push_back(p.GetId());
      else if (r == CPacketStream::Result::kMalformed)
        ++cut.malformed;
      else if (r == CPacketStream::Result::kTooLarge)
        ++cut.tooLarge;
      if (r != CPacketStream::Result::kPacket) break;
    }
  }
  return cut;
}

TEST(PacketStream, AnyChunkingGivesTheSamePackets) {
  std::vector<BYTE> stream;
  for (short id = 1; id <= 4; ++id) {
    auto w = Wire(500, id, id == 3 ? 150000 : id * 10);
    stream.insert(stream.end(), w.begin(), w.end());
  }
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}, std::size_t{40960}, stream.size()}) {
    CPacketStream s;
    Cut cut = Feed(s, stream, chunk);
    EXPECT_EQ((std::vector<short>{1, 2, 3, 4}), cut.ids) << "chunk " << chunk;
    EXPECT_EQ(0, cut.malformed);
    EXPECT_EQ(0, cut.tooLarge);
    EXPECT_EQ(0u, s.Buffered());
  }
}

// Whatever the reads, the cutter gives exactly the packets the parser reads
// from the whole stream: fields taken from data split across reads, a
// repeated number keeping its first field, empty fields, a packet without
// fields, a payload length with its top bit set (a packet without fields,
// its bytes after it the next packet).
TEST(PacketStream, GivesWhatTheParserReadsWhateverTheReads) {
  std::vector<BYTE> stream;
  for (const auto& packet : {
           RawPacket(1, {{1, Bytes(3, 1)}, {2, Bytes(20000, 2)}, {2, Bytes(300, 3)}, {3, {}}, {4, Bytes(9, 4)}}),
           RawPacket(2, {}),
           RawPacket(3, {{7, Bytes(5000, 5)}}),
           RawPacket(4, {}, 0x80000000LL),
           RawPacket(5, {{1, Bytes(40, 6)}, {9, Bytes(4097, 7)}}),
       }) {
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  std::vector<std::vector<BYTE>> expected;
  for (std::size_t at = 0; at < stream.size();) {
    CPacket p;
    std::size_t used = 0;
    ASSERT_EQ(ParseResult::kComplete, p.ParseEx(stream.data() + at, stream.data() + stream.size(), &used));
    expected.push_back(Describe(p));
    at += used;
  }
  ASSERT_EQ(5u, expected.size());
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{6}, std::size_t{15}, std::size_t{16},
                            std::size_t{1000}, std::size_t{4096}, stream.size()}) {
    CPacketStream s;
    std::vector<std::vector<BYTE>> got;
    for (std::size_t i = 0; i < stream.size(); i += chunk) {
      s.Append(stream.data() + i, std::min(chunk, stream.size() - i));
      for (;;) {
        CPacket p;
        const auto r = s.Next(p);
        if (r != CPacketStream::Result::kPacket) {
          ASSERT_EQ(CPacketStream::Result::kNeedMore, r) << "chunk " << chunk;
          break;
        }
        got.push_back(Describe(p));
      }
    }
    EXPECT_EQ(expected, got) << "chunk " << chunk;
    EXPECT_EQ(0u, s.Buffered()) << "chunk " << chunk;
  }
}

// A field whose data is still arriving counts as buffered, the packet given
// to Next is left as it was, and Reset drops the field under way.
TEST(PacketStream, AFieldUnderWayIsBufferedUntilWhole) {
  const auto w = RawPacket(8, {{1, Bytes(20000, 9)}});
  CPacketStream s;
  s.Append(w.data(), 115);
  CPacket p(5, nullptr);
  p.SetId(77);
  EXPECT_EQ(CPacketStream::Result::kNeedMore, s.Next(p));
  EXPECT_EQ(115u, s.Buffered());
  EXPECT_EQ(77, p.GetId());
  s.Append(w.data() + 115, 1000);
  EXPECT_EQ(1115u, s.Buffered());
  s.Reset();
  EXPECT_EQ(0u, s.Buffered());
  // After the reset the stream starts with a packet again.
  s.Append(w.data(), w.size());
  ASSERT_EQ(CPacketStream::Result::kPacket, s.Next(p));
  EXPECT_EQ(Describe(p), w);
  EXPECT_EQ(0u, s.Buffered());
}

TEST(PacketStream, SplitAfterFirstByteIsKept) {
  auto w = Wire(1, 9, 3);
  CPacketStream s;
  s.Append(w.data(), 1);
  CPacket p;
  EXPECT_EQ(CPacketStream::Result::kNeedMore, s.Next(p));
  EXPECT_EQ(1u, s.Buffered());
  s.Append(w.data() + 1, w.size() - 1);
  ASSERT_EQ(CPacketStream::Result::kPacket, s.Next(p));
  EXPECT_EQ(9, p.GetId());
}

TEST(PacketStream, WrongMarkerDropsEverythingBuffered) {
  auto good = Wire(1, 1, 3);
  CPacketStream s;
  s.Append(good.data(), 5);  // a kept partial packet
  CPacket p;
  EXPECT_EQ(CPacketStream::Result::kNeedMore, s.Next(p));
  // The next read continues with garbage: the partial packet now parses as
  // complete with garbage inside or fails; either way a fresh garbage block
  // starting with a wrong marker is dropped whole.
  CPacketStream t;
  const BYTE garbage[] = {0x41, 0x42, 0x02, 0, 1, 0, 1, 0, 0, 0, 0};
  t.Append(garbage, sizeof garbage);
  EXPECT_EQ(CPacketStream::Result::kMalformed, t.Next(p));
  EXPECT_EQ(0u, t.Buffered());
  // After the drop the stream works again.
  t.Append(good.data(), good.size());
  EXPECT_EQ(CPacketStream::Result::kPacket, t.Next(p));
}

TEST(PacketStream, PacketsOverTheLimitAreRefusedEarly) {
  // 153600 bytes in all is allowed; one more is refused.
  auto max = Wire(1, 1, kMaxPacketSize - 9 - 6);
  ASSERT_EQ(kMaxPacketSize, max.size());
  CPacketStream s;
  EXPECT_EQ((std::vector<short>{1}), Feed(s, max, 4096).ids);
  auto over = Wire(1, 2, kMaxPacketSize - 9 - 6 + 1);
  CPacketStream t;
  // Refused as soon as the header is in: its payload length says it.
  t.Append(over.data(), 15);
  CPacket p;
  EXPECT_EQ(CPacketStream::Result::kTooLarge, t.Next(p));
  EXPECT_EQ(0u, t.Buffered());

  // A hostile 4 GB length is refused without waiting or allocating.
  const BYTE hostile[] = {0x02, 0, 1, 0, 1, 0, 0, 0, 10, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0};
  CPacketStream u;
  u.Append(hostile, sizeof hostile);
  EXPECT_EQ(CPacketStream::Result::kTooLarge, u.Next(p));
}

TEST(PacketStream, ManyZeroLengthFieldsStayBounded) {
  // A packet declaring a huge payload of empty fields is refused, and the
  // kept bytes never pass the limit.
  std::vector<BYTE> bytes = {0x02, 0, 1, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 30000; ++i) {
    bytes.insert(bytes.end(), {0, 1, 0, 0, 0, 0});
  }
  CPacketStream s;
  Cut cut = Feed(s, bytes, 4096);
  EXPECT_EQ(1, cut.tooLarge);
  EXPECT_LE(s.Buffered(), kMaxPacketSize);
}

// A header whose payload length alone passes the limit is refused as soon
// as the header is in, whatever comes after it; one whose packet would end
// exactly at the limit waits for its fields.
TEST(PacketStream, AHeaderAnnouncingTooMuchIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::uint32_t payload;
    CPacketStream::Result want;
  } cases[] = {
      {"2^31 - 1 bytes", 0x7FFFFFFFu, CPacketStream::Result::kTooLarge},
      {"one byte over the limit", kMaxPacketSize - 9 + 1, CPacketStream::Result::kTooLarge},
      {"the limit exactly", kMaxPacketSize - 9, CPacketStream::Result::kNeedMore},
      {"top bit set: no fields", 0x80000000u, CPacketStream::Result::kPacket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BYTE header[] = {0x02,
                           0,
                           1,
                           0,
                           1,
                           static_cast<BYTE>(c.payload >> 24),
                           static_cast<BYTE>(c.payload >> 16),
                           static_cast<BYTE>(c.payload >> 8),
                           static_cast<BYTE>(c.payload)};
    CPacketStream s;
    s.Append(header, sizeof header);
    CPacket p;
    EXPECT_EQ(c.want, s.Next(p));
    if (c.want == CPacketStream::Result::kTooLarge) {
      EXPECT_EQ(0u, s.Buffered());
    }
  }
}

}  // namespace
