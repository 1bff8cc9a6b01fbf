// The test gateway's catalogue: it reads every request the client builds,
// with the widths the client writes, and builds every reply and
// notification at the widths the client reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "gateway/catalogue.h"
#include "net/packet.h"
#include "net/packet_types.h"

namespace {

using namespace catalogue_test;
using gateway::Direction;
using gateway::FieldType;

// The packet as the gateway sees it: serialized by the client, parsed back.
CPacket OverTheWire(const CPacket& sent, short id) {
  CPacket copy = sent;
  copy.SetId(id);
  std::vector<BYTE> wire(copy.GetTotalSize());
  EXPECT_EQ(copy.Serialize(wire.data(), wire.size()), 1);
  CPacket received;
  std::size_t used = 0;
  EXPECT_EQ(received.ParseEx(wire.data(), wire.data() + wire.size(), &used), ParseResult::kComplete);
  return received;
}

bool KindFits(PacketFieldKind kind, FieldType type) {
  switch (type) {
    case FieldType::kByte:
      return kind == FIELD_BYTE;
    case FieldType::kShort:
      return kind == FIELD_SHORT;
    case FieldType::kInt:
      return kind == FIELD_INT;
    case FieldType::kShortOrInt:
      return kind == FIELD_SHORT || kind == FIELD_INT;
    case FieldType::kText:
    case FieldType::kBytes:
      return kind == FIELD_BYTES;
  }
  return false;
}

// An enabled IM account without user name carries int 0 where the user name
// and password go; that is the one place a request's width differs from the
// catalogue's.
bool IsEmptyAccountSlot(short type, short number, PacketFieldKind kind) {
  static const std::set<short> slots = {15, 16, 18, 19, 21, 22, 24, 25};
  return type == PKT_SET_IM_ACCOUNTS && kind == FIELD_INT && slots.count(number);
}

TEST(GatewayCatalogue, ReadsEveryRequestTheClientBuilds) {
  for (const Row& row : BuilderRows()) {
    SCOPED_TRACE(row.name);
    PacketPtr built = row.build();
    ASSERT_NE(built, nullptr);
    const gateway::PacketSpec* spec = gateway::FindSpec(row.type, Direction::kToGateway);
    ASSERT_NE(spec, nullptr);
    EXPECT_NE(spec->direction, Direction::kToClient);

    gateway::DecodedPacket decoded = gateway::Decode(OverTheWire(*built, 7), Direction::kToGateway);
    EXPECT_TRUE(decoded.known);
    EXPECT_EQ(decoded.name, spec->name);
    EXPECT_EQ(decoded.id, 7);
    ASSERT_EQ(decoded.fields.size(), row.fields.size());
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      const Expected& want = row.fields[i];
      const gateway::DecodedField& got = decoded.fields[i];
      SCOPED_TRACE(want.number);
      EXPECT_EQ(got.number, want.number);
      EXPECT_NE(got.label, "?") << "the catalogue does not list this field";
      EXPECT_EQ(got.bytes, want.data);
      if (IsEmptyAccountSlot(row.type, want.number, want.kind)) continue;
      EXPECT_TRUE(KindFits(want.kind, got.type)) << "built at another width than the catalogue reads";
      if (got.type == FieldType::kText && got.wellFormed) {
        EXPECT_EQ(got.text, std::string(want.data.begin(), want.data.end()));
      }
    }
  }
}

