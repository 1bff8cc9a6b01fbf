// The login reply decoder: what each field becomes, what an absent field
// reads as, and which replies are refused.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "net/login_reply.h"
#include "net/packet.h"
#include "net/packet_types.h"

namespace {

// Builds login replies field by field, passes them through the wire format and checks what
// DecodeLoginReply makes of them. FullReply is the accepted reply the other cases start from; each
// table case changes one thing in it, so a refusal can be traced to that change. An accepted
// result tests true and is read through the arrow, while a refused one tests false and gives its
// reason through Refusal.
void AddText(CPacket& p, short number, const char16_t* text) {
  CPacketField f;
  f.InitString(number, text);
  p.AddField(f);
}
void AddByte(CPacket& p, short number, BYTE value) {
  CPacketField f;
  f.InitByte(number, value);
  p.AddField(f);
}
void AddInt(CPacket& p, short number, int value) {
  CPacketField f;
  f.InitInt(number, value);
  p.AddField(f);
}
void AddBytes(CPacket& p, short number, std::vector<BYTE> bytes) {
  CPacketField f;
  f.InitBytes(number, bytes.data(), static_cast<DWORD>(bytes.size()));
  p.AddField(f);
}

// As the transport hands it over: through the wire and back, so that every
// field is plain bytes.
CPacket ThroughTheWire(const CPacket& sent) {
  std::vector<BYTE> wire(sent.GetTotalSize());
  // ASSERT cannot be used in a function that returns a value, so a failure here or in the parse is
  // only recorded and the packet is returned anyway.
  EXPECT_EQ(1, sent.Serialize(wire.data(), wire.size()));
  CPacket back;
  std::size_t used = 0;
  EXPECT_EQ(ParseResult::kComplete, back.ParseEx(wire.data(), wire.data() + wire.size(), &used));
  return back;
}

CPacket FullReply() {
  CPacket p(PKT_LOGIN_OK, nullptr);
  AddText(p, 1, u"+441234567890");
  AddByte(p, 2, 1);
  AddText(p, 3, u"Caf\u00e9 opens at 9");
  AddByte(p, 4, 1);
  AddText(p, 5, u"1:sip.example.net;2:10.0.0.2;");
  AddByte(p, 6, 1);
  // The only flag sent as 0, between two that are set, so a decoder that mixed up neighbouring
  // flags would be noticed.
  AddByte(p, 7, 0);
  AddByte(p, 8, 7);
  // Fields 11 and 12 are matched to no member by the tests; the decoder has to accept a reply that
  // carries them.
  AddText(p, 11, u"unused");
  AddText(p, 12, u"unused too");
  AddText(p, 13, u"http://mail.example.net/inbox");
  AddInt(p, 14, 42);
  AddByte(p, 17, 1);
  return p;
}

TEST(LoginReply, EveryFieldLandsInItsMember) {
  const Decoded<LoginReply> reply = DecodeLoginReply(ThroughTheWire(FullReply()));
  ASSERT_TRUE(reply);
  EXPECT_EQ(CString(u"+441234567890"), reply->mobileNumber);
  EXPECT_TRUE(reply->accountActivated);
  EXPECT_EQ(CString(u"Caf\u00e9 opens at 9"), reply->announcement);
  EXPECT_EQ(1, reply->showAnnouncement);
  EXPECT_EQ(CString(u"1:sip.example.net;2:10.0.0.2;"), reply->sipServerList);
  EXPECT_TRUE(reply->msnConfigured);
  EXPECT_FALSE(reply->aimConfigured);
  EXPECT_TRUE(reply->yahooConfigured) << "any non-zero byte means stored";
  EXPECT_EQ(CString(u"http://mail.example.net/inbox"), reply->mailUrl);
  EXPECT_EQ(42, reply->newMailCount);
  EXPECT_TRUE(reply->gtalkConfigured);
}

TEST(LoginReply, AbsentFieldsReadAsZeroOrEmpty) {
  const Decoded<LoginReply> reply = DecodeLoginReply(ThroughTheWire(CPacket(PKT_LOGIN_OK, nullptr)));
  ASSERT_TRUE(reply);
  EXPECT_EQ(LoginReply{}, *reply);
}

TEST(LoginReply, AcceptedAndRefusedReplies) {
  struct Case {
    const char* name;
    std::function<void(CPacket&)> change;
    // Holds the reason and, for a bad width, the field number and the width wanted: kBadWidth, 14,
    // 4 means field 14 should have had 4 bytes.
    Refused want;  // kNone: accepted
  };
  auto replaced = [](short number, std::vector<BYTE> bytes) {
    // Captures by value because the returned function runs long after the arguments of replaced
    // are gone.
    return [number, bytes](CPacket& p) {
      CPacket copy(p.GetType(), nullptr);
      for (const auto& [n, field] : p.GetFields()) {
        // The old field is left out because parsing keeps the first field of a repeated number,
        // which would hide the replacement.
        if (n != number) copy.AddField(field);
      }
      AddBytes(copy, number, bytes);
      p = copy;
    };
  };
  const std::vector<Case> cases = {
      {"as built", [](CPacket&) {}, DecodeRefusal::kNone},
      {"show announcement 2 is kept as sent", replaced(4, {2}), DecodeRefusal::kNone},
      {"empty texts", replaced(1, {}), DecodeRefusal::kNone},
      {"a negative mail count", replaced(14, {0xFF, 0xFF, 0xFF, 0xFE}), DecodeRefusal::kNone},
      {"another packet type", [](CPacket& p) { p.SetType(PKT_OK); }, DecodeRefusal::kWrongType},
      {"an error in its place", [](CPacket& p) { p.SetType(PKT_ERROR); }, DecodeRefusal::kWrongType},
      {"activated flag with no byte", replaced(2, {}), Refused(DecodeRefusal::kBadWidth, 2, 1)},
      {"activated flag of two bytes", replaced(2, {0, 1}), Refused(DecodeRefusal::kBadWidth, 2, 1)},
      {"Google Talk flag of four bytes", replaced(17, {0, 0, 0, 1}), Refused(DecodeRefusal::kBadWidth, 17, 1)},
      {"mail count cut to two bytes", replaced(14, {0, 42}), Refused(DecodeRefusal::kBadWidth, 14, 4)},
      {"mail count of eight bytes", replaced(14, {0, 0, 0, 0, 0, 0, 0, 42}), Refused(DecodeRefusal::kBadWidth, 14, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh reply, since change alters the packet in place.
    CPacket p = FullReply();
    c.change(p);
    const Decoded<LoginReply> reply = DecodeLoginReply(ThroughTheWire(p));
    EXPECT_EQ(c.want == DecodeRefusal::kNone, static_cast<bool>(reply));
    EXPECT_EQ(c.want, reply.Refusal()) << DescribeRefused(reply.Refusal());
  }
  CPacket negative = FullReply();
  replaced(14, {0xFF, 0xFF, 0xFF, 0xFE})(negative);
  // The bytes FF FF FF FE, highest first, are 2^32 - 2, which reads as -2 in a signed 32-bit int.
  // The table only shows that such a count is accepted; this checks its value, on a packet that
  // has not been through the wire.
  EXPECT_EQ(-2, DecodeLoginReply(negative)->newMailCount);
}

}  // namespace
