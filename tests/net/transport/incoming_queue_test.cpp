// The incoming queue on its own: bounds, taking by window, type and id, and
// ageing.

#include "net/incoming_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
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

CPacket ChatMessage(HWND window, const std::u16string& sender) {
  CPacket p(PKT_MESSAGE, window);
  CPacketField f;
  f.InitString(2, sender.c_str());
  p.AddField(f);
  f.InitString(8, u"hello");
  p.AddField(f);
  // As the wire gives it.
  std::vector<BYTE> wire(p.GetTotalSize());
  EXPECT_EQ(p.Serialize(wire.data(), wire.size()), 1);
  CPacket received;
  std::size_t used = 0;
  EXPECT_EQ(received.ParseEx(wire.data(), wire.data() + wire.size(), &used), ParseResult::kComplete);
  received.SetWindow(window);
  received.SetTimeToLive(30000);  // gone at the next tick
  return received;
}

// What goes unread is described for the log, whichever way it goes (aged
// out, dropped for room, its window closed): type, id, window and a chat
// message's sender, at most a few per removal. A sender's name cannot
// break or forge a log line: control characters and quotes are replaced,
// and a long name is cut.
TEST(IncomingQueue, PacketsThatGoUnreadAreDescribed) {
  const std::u16string longName(100, u'x');
  struct Case {
    const char* what;
    std::u16string sender;
    std::string shown;
  } cases[] = {
      {"a plain name", u"alice", "from \"alice\""},
      {"a name that would start a line of its own", u"bob\n2026/1/1 0:0:0 forged\r",
       "from \"bob?2026/1/1 0:0:0 forged?\""},
      {"a name with quotes", u"\"eve\"", "from \"?eve?\""},
      {"a long name", longName, "from \"" + std::string(IncomingQueue::kDescribedSenderChars, 'x') + "...\""},
      {"a name beyond the 16 bits", u"😀", "from \"\xF0\x9F\x98\x80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IncomingQueue::Describe(ChatMessage(Window(3), c.sender)), "type 500, id 0, window 0x30, " + c.shown);
  }
  EXPECT_EQ(IncomingQueue::Describe(Packet(Window(2), PKT_PRESENCE, -3, 1)), "type 404, id -3, window 0x20");

  struct Removal {
    const char* what;
    std::function<std::size_t(IncomingQueue&, IncomingQueue::Described*)> remove;
  } removals[] = {
      {"aged out", [](IncomingQueue& q, IncomingQueue::Described* d) { return q.Age(30000, d); }},
      {"dropped for room",
       [](IncomingQueue& q, IncomingQueue::Described* d) {
         return q.SetLimits(1, IncomingQueue::kDefaultMaxBytes, d);
       }},
      {"their window closed", [](IncomingQueue& q, IncomingQueue::Described* d) { return q.DropFor({Window(3)}, d); }},
  };
  for (const Removal& r : removals) {
    SCOPED_TRACE(r.what);
    IncomingQueue q;
    for (int i = 0; i < 5; ++i) q.Push(ChatMessage(Window(3), u"sender" + std::u16string(1, u'0' + i)));
    q.Push(Packet(Window(4), PKT_PRESENCE, 0, 1));  // lives on, stays
    IncomingQueue::Described described;
    EXPECT_EQ(r.remove(q, &described), 5u);
    ASSERT_EQ(described.size(), IncomingQueue::kDescribedPerRemoval);
    for (std::size_t i = 0; i < described.size(); ++i) {
      EXPECT_EQ(described[i], "type 500, id 0, window 0x30, from \"sender" + std::to_string(i) + "\"");
    }
    EXPECT_EQ(q.Size(), 1u);
  }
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