TEST(GatewayCatalogue, ReadableFormNamesTypeAndFieldsAndHidesSecrets) {
  PacketPtr reg = BuildRegister(kWindow, kJose, u"p\u00e4ssw0rd", u"0170");
  ASSERT_NE(reg, nullptr);
  const std::string line = gateway::DescribeRequest(OverTheWire(*reg, 3));
  EXPECT_EQ(line,
            "PKT_REGISTER (100) id 3 {1 version=1, 2 user name=\"Jos\xC3\xA9\", "
            "3 password=<secret, 9 bytes>, 4 mobile number=\"0170\"}");

  ImAccountBlock block;
  block.accounts[ImAccountBlock::MSN] = {u"m", u"hunter2", 1};
  PacketPtr accounts = BuildImAccounts(kWindow, &block);
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(gateway::DescribeRequest(OverTheWire(*accounts, 1)).find("hunter2"), std::string::npos);

  PacketPtr answer = BuildLoginResponse(kWindow, 123456);
  EXPECT_EQ(gateway::DescribeRequest(OverTheWire(*answer, 1)),
            "PKT_LOGIN_RESPONSE (202) id 1 {1 answer=<secret, 4 bytes>}");

  // Unknown types and fields, bytes and text that is not text stay readable.
  CPacket odd(1234, nullptr);
  CPacketField f;
  f.InitBytes(9, "\x01\x02\n", 3);
  odd.AddField(f);
  EXPECT_EQ(gateway::Decode(odd, Direction::kToGateway).ToString(), "type 1234 (1234) id 0 {9 ?=<3 bytes: 01020a>}");

  PacketPtr photo = BuildUploadPhoto(kWindow, 1, kPhoto, sizeof kPhoto, 1);
  EXPECT_EQ(gateway::DescribeRequest(OverTheWire(*photo, 2)),
            "PKT_UPLOAD_PHOTO (504) id 2 {1 field 1=1, 2 photo=<7 bytes: 00ffd802007f80>, 4 field 4=1}");
}

// Every packet the gateway sends, built by name with one value per field,
// reaches the client at the width its reader decodes.
TEST(GatewayCatalogue, BuildsEveryReplyAtTheWidthTheClientReads) {
  int count = 0;
  for (const gateway::PacketSpec& spec : gateway::Catalogue()) {
    if (spec.direction != Direction::kToClient) continue;
    SCOPED_TRACE(spec.name);
    ++count;
    std::vector<gateway::FieldValue> values;
    for (const gateway::FieldSpec& f : spec.fields) {
      if (f.type == FieldType::kText || f.type == FieldType::kBytes)
        values.emplace_back(f.number, std::u16string_view(u"Zo\u00eb \u20ac"));
      else
        values.emplace_back(f.number, -2);
    }
    std::string error;
    std::optional<CPacket> packet = gateway::BuildPacket(spec.name, values, 11, &error);
    ASSERT_TRUE(packet.has_value()) << error;
    EXPECT_EQ(packet->GetType(), spec.type);
    CPacket received = OverTheWire(*packet, 11);
    EXPECT_EQ(received.GetId(), 11);
    ASSERT_EQ(received.GetFields().size(), spec.fields.size());
    for (const gateway::FieldSpec& f : spec.fields) {
      SCOPED_TRACE(f.number);
      CPacketField got = received.GetField(f.number);
      switch (f.type) {
        case FieldType::kByte:
          EXPECT_EQ(got.GetLength(), 1u);
          EXPECT_EQ(got.GetByte(), 254);
          break;
        case FieldType::kShort:
          EXPECT_EQ(got.GetLength(), 2u);
          EXPECT_EQ(got.GetShort(), -2);
          break;
        case FieldType::kInt:
        case FieldType::kShortOrInt:
          EXPECT_EQ(got.GetLength(), 4u);
          EXPECT_EQ(got.GetInt(), -2);
          break;
        case FieldType::kText:
        case FieldType::kBytes:
          EXPECT_EQ(got.GetLength(), 8u);  // "Zo" 2 + e-diaeresis 2 + " " 1 + euro 3
          EXPECT_EQ(got.GetString(), CString(u"Zo\u00eb \u20ac"));
          break;
      }
    }
  }
  EXPECT_EQ(count, 28);  // every gateway-to-client type
}

