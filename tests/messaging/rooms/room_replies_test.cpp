// What the gateway sends about rooms, read before anything is shown: room
// rows and page counts of the wrong width or sign are refused, and a
// participant list is cut at its ';'s without reading past the field.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "messaging/room_replies.h"
#include "net/chat_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"

namespace {

CPacketField Text(short n, const char16_t* text) {
  CPacketField f;
  f.InitString(n, text);
  return f;
}

CPacketField Int(short n, int v) {
  CPacketField f;
  f.InitInt(n, v);
  return f;
}

// Lets a test give a number field a width that InitInt would not produce, such as two bytes.
CPacketField Raw(short n, std::vector<std::uint8_t> bytes) {
  CPacketField f;
  f.InitRaw(n, bytes.data(), static_cast<DWORD>(bytes.size()));
  return f;
}

CPacket Packet(short type, std::vector<CPacketField> fields) {
  CPacket p(type, nullptr);
  for (const auto& f : fields) p.AddField(f);
  return p;
}

TEST(RoomReplies, ParticipantListsAreCutAtEachSemicolon) {
  struct Case {
    const char16_t* field;
    std::vector<CString> names;
  };
  // An empty name ends the list in the middle just as it does at the start, so "anna;;bob;" loses
  // bob.
  const Case cases[] = {
      {u"anna;bob;", {u"anna", u"bob"}},
      {u"anna;bob", {u"anna"}},  // text after the last ';' is no name
      {u";anna;", {}},           // a ';' at the start ends the list
      {u"anna;;bob;", {u"anna"}},
      {u"", {}},
      {u";", {}},
      {u"R&B fan;", {u"R&B fan"}},  // shown as text, "&" and all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.names, room_replies::SplitParticipants(c.field)) << CString(c.field).ToUtf8();
  }
}

TEST(RoomReplies, ParticipantListsAreBounded) {
  CString many;
  // The names are all "u", so the count also shows that duplicates are kept up to the limit.
  for (std::size_t i = 0; i < room_replies::kMaxNames + 50; ++i) many += u"u;";
  EXPECT_EQ(room_replies::kMaxNames, room_replies::SplitParticipants(many).size());

  // One character past the limit. Unlike an empty name, an over-long one does not end the list:
  // bob after it is still read.
  CString tooLong(u'x', room_replies::kMaxName + 1);
  const auto names = room_replies::SplitParticipants(u"anna;" + tooLong + u";bob;");
  EXPECT_EQ((std::vector<CString>{u"anna", u"bob"}), names) << "an over-long name is left out, not cut";
}

TEST(RoomReplies, RoomRowsReadOnlyWhenEveryFieldIsWhatItShouldBe) {
  struct Case {
    std::string what;
    std::vector<CPacketField> fields;
    bool ok;
    const char16_t* occupancy;
  };
  // Field 1 is the name, 3 the capacity and 4 the users. The refused rows each spoil one thing, so
  // a failure names the check that is gone.
  const std::vector<Case> cases = {
      {"a row", {Text(1, u"Jazz & Blues"), Int(3, 30), Int(4, 7)}, true, u"(7/30)"},
      {"no name", {Int(3, 30), Int(4, 7)}, false, u""},
      {"no capacity", {Text(1, u"Jazz"), Int(4, 7)}, false, u""},
      {"a short number", {Text(1, u"Jazz"), Raw(3, {30, 0}), Int(4, 7)}, false, u""},
      {"negative users", {Text(1, u"Jazz"), Int(3, 30), Int(4, -1)}, false, u""},
      {"an over-long name", {Text(1, CString(u'r', room_replies::kMaxName + 1)), Int(3, 1), Int(4, 1)}, false, u""},
  };
  for (const Case& c : cases) {
    const Decoded<RoomRow> row = DecodeRoomRow(Packet(PKT_ROOM, c.fields));
    // A refused row holds nothing to compare, so the name and occupancy are looked at only after
    // this has passed.
    ASSERT_EQ(c.ok, static_cast<bool>(row)) << c.what;
    if (row) {
      EXPECT_EQ(CString(u"Jazz & Blues"), row->name);
      // The users come first although their field number is higher: capacity 30 and users 7 read
      // "(7/30)".
      EXPECT_EQ(CString(c.occupancy), row->occupancy);
    }
  }
}

TEST(RoomReplies, APageCountIsExactlyOneByte) {
  CPacketField byte;
  // 200 does not fit a signed byte and would come out as -56 if the count were read as one.
  byte.InitByte(1, 200);
  const Decoded<int> pages = DecodeRoomPages(Packet(PKT_ROOM_PAGES, {byte}));
  ASSERT_TRUE(pages);
  EXPECT_EQ(200, *pages);
  EXPECT_EQ(DecodeRefusal::kMissing, DecodeRoomPages(Packet(PKT_ROOM_PAGES, {})).Refusal());
  // The value 3 would fit in a byte, but the field is an integer's width and is refused for that,
  // with a reason of its own apart from a missing field.
  EXPECT_EQ(DecodeRefusal::kBadWidth, DecodeRoomPages(Packet(PKT_ROOM_PAGES, {Int(1, 3)})).Refusal());
}

}  // namespace
