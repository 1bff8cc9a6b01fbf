/*
 * Checks the packet format in both directions: fields are filled by the Init calls, added to a
 * CPacket, written by Serialize, and read back by ParseEx into another packet whose getters are
 * compared. A packet is a 9-byte header (marker, type, id, payload length) followed by fields,
 * each a 2-byte number, a 4-byte length and its data, with numbers big-endian. ParseEx also
 * reports a count through `used`: the bytes taken when complete, the bytes known to be needed so
 * far when incomplete, and 0 for a wrong marker.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/packet.h"
#include "net/packet_types.h"

namespace {

// Sizes the buffer with GetTotalSize, so Serialize gets exactly the room it needs. The check is an
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; after a
// failure the caller still gets the buffer.
std::vector<BYTE> Wire(const CPacket& p) {
  std::vector<BYTE> out(p.GetTotalSize());
  EXPECT_EQ(1, p.Serialize(out.data(), out.size()));
  return out;
}

// Marker 02, type 7, id 5, payload length 10, then field 1 with length 4 and value 1: 9 + 6 + 4 =
// 19 bytes.
const std::vector<BYTE> kGetHelp = {0x02, 0x00, 0x07, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x00,
                                    0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01};

TEST(PacketCodec, WorkedExampleIsExactly19Bytes) {
  CPacket p(PKT_GET_HELP, nullptr);
  p.SetId(5);
  CPacketField f;
  f.InitInt(1, 1);
  p.AddField(f);
  EXPECT_EQ(19u, p.GetTotalSize());
  EXPECT_EQ(kGetHelp, Wire(p));

  CPacket back;
  std::size_t used = 0;
  ASSERT_EQ(ParseResult::kComplete, back.ParseEx(kGetHelp.data(), kGetHelp.data() + kGetHelp.size(), &used));
  EXPECT_EQ(19u, used);
  EXPECT_EQ(PKT_GET_HELP, back.GetType());
  EXPECT_EQ(5, back.GetId());
  // The wire carries a field's number and length but not its kind, so an int comes back as plain
  // bytes. GetInt decodes the four bytes when asked.
  EXPECT_EQ(FIELD_BYTES, back.GetField(1).GetKind());
  EXPECT_EQ(1, back.GetField(1).GetInt());
}

TEST(PacketCodec, EveryFieldKindOnTheWireAndBack) {
  CPacket p(500, nullptr);
  p.SetId(-2);
  // One field object is refilled for each Init call. That works because AddField stores its own
  // copy, so a later Init does not change what the packet already holds.
  CPacketField f;
  f.InitByte(1, 0xE9);
  p.AddField(f);
  f.InitShort(2, -2);
  p.AddField(f);
  f.InitInt(3, -123456789);
  p.AddField(f);
  f.InitLong(4, 0x0102030405060708LL);
  p.AddField(f);
  const BYTE raw[] = {0, 1, 2, 0xFF};
  f.InitBytes(5, raw, 4);
  p.AddField(f);
  f.InitRaw(6, raw, 3);
  p.AddField(f);
  f.InitString(7, u"h\u00e9llo \U0001F600");
  p.AddField(f);
  f.InitString(8, u"");
  p.AddField(f);
  // A null string gives a field of length 0. It is added last yet written first, so its 6-byte
  // head takes bytes 9 to 14 and field 1 starts at byte 15.
  f.InitString(-3, nullptr);  // negative numbers sort first
  p.AddField(f);

  const std::vector<BYTE> wire = Wire(p);
  // Header: marker, type 500, id -2, payload length.
  EXPECT_EQ((std::vector<BYTE>{0x02, 0x01, 0xF4, 0xFF, 0xFE}), std::vector<BYTE>(wire.begin(), wire.begin() + 5));
  // First field on the wire is -3 (ascending signed order), empty.
  EXPECT_EQ((std::vector<BYTE>{0xFF, 0xFD, 0, 0, 0, 0}), std::vector<BYTE>(wire.begin() + 9, wire.begin() + 15));
  // Then field 1: one byte.
  EXPECT_EQ((std::vector<BYTE>{0x00, 0x01, 0, 0, 0, 1, 0xE9}), std::vector<BYTE>(wire.begin() + 15, wire.begin() + 22));
  // Field 4: 8 bytes big-endian.
  const BYTE longWire[] = {0, 4, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  // Searching for the 6-byte head together with the 8 data bytes checks the encoding without tying
  // the test to the field's offset.
  EXPECT_NE(wire.end(), std::search(wire.begin(), wire.end(), longWire, longWire + 14));

  CPacket back;
  std::size_t used = 0;
  ASSERT_EQ(ParseResult::kComplete, back.ParseEx(wire.data(), wire.data() + wire.size(), &used));
  EXPECT_EQ(wire.size(), used);
  EXPECT_EQ(500, back.GetType());
  EXPECT_EQ(-2, back.GetId());
  // 0xE9 reads back as 233, not -23: GetByte is unsigned, while GetShort and GetInt keep the sign.
  EXPECT_EQ(233, back.GetField(1).GetByte());
  EXPECT_EQ(-2, back.GetField(2).GetShort());
  EXPECT_EQ(-123456789, back.GetField(3).GetInt());
  EXPECT_EQ(0x0102030405060708LL, back.GetField(4).GetLong());
  EXPECT_EQ(4u, back.GetField(5).GetLength());
  EXPECT_EQ(0, std::memcmp(raw, back.GetField(5).GetData(), 4));
  EXPECT_EQ(0, back.GetField(5).GetData()[4]);  // the extra zero byte
  EXPECT_EQ(3u, back.GetField(6).GetLength());
  EXPECT_EQ(CString(u"h\u00e9llo \U0001F600"), back.GetField(7).GetString());
  EXPECT_EQ(0u, back.GetField(8).GetLength());
  EXPECT_TRUE(back.GetField(8).GetString().IsEmpty());
  EXPECT_EQ(0u, back.GetField(-3).GetLength());
  EXPECT_EQ(Wire(p), Wire(back));  // received fields re-serialize identically
}

TEST(PacketCodec, FieldRules) {
  CPacket p(1, nullptr);
  CPacketField f;
  f.InitInt(5, 1);
  EXPECT_TRUE(p.AddField(f));
  f.InitInt(5, 2);
  EXPECT_FALSE(p.AddField(f));  // the first field wins
  EXPECT_EQ(1, p.GetField(5).GetInt());
  // One int field is 6 + 4 = 10 bytes; the refused duplicate adds nothing to the payload size.
  EXPECT_EQ(10u, p.GetPayloadSize());

  // GetField returns a field by value even for a number the packet lacks, so callers can use the
  // getters without a check: numbers read as 0, strings as empty, and the two pointer-returning
  // string getters give null.
  CPacketField absent = p.GetField(9);
  EXPECT_EQ(FIELD_EMPTY, absent.GetKind());
  EXPECT_EQ(0, absent.GetInt());
  EXPECT_TRUE(absent.GetString().IsEmpty());
  EXPECT_EQ(nullptr, absent.GetStringAlloc());
  WCHAR buf[4];
  EXPECT_EQ(nullptr, absent.GetStringInto(buf, sizeof buf));

  // Short received fields decode to 0 and never read past their data.
  CPacketField shortField;
  const BYTE two[] = {0x12, 0x34};
  shortField.InitBytes(1, two, 2);
  // GetInt needs four bytes and gives 0 rather than a partial value. GetShort uses both bytes,
  // high byte first, and GetByte takes the first.
  EXPECT_EQ(0, shortField.GetInt());
  EXPECT_EQ(0x1234, shortField.GetShort());
  EXPECT_EQ(0x12, shortField.GetByte());

  // Reset leaves an empty field.
  shortField.Reset();
  EXPECT_EQ(FIELD_EMPTY, shortField.GetKind());
  EXPECT_EQ(0, shortField.GetNumber());
  EXPECT_EQ(nullptr, shortField.GetData());
}

TEST(PacketCodec, StringGetters) {
  CPacketField f;
  f.InitString(1, u"abc\u00e9");  // 5 UTF-8 bytes
  ASSERT_EQ(5u, f.GetLength());
  auto alloc = f.GetStringAlloc();
  ASSERT_NE(nullptr, alloc);
  EXPECT_EQ(std::u16string(u"abc\u00e9"), std::u16string(alloc.get()));

  WCHAR buf[6];
  std::memset(buf, 0xAB, sizeof buf);
  // The size is in bytes and the need is worked out from the UTF-8 length, not from the decoded
  // text: 4 characters and a terminator would fit in 10 bytes, yet 12 are required. UTF-8 never
  // has fewer bytes than the UTF-16 text has units, so this bound is always enough.
  EXPECT_EQ(nullptr, f.GetStringInto(buf, 11));  // needs (5 + 1) * 2
  EXPECT_EQ(0xABAB, buf[0]);                     // nothing written
  EXPECT_EQ(buf, f.GetStringInto(buf, 12));
  EXPECT_EQ(std::u16string(u"abc\u00e9"), std::u16string(buf));
  // The text fills units 0 to 3 and its terminator is unit 4. Unit 5 held 0xABAB before, so the
  // getter also clears the remainder of the room it asked for.
  EXPECT_EQ(0, buf[5]);

  // Malformed UTF-8 from the wire becomes replacement characters.
  const BYTE bad[] = {'a', 0xC3, 'b', 0xFF};
  f.InitBytes(2, bad, 4);
  // 0xC3 opens a two-byte sequence, but 'b' cannot continue it, so 0xC3 alone is replaced and 'b'
  // is kept. 0xFF is not valid anywhere in UTF-8.
  EXPECT_EQ(CString(u"a\uFFFDb\uFFFD"), f.GetString());
}

TEST(PacketCodec, SerializeBufferSizes) {
  CPacket p(2, nullptr);
  std::vector<BYTE> buf(20, 0xCC);
  ASSERT_EQ(1, p.Serialize(buf.data(), buf.size()));
  EXPECT_EQ((std::vector<BYTE>{2, 0, 2, 0, 0, 0, 0, 0, 0}), std::vector<BYTE>(buf.begin(), buf.begin() + 9));
  // Only the packet's own bytes are written; the rest of the buffer stays.
  for (std::size_t i = 9; i < buf.size(); ++i) EXPECT_EQ(0xCC, buf[i]);

  std::vector<BYTE> wire = Wire(p);
  CPacket back;
  std::size_t used = 0;
  ASSERT_EQ(ParseResult::kComplete, back.ParseEx(wire.data(), wire.data() + wire.size(), &used));
  EXPECT_EQ(9u, used);

  CPacketField f;
  f.InitString(1, u"xyz");
  p.AddField(f);
  std::vector<BYTE> exact(p.GetTotalSize(), 0xCC);
  EXPECT_EQ(1, p.Serialize(exact.data(), exact.size()));
  EXPECT_EQ(Wire(p), exact);  // what the buffer held before does not show through
  // One byte short of the 9 + 6 + 3 = 18 needed. The untouched first byte shows that the size is
  // checked before the header is written.
  std::vector<BYTE> small(p.GetTotalSize() - 1, 0xCC);
  EXPECT_EQ(0, p.Serialize(small.data(), small.size()));
  EXPECT_EQ(0xCC, small[0]);  // nothing written
}

TEST(PacketCodec, TruncatedAtEveryCutIsIncomplete) {
  CPacket p(402, nullptr);
  p.SetId(77);
  CPacketField f;
  f.InitInt(1, 42);
  p.AddField(f);
  f.InitString(3, u"Alice");
  p.AddField(f);
  f.InitByte(13, 1);
  p.AddField(f);
  const std::vector<BYTE> wire = Wire(p);
  // The packet is 9 + 10 + 11 + 7 = 37 bytes, so the cuts run from 1 to 36. On each, `used` must
  // exceed what was given and stay within the packet: a reader that waits for that many bytes
  // makes progress and does not wait for bytes beyond this packet.
  for (std::size_t cut = 1; cut < wire.size(); ++cut) {
    CPacket q;
    std::size_t used = 0;
    EXPECT_EQ(ParseResult::kIncomplete, q.ParseEx(wire.data(), wire.data() + cut, &used)) << "cut " << cut;
    EXPECT_GT(used, cut) << "cut " << cut;
    EXPECT_LE(used, wire.size()) << "cut " << cut;
  }
  // Two known cases: 5 bytes -> used 9; a field cut after its length ->
  // used covers the whole of its data.
  CPacket q;
  std::size_t used = 0;
  EXPECT_EQ(ParseResult::kIncomplete, q.ParseEx(wire.data(), wire.data() + 5, &used));
  EXPECT_EQ(9u, used);
  // The cut at 25 bytes falls just after the head of field 3, whose length of 5 is then known, so
  // `used` is 30.
  EXPECT_EQ(ParseResult::kIncomplete, q.ParseEx(wire.data(), wire.data() + 9 + 10 + 6, &used));
  EXPECT_EQ(9u + 10 + 6 + 5, used);
}

TEST(PacketCodec, MalformedAndHostileInput) {
  const BYTE wrongMarker[] = {0x03, 0, 7, 0, 5, 0, 0, 0, 0};
  CPacket p;
  // Starts at a value the parser would not give here, so the 0 below proves that `used` is written
  // on failure too.
  std::size_t used = 99;
  EXPECT_EQ(ParseResult::kMalformed, p.ParseEx(wrongMarker, wrongMarker + 9, &used));
  EXPECT_EQ(0u, used);

  // A negative payload length: complete, no fields, used 9.
  const BYTE negative[] = {0x02, 0, 7, 0, 5, 0x80, 0, 0, 0, 0xAA};
  p = CPacket();
  // The length 0x80000000 is negative as a signed 32-bit number, so no field is read and the
  // trailing 0xAA is left unconsumed.
  EXPECT_EQ(ParseResult::kComplete, p.ParseEx(negative, negative + sizeof negative, &used));
  EXPECT_EQ(9u, used);
  EXPECT_TRUE(p.GetFields().empty());

  // A field claiming 4 GB: incomplete, nothing allocated, used covers it.
  const BYTE huge[] = {0x02, 0, 7, 0, 5, 0, 0, 0, 10, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
  p = CPacket();
  EXPECT_EQ(ParseResult::kIncomplete, p.ParseEx(huge, huge + sizeof huge, &used));
  // The sum starts from a size_t because 32-bit arithmetic would wrap it round to 14, less than
  // the bytes already given.
  EXPECT_EQ(std::size_t{9} + 6 + 0xFFFFFFFFu, used);

  // A field running past the declared payload is still read whole.
  const BYTE past[] = {0x02, 0, 7, 0, 5, 0, 0, 0, 1, 0, 1, 0, 0, 0, 3, 'a', 'b', 'c'};
  p = CPacket();
  // The declared payload of 1 is enough to start a field; from there the field's own length of 3
  // decides, giving 9 + 6 + 3 = 18 bytes.
  EXPECT_EQ(ParseResult::kComplete, p.ParseEx(past, past + sizeof past, &used));
  EXPECT_EQ(sizeof past, used);
  EXPECT_EQ(CString(u"abc"), p.GetField(1).GetString());

  // A repeated number keeps the first field; both count in `used`.
  const BYTE twice[] = {0x02, 0, 7, 0, 5, 0, 0, 0, 14, 0, 1, 0, 0, 0, 1, 'x', 0, 1, 0, 0, 0, 1, 'y'};
  p = CPacket();
  EXPECT_EQ(ParseResult::kComplete, p.ParseEx(twice, twice + sizeof twice, &used));
  EXPECT_EQ(sizeof twice, used);
  EXPECT_EQ(CString(u"x"), p.GetField(1).GetString());

  // Nothing to read.
  EXPECT_NE(ParseResult::kComplete, p.ParseEx(nullptr, nullptr, &used));
  // A lone marker byte is not a packet, and the `used` pointer may be null. These two checks leave
  // open whether the result is incomplete or malformed.
  EXPECT_NE(ParseResult::kComplete, p.ParseEx(twice, twice + 1, nullptr));
}

TEST(PacketCodec, TwoPacketsBackToBack) {
  CPacket a(1, nullptr);
  a.SetId(1);
  CPacket b(3, nullptr);
  b.SetId(2);
  CPacketField f;
  f.InitString(1, u"ok");
  a.AddField(f);
  std::vector<BYTE> wire = Wire(a);
  const std::vector<BYTE> second = Wire(b);
  wire.insert(wire.end(), second.begin(), second.end());
  CPacket p;
  std::size_t used = 0;
  ASSERT_EQ(ParseResult::kComplete, p.ParseEx(wire.data(), wire.data() + wire.size(), &used));
  // The first packet is 9 + 6 + 2 = 17 bytes. ParseEx stops there although more bytes follow, so
  // `used` is the offset where the next packet starts.
  EXPECT_EQ(a.GetTotalSize(), used);
  CPacket q;
  std::size_t used2 = 0;
  ASSERT_EQ(ParseResult::kComplete, q.ParseEx(wire.data() + used, wire.data() + wire.size(), &used2));
  EXPECT_EQ(9u, used2);
  EXPECT_EQ(3, q.GetType());
  EXPECT_EQ(2, q.GetId());
}

TEST(PacketCodec, CopiesAreDeep) {
  CPacket a(1, reinterpret_cast<HWND>(0x10));
  a.SetTimeToLive(90000);
  CPacketField f;
  f.InitString(1, u"first");
  a.AddField(f);
  CPacket b = a;
  a.ClearFields();
  EXPECT_EQ(CString(u"first"), b.GetField(1).GetString());
  EXPECT_EQ(90000, b.GetTimeToLive());
  EXPECT_EQ(reinterpret_cast<HWND>(0x10), b.GetWindow());
  CPacketField g = b.GetField(1);
  // GetField hands out a copy with its own data block, while FindField points at the field stored
  // in the packet, so the addresses must differ.
  EXPECT_NE(g.GetData(), b.FindField(1)->GetData());
}

// A large field is placed in its block to match its source's alignment:
// whatever the source's offset, the data is exact and ends in a zero byte,
// and copies and moves (by copy, by move, parsed from the wire) keep it.
TEST(PacketCodec, LargeFieldsKeepTheirDataAtEveryAlignment) {
  // Room for the longest field, 20000 bytes, at the largest shift, 63.
  std::vector<BYTE> source(20000 + 64);
  // As 7 is odd, any 256 consecutive bytes are all different, so data copied from a slightly wrong
  // offset fails the comparison.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<BYTE>(i * 7 + 1);
  for (std::size_t shift : {0u, 1u, 15u, 31u, 32u, 33u, 63u}) {
    for (DWORD length : {2048u, 2049u, 20000u}) {
      SCOPED_TRACE("shift " + std::to_string(shift) + ", length " + std::to_string(length));
      const BYTE* from = source.data() + shift;
      CPacketField f;
      f.InitBytes(3, from, length);
      ASSERT_EQ(length, f.GetLength());
      EXPECT_EQ(0, std::memcmp(f.GetData(), from, length));
      EXPECT_EQ(0, f.GetData()[length]);
      const CPacketField copy = f;
      EXPECT_EQ(0, std::memcmp(copy.GetData(), from, length));
      EXPECT_EQ(0, copy.GetData()[length]);
      CPacketField moved = std::move(f);
      EXPECT_EQ(0, std::memcmp(moved.GetData(), from, length));
      CPacketField assigned;
      // Gives the target a small field first, so the assignment has to replace existing contents.
      assigned.InitByte(1, 9);
      assigned = moved;
      EXPECT_EQ(0, std::memcmp(assigned.GetData(), from, length));
      // Resetting the source after the assignment shows that the assigned field does not share its
      // block.
      moved.Reset();
      EXPECT_EQ(nullptr, moved.GetData());
      EXPECT_EQ(0, std::memcmp(assigned.GetData(), from, length));

      CPacket p(PKT_MESSAGE, nullptr);
      p.AddField(copy);
      // The leading `shift` bytes move the packet within its buffer, which puts the field's data
      // at shift + 9 + 6 when it is parsed.
      std::vector<BYTE> wire(shift);
      const std::vector<BYTE> packet = Wire(p);
      wire.insert(wire.end(), packet.begin(), packet.end());
      CPacket parsed;
      std::size_t used = 0;
      ASSERT_EQ(ParseResult::kComplete, parsed.ParseEx(wire.data() + shift, wire.data() + wire.size(), &used));
      const CPacketField* back = parsed.FindField(3);
      ASSERT_NE(nullptr, back);
      ASSERT_EQ(length, back->GetLength());
      EXPECT_EQ(0, std::memcmp(back->GetData(), from, length));
      EXPECT_EQ(0, back->GetData()[length]);
    }
  }
}

}  // namespace