TEST(GatewayCatalogue, WidthsWhereTheFlowsDecide) {
  // The incoming call offer carries a 16-bit field 5.
  std::optional<CPacket> offer =
      gateway::BuildPacket("PKT_VOIP_INCOMING", {{1, "alice"}, {2, ""}, {3, 2}, {4, "sip.test"}, {5, 1}});
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->GetField(5).GetKind(), FIELD_SHORT);
  // The received message carries an int group chat id; the sent group
  // message a short kind in the same number.
  EXPECT_EQ(gateway::FindSpec(PKT_MESSAGE, Direction::kToClient)->FindField(5)->type, FieldType::kInt);
  EXPECT_EQ(gateway::FindSpec(PKT_MESSAGE, Direction::kToGateway)->FindField(5)->type, FieldType::kShortOrInt);
  // The call request's field 5 tells the first request (1) from the confirmed one (0).
  PacketPtr confirmed = BuildVoipCall(kWindow, 2, u"bob", 1, u"s", VOIP_CALL_CONFIRMED, 2);
  const gateway::DecodedPacket call = gateway::Decode(OverTheWire(*confirmed, 1), Direction::kToGateway);
  ASSERT_NE(call.Find(5), nullptr);
  EXPECT_EQ(call.Find(5)->label, "first request");
  EXPECT_EQ(call.Find(5)->number_value, 0);
}

TEST(GatewayCatalogue, BuildRefusesWhatTheClientCouldNotRead) {
  struct Case {
    const char* name;
    std::vector<gateway::FieldValue> fields;
    const char* error;
  };
  const Case cases[] = {
      {"PKT_NOPE", {}, "unknown packet PKT_NOPE"},
      {"PKT_GROUP", {{3, "x"}}, "PKT_GROUP has no field 3"},
      {"PKT_GROUP", {{1, "x"}}, "field 1 (group id) is int, not text"},
      {"PKT_GROUP", {{2, 5}}, "field 2 (group name) is text, not a number"},
      {"PKT_ROOM_PAGES", {{1, 256}}, "field 1 (pages): 256 does not fit a byte"},
      {"PKT_ALERT", {{1, 70000}}, "field 1 (level): 70000 does not fit a short"},
      {"PKT_MAIL_COUNT", {{1, std::int64_t{1} << 33}}, "field 1 (unread mail): 8589934592 does not fit an int"},
      {"PKT_OK", {{1, "a"}, {1, "b"}}, "field 1 (text) given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(gateway::BuildPacket(c.name, c.fields, 0, &error).has_value());
    EXPECT_EQ(error, c.error);
  }
  // Raw bytes go out as they are, whatever the catalogue says: a gateway
  // that misbehaves on purpose.
  std::optional<CPacket> odd = gateway::BuildPacket("PKT_MAIL_COUNT", {{1, gateway::Raw({0x00, 0x07})}});
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->GetField(1).GetLength(), 2u);
  // Short names work too.
  EXPECT_TRUE(gateway::BuildPacket("OK", {}).has_value());
}

TEST(GatewayCatalogue, BuildsFromAScriptLine) {
  std::string error;
  std::optional<CPacket> contact =
      gateway::BuildPacketFromText("PKT_CONTACT 1=42 2=-1 3=\"Zo\xC3\xAB \\\"Z\\\\\" 13=1 12=hex:00ff", 9, &error);
  ASSERT_TRUE(contact.has_value()) << error;
  EXPECT_EQ(contact->GetType(), PKT_CONTACT);
  EXPECT_EQ(contact->GetId(), 9);
  EXPECT_EQ(contact->GetField(1).GetInt(), 42);
  EXPECT_EQ(contact->GetField(2).GetInt(), -1);
  EXPECT_EQ(contact->GetField(3).GetString(), CString(u"Zo\u00eb \"Z\\"));
  EXPECT_EQ(contact->GetField(13).GetByte(), 1);
  EXPECT_EQ(contact->GetField(12).GetLength(), 2u);
  EXPECT_TRUE(gateway::BuildPacketFromText("PKT_CONTACT_LIST_END", 0, &error).has_value());

  const char* const bad[] = {
      "",                    // no name
      "PKT_OK 1",            // no value
      "PKT_OK x=\"a\"",      // no number
      "PKT_OK 1=\"open",     // quote not closed
      "PKT_OK 1=hex:0",      // odd hex
      "PKT_GROUP 1=12ab",    // not a number
      "PKT_OK 99999=\"a\"",  // number out of range
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    error.clear();
    EXPECT_FALSE(gateway::BuildPacketFromText(line, 0, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
