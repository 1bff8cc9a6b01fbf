// Every request builder against the gateway's field lists: type, field
// numbers, field kinds and the exact wire bytes. One table row per request
// shape; expected text is written as UTF-8 bytes so that the converter is
// checked too, not trusted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "net/packet.h"
#include "net/packet_builders.h"
#include "net/packet_types.h"

namespace {

using namespace catalogue_test;

// Lays the packet out by hand, apart from CPacket, so that Serialize() is compared with a second
// account of the format. A nine-byte header comes first: 02, type, id and payload length; then
// each field's number, length and data, with numbers high byte first. The kind has no place on the
// wire. With the single field Text(1, "A1b2") the payload length is 10 and the whole packet is 19
// bytes.
Bytes ExpectedWire(short type, const std::vector<Expected>& fields) {
  std::uint32_t payload = 0;
  // Six is the field's own head, two bytes of number and four of length. The nine header bytes are
  // not counted, so a packet without fields has payload 0.
  for (const Expected& f : fields) payload += 6 + static_cast<std::uint32_t>(f.data.size());
  auto u16 = static_cast<std::uint16_t>(type);
  Bytes wire = {0x02,
                static_cast<std::uint8_t>(u16 >> 8),
                static_cast<std::uint8_t>(u16),
                0x00,
                0x00,  // id: not given yet
                static_cast<std::uint8_t>(payload >> 24),
                static_cast<std::uint8_t>(payload >> 16),
                static_cast<std::uint8_t>(payload >> 8),
                static_cast<std::uint8_t>(payload)};
  for (const Expected& f : fields) {
    auto n = static_cast<std::uint16_t>(f.number);
    auto len = static_cast<std::uint32_t>(f.data.size());
    // For Text(1, "A1b2") the head is 00 01 00 00 00 04, and the data 41 31 62 32 follows it.
    Bytes head = {static_cast<std::uint8_t>(n >> 8),    static_cast<std::uint8_t>(n),
                  static_cast<std::uint8_t>(len >> 24), static_cast<std::uint8_t>(len >> 16),
                  static_cast<std::uint8_t>(len >> 8),  static_cast<std::uint8_t>(len)};
    wire.insert(wire.end(), head.begin(), head.end());
    wire.insert(wire.end(), f.data.begin(), f.data.end());
  }
  return wire;
}

// Each row is checked first as fields in memory and then as bytes, because the bytes can't show a
// wrong kind or a wrong window.
TEST(RequestBuilders, EveryRequestMatchesItsFieldList) {
  for (const Row& row : BuilderRows()) {
    SCOPED_TRACE(row.name);
    PacketPtr packet = row.build();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->GetType(), row.type);
    EXPECT_EQ(packet->GetWindow(), kWindow);

    // Numbers and kinds as built, in ascending order.
    const CPacket::FieldMap& fields = packet->GetFields();
    // Has to be an ASSERT: the loop below steps the iterator once per expected field, so with
    // fewer fields in the packet it would run past the end.
    ASSERT_EQ(fields.size(), row.fields.size());
    auto it = fields.begin();
    for (const Expected& want : row.fields) {
      SCOPED_TRACE(want.number);
      EXPECT_EQ(it->first, want.number);
      // The number is held twice, as the map key and in the field itself, and the two must agree.
      EXPECT_EQ(it->second.GetNumber(), want.number);
      EXPECT_EQ(it->second.GetKind(), want.kind);
      EXPECT_EQ(it->second.GetLength(), want.data.size());
      ++it;
    }

    // The exact bytes on the wire.
    Bytes wire(packet->GetTotalSize());
    // The buffer is exactly GetTotalSize() long, and vectors compare by length as well as content,
    // so a total size that is too large fails below too.
    ASSERT_EQ(packet->Serialize(wire.data(), wire.size()), 1);
    EXPECT_EQ(wire, ExpectedWire(row.type, row.fields));
  }
}

// A received copy of each request reads back through the getters the
// gateway side uses: what was written as text is the same text again.
TEST(RequestBuilders, TextSurvivesTheRoundTrip) {
  // The non-ASCII characters take two or four bytes each in UTF-8. With -1 for the contact id
  // there is no field 5.
  PacketPtr packet = BuildDirectMessage(kWindow, MSG_CHANNEL_OWN, kJose, kCyrillic, -1, kSmile, nullptr, 0, 1);
  ASSERT_NE(packet, nullptr);
  Bytes wire(packet->GetTotalSize());
  ASSERT_EQ(packet->Serialize(wire.data(), wire.size()), 1);
  CPacket back;
  std::size_t used = 0;
  ASSERT_EQ(back.ParseEx(wire.data(), wire.data() + wire.size(), &used), ParseResult::kComplete);
  EXPECT_EQ(used, wire.size());
  EXPECT_EQ(back.GetField(2).GetString(), CString(kJose));
  EXPECT_EQ(back.GetField(4).GetString(), CString(kCyrillic));
  // The four bytes F0 9F 98 80 must come back as the surrogate pair they were made from, two
  // UTF-16 units.
  EXPECT_EQ(back.GetField(8).GetString(), CString(kSmile));
  EXPECT_EQ(back.GetField(6).GetShort(), 1);
  EXPECT_EQ(back.GetField(1).GetByte(), 1);
}

