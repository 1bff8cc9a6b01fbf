// The incoming queue on its own: bounds, taking by window, type and id, and
// ageing.

#include "net/incoming_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/packet_types.h"

namespace {

HWND Window(std::uintptr_t n) { return reinterpret_cast<HWND>(n * 16); }

CPacket Packet(HWND window, short type, short id, int tag, std::size_t payload = 0) {
  CPacket p(type, window);
  p.SetId(id);
  p.SetTimeToLive(90000);
  CPacketField f;
  f.InitInt(1, tag);
  p.AddField(f);
  if (payload) {
    const std::vector<BYTE> bytes(payload, 'x');
    f.InitBytes(2, bytes.data(), static_cast<DWORD>(payload));
    p.AddField(f);
  }
  return p;
}

std::vector<int> Tags(const std::vector<CPacket>& packets) {
  std::vector<int> tags;
  for (const CPacket& p : packets) tags.push_back(p.GetField(1).GetInt());
  return tags;
}

TEST(IncomingQueue, TakesOneWindowsPacketsInOrderAndLeavesTheRest) {
  IncomingQueue q;
  q.Push(Packet(Window(1), PKT_CONTACT, 4, 1));
  q.Push(Packet(Window(2), PKT_CONTACT, 4, 2));
  q.Push(Packet(Window(1), PKT_CONTACT, 5, 3));
  q.Push(Packet(Window(1), PKT_CONTACT, 4, 4));
  q.Push(Packet(Window(1), PKT_GROUP, 4, 5));
  std::vector<CPacket> out;
  q.Take(Window(1), PKT_CONTACT, 4, out);
  EXPECT_EQ(Tags(out), (std::vector<int>{1, 4}));
  EXPECT_EQ(q.Size(), 3u);
  out.clear();
  q.Take(Window(1), PKT_CONTACT, 4, out);
  EXPECT_TRUE(out.empty());
  q.Take(Window(2), PKT_CONTACT, 4, out);
  q.Take(Window(1), PKT_CONTACT, 5, out);
  q.Take(Window(1), PKT_GROUP, 4, out);
  EXPECT_EQ(Tags(out), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(q.Size(), 0u);
  EXPECT_EQ(q.Bytes(), 0u);
}

TEST(IncomingQueue, BoundsDropTheOldestFirst) {
  struct Case {
    const char* what;
    std::size_t maxPackets;
    std::size_t maxBytes;
    std::size_t payload;
    std::vector<int> kept;
  } cases[] = {
      {"by count", 3, IncomingQueue::kDefaultMaxBytes, 0, {3, 4, 5}},
      {"by bytes", 100, 3 * (1000 + IncomingQueue::kPacketOverheadBytes + 64), 1000, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IncomingQueue q;
    q.SetLimits(c.maxPackets, c.maxBytes);
    std::size_t dropped = 0;
    for (int tag = 1; tag <= 5; ++tag) {
      dropped += q.Push(Packet(Window(1), PKT_PRESENCE, 0, tag, c.payload));
      EXPECT_LE(q.Size(), c.maxPackets);
      EXPECT_LE(q.Bytes(), c.maxBytes);
    }
    EXPECT_EQ(dropped, 2u);
    std::vector<CPacket> out;
    q.Take(Window(1), PKT_PRESENCE, 0, out);
    EXPECT_EQ(Tags(out), c.kept);
  }
}

TEST(IncomingQueue, AgeingRemovesAtTheThirdTickWhateverTheOrder) {
  IncomingQueue q;
  q.Push(Packet(Window(1), PKT_MESSAGE, 0, 1));
  CPacket older = Packet(Window(1), PKT_MESSAGE, 0, 2);
  older.SetTimeToLive(30000);  // put back after one tick (as a test helper does)
  q.Push(older);
  q.Push(Packet(Window(2), PKT_MESSAGE, 0, 3));
  q.Age(30000);
  EXPECT_EQ(q.Size(), 2u);
  std::vector<CPacket> out;
  q.Take(Window(1), PKT_MESSAGE, 0, out);
  EXPECT_EQ(Tags(out), (std::vector<int>{1}));
  q.Push(Packet(Window(1), PKT_MESSAGE, 0, 4));
  q.Age(30000);
  q.Age(30000);  // the third tick for packet 3
  EXPECT_EQ(q.Size(), 1u);
  out.clear();
  q.Take(Window(1), PKT_MESSAGE, 0, out);
  EXPECT_EQ(Tags(out), (std::vector<int>{4}));
}

// A packet as the wire gives it: every field plain bytes.
CPacket Received(HWND window, short type, short id, int tag, std::size_t payload) {
  CPacket built = Packet(window, type, id, tag, payload);
  CPacketField text;
  text.InitString(3, u"\u00e9t\u00e9 \U0001F600");
  built.AddField(text);
  std::vector<BYTE> wire(built.GetTotalSize());
  EXPECT_EQ(built.Serialize(wire.data(), wire.size()), 1);
  CPacket p;
  std::size_t used = 0;
  EXPECT_EQ(p.ParseEx(wire.data(), wire.data() + wire.size(), &used), ParseResult::kComplete);
  p.SetWindow(window);
  p.SetTimeToLive(90000);
  return p;
}

void ExpectSame(const CPacket& want, const CPacket& got) {
  EXPECT_EQ(want.GetType(), got.GetType());
  EXPECT_EQ(want.GetId(), got.GetId());
  EXPECT_EQ(want.GetWindow(), got.GetWindow());
  EXPECT_EQ(want.GetTimeToLive(), got.GetTimeToLive());
  EXPECT_EQ(want.GetRequestNumber(), got.GetRequestNumber());
  ASSERT_EQ(want.GetFields().size(), got.GetFields().size());
  for (const auto& [number, field] : want.GetFields()) {
    const CPacketField* other = got.FindField(number);
    ASSERT_NE(other, nullptr) << number;
    EXPECT_EQ(field.GetKind(), other->GetKind());
    ASSERT_EQ(field.GetLength(), other->GetLength());
    if (field.GetLength()) {
      EXPECT_EQ(std::memcmp(field.GetData(), other->GetData(), field.GetLength()), 0);
    }
  }
}

// Received packets wait in their wire form and come back exactly as they
// were queued (fields, window, time to live, request number), whatever
// their size, beside packets built here; a take of the oldest few leaves
// the rest waiting in order, and the counts and bytes stay true throughout.
TEST(IncomingQueue, PacketsComeBackAsQueuedAndTakesOfAFewKeepTheOrder) {
  IncomingQueue q;
  std::vector<CPacket> queued;
  const std::size_t payloads[] = {0, 200, CPacketField::kWipedFieldBytes, 3 * CPacketField::kWipedFieldBytes};
  for (int tag = 1; tag <= 12; ++tag) {
    CPacket p = tag % 3 == 0 ? Packet(Window(1), PKT_CONTACT, 4, tag, 10)
                             : Received(Window(1), PKT_CONTACT, 4, tag, payloads[tag % 4]);
    p.SetRequestNumber(static_cast<std::uint32_t>(100 + tag));
    if (tag == 5) p.SetTimeToLive(30000);
    queued.push_back(p);
    q.Push(p);
  }
  q.Push(Received(Window(2), PKT_CONTACT, 4, 99, 50));
  std::size_t bytes = 0;
  for (const CPacket& p : queued) bytes += p.GetTotalSize() + IncomingQueue::kPacketOverheadBytes;
  EXPECT_EQ(
      q.Bytes() - (Received(Window(2), PKT_CONTACT, 4, 99, 50).GetTotalSize() + IncomingQueue::kPacketOverheadBytes),
      bytes);
  std::vector<CPacket> out;
  for (std::size_t most : {std::size_t{5}, std::size_t{1}, std::size_t{0}, SIZE_MAX}) {
    const std::size_t before = out.size();
    q.Take(Window(1), PKT_CONTACT, 4, out, most);
    EXPECT_EQ(out.size() - before, std::min(most, queued.size() - before));
    EXPECT_EQ(q.Size(), 1 + queued.size() - out.size());
  }
  ASSERT_EQ(out.size(), queued.size());
  for (std::size_t i = 0; i < queued.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSame(queued[i], out[i]);
  }
  out.clear();
  q.Take(Window(2), PKT_CONTACT, 4, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].GetField(3).GetString(), CString(u"\u00e9t\u00e9 \U0001F600"));
  EXPECT_EQ(q.Size(), 0u);
  EXPECT_EQ(q.Bytes(), 0u);
}

// Taking one window's packets costs what that window has, not what the queue
// holds: a million queued packets of a flood do not slow the taking down.
TEST(IncomingQueue, TakingDoesNotWalkTheOthers) {
  IncomingQueue q;
  q.SetLimits(1000000, IncomingQueue::kDefaultMaxBytes * 8);
  for (int i = 0; i < 200000; ++i) q.Push(Packet(Window(9), PKT_PRESENCE, 0, i));
  std::vector<CPacket> out;
  for (int i = 0; i < 20000; ++i) {
    q.Push(Packet(Window(1), PKT_CONTACT, static_cast<short>(i % 30000 + 1), i));
    q.Take(Window(1), PKT_CONTACT, static_cast<short>(i % 30000 + 1), out);
  }
  EXPECT_EQ(out.size(), 20000u);
  EXPECT_EQ(q.Size(), 200000u);
}

}  // namespace