struct Refusal {
  const char* name;
  std::function<PacketPtr()> build;
};

// A builder must answer null when something it can't do without is absent, or when the type or
// byte count is not one it takes. Optional arguments differ: in BuildAddContact(), null just
// leaves a field out.
TEST(RequestBuilders, MissingRequiredArgumentsBuildNothing) {
  ImAccountBlock* noBlock = nullptr;
  const Refusal refusals[] = {
      {"string packet without text", [] { return BuildStringPacket(kWindow, PKT_AUTH_CODE, nullptr); }},
      {"sign in/out with another type", [] { return BuildImSignInOut(kWindow, PKT_LOGOUT, 2, 1, 1); }},
      {"login without user", [] { return BuildLogin(kWindow, nullptr, u"p", 1, 0, 12, 240, 320, 0, u""); }},
      {"login without password", [] { return BuildLogin(kWindow, u"u", nullptr, 1, 0, 12, 240, 320, 0, u""); }},
      {"register without user", [] { return BuildRegister(kWindow, nullptr, u"p", u"m"); }},
      {"register without password", [] { return BuildRegister(kWindow, u"u", nullptr, u"m"); }},
      {"register without mobile", [] { return BuildRegister(kWindow, u"u", u"p", nullptr); }},
      {"forgot details without number", [] { return BuildForgotDetails(kWindow, nullptr); }},
      {"IM accounts without block", [noBlock] { return BuildImAccounts(kWindow, noBlock); }},
      {"add group without name", [] { return BuildAddGroup(kWindow, nullptr); }},
      {"block without user", [] { return BuildBlockUser(kWindow, nullptr, 2); }},
      {"page fetch without address", [] { return BuildPageFetch(kWindow, PKT_FETCH_PAGE, nullptr, u"a=1"); }},
      {"page fetch of another type", [] { return BuildPageFetch(kWindow, PKT_FETCH_IMAGE, u"http://h/", nullptr); }},
      {"image fetch without address", [] { return BuildImageFetch(kWindow, nullptr); }},
      {"message with a negative byte count",
       [] { return BuildDirectMessage(kWindow, 1, u"a", u"b", -1, nullptr, kPhoto, -1, 2); }},
      {"group message with a negative byte count",
       [] { return BuildGroupMessage(kWindow, 1, u"a", u"b", nullptr, 2, kPhoto, -5, 2); }},
      {"upload without photo", [] { return BuildUploadPhoto(kWindow, 1, nullptr, 0, 1); }},
      {"kick without user", [] { return BuildKickUser(kWindow, nullptr, u"r"); }},
      {"kick without room", [] { return BuildKickUser(kWindow, u"u", nullptr); }},
      {"invite without invitee", [] { return BuildGroupChatInvite(kWindow, u"p", nullptr, u"g"); }},
      {"invite without peer and group chat", [] { return BuildGroupChatInvite(kWindow, nullptr, u"i", nullptr); }},
      {"call-back without origin", [] { return BuildCallBack(kWindow, nullptr, u"d", 1); }},
      {"call-back without destination", [] { return BuildCallBack(kWindow, u"o", nullptr, 1); }},
      {"VoIP call without callee", [] { return BuildVoipCall(kWindow, 2, nullptr, 1, u"s", 1, 2); }},
      {"VoIP call without server", [] { return BuildVoipCall(kWindow, 2, u"c", 1, nullptr, 1, 2); }},
      {"VoIP ready without caller", [] { return BuildVoipReady(kWindow, nullptr, 1, u"s", 2, 2); }},
      {"VoIP ready without server", [] { return BuildVoipReady(kWindow, u"c", 1, nullptr, 2, 2); }},
      {"invite friend without number", [] { return BuildInviteFriend(kWindow, nullptr, u"n"); }},
      {"invite friend without name", [] { return BuildInviteFriend(kWindow, u"0170", nullptr); }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // EXPECT lets the loop go on, so one run reports each builder that fails to refuse.
    EXPECT_EQ(r.build(), nullptr);
  }
}

// The login packet never carries the password, whatever it is.
TEST(RequestBuilders, LoginLeavesThePasswordOut) {
  PacketPtr packet = BuildLogin(kWindow, u"user", u"hunter2-\u00e9", 1, 1, 12, 240, 320, 0, u"oem");
  ASSERT_NE(packet, nullptr);
  Bytes wire(packet->GetTotalSize());
  ASSERT_EQ(packet->Serialize(wire.data(), wire.size()), 1);
  const std::string password = "hunter2";
  EXPECT_EQ(std::search(wire.begin(), wire.end(), password.begin(), password.end()), wire.end());
  // Numbers 4 and 6 stay unused, as in the table's login rows, which go from 3 to 5 and from 5 to
  // 7.
  EXPECT_EQ(packet->FindField(4), nullptr);
  EXPECT_EQ(packet->FindField(6), nullptr);
}

}  // namespace
