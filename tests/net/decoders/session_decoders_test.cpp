// The session packets decoded into records: reply texts, alerts, IM gateway
// status, menu entries, emoticon lists, VoIP offers and IM account details.

#include <gtest/gtest.h>

#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "packet_rows.h"
#include "store/network_codes.h"

namespace {

using namespace decoder_test;

// Session packets are given to their decoders, and the results are compared with whole records or
// with a refusal reason. ErrorText and ReplyText work differently from the rest: they return plain
// text, and an unsuitable packet gives an empty string instead of a reason. The record decoders
// check the packet type, the number widths and, for a call offer, the caller's name. Packets are
// built and parsed anew for each check, so nothing carries over between tests.
TEST(ReplyTexts, ErrorTextIsField2OfAnError_ReplyTextField1OfAnOkOrHelpText) {
  // Both fields are filled with different words, so reading the wrong one gives a wrong text and
  // not an empty one.
  const std::vector<CPacketField> both = {Text(1, u"one"), Text(2, u"two")};
  EXPECT_EQ(u"two", ErrorText(Received(PKT_ERROR, both)));
  EXPECT_EQ(u"one", ReplyText(Received(PKT_OK, both)));
  EXPECT_EQ(u"one", ReplyText(Received(PKT_HELP_TEXT, both)));
  // Asked of another type, or absent: empty.
  EXPECT_EQ(u"", ErrorText(Received(PKT_OK, both)));
  // An error packet has a field 1 here, yet ReplyText ignores it. The type is checked before the
  // field is used.
  EXPECT_EQ(u"", ReplyText(Received(PKT_ERROR, both)));
  EXPECT_EQ(u"", ErrorText(Received(PKT_ERROR, {})));
}

TEST(SessionDecoders, EachRecordFromItsFields) {
  // The level is a two-byte number and the text may hold a line feed. Values within a record
  // differ from each other, so that exchanged members would not compare equal.
  EXPECT_EQ((AlertRecord{2, u"Maintenance\nat noon"}),
            *DecodeAlert(Received(PKT_ALERT, {Short(1, 2), Text(2, u"Maintenance\nat noon")})));
  EXPECT_EQ((ImStatusRecord{NET_YAHOO, 2, u"signed out"}),
            *DecodeImStatus(Received(PKT_IM_STATUS, {Byte(1, NET_YAHOO), Byte(2, 2), Text(3, u"signed out")})));
  EXPECT_EQ(
      (ServerMenuEntry{3, 20, u"Themes", u"http://m/t"}),
      *DecodeMenuEntry(Received(PKT_MENU_ENTRY, {Int(1, 3), Int(2, 20), Text(3, u"Themes"), Text(4, u"http://m/t")})));
  EXPECT_EQ((EmoticonListRecord{u":) :(", u":-)"}),
            *DecodeEmoticonList(Received(PKT_EMOTICON_LIST, {Text(1, u":) :("), Text(2, u":-)")})));
  // The number widths are mixed within one offer: field 3 has four bytes and field 5 has two. A
  // sender that used one width for both would be refused.
  EXPECT_EQ((IncomingVoipCall{u"bob", u"detail", 7, u"10.0.0.5:5060", 2}),
            *DecodeVoipOffer(Received(PKT_VOIP_INCOMING, {Text(1, u"bob"), Text(2, u"detail"), Int(3, 7),
                                                          Text(4, u"10.0.0.5:5060"), Short(5, 2)})));
  // The field numbers have gaps (6, 12, 15, 18, 21, 24), so the members cannot be filled by
  // counting fields in the order they arrive.
  EXPECT_EQ((ImAccountsRecord{5, u"t", u"m@msn", u"y", u"a", u"g@gt"}),
            *DecodeImAccounts(Received(PKT_IM_ACCOUNTS, {Int(6, 5), Text(12, u"t"), Text(15, u"m@msn"), Text(18, u"y"),
                                                         Text(21, u"a"), Text(24, u"g@gt")})));
}

TEST(SessionDecoders, RefusalsAndTheirReasons) {
  struct Case {
    const char* what;
    // The decoders run while the table is being built, and the loop below compares the stored
    // reasons. A breakpoint in the loop is therefore too late to see a decoder at work.
    DecodeRefusal got;
    DecodeRefusal expected;
  };
  // Most rows send just the field in question. An offer with a bad kind also needs its caller,
  // because without field 1 the reason would be kMissing. The caller with a control character
  // holds "\a", the bell, between "bo" and "b".
  const Case cases[] = {
      {"an alert level of 4 bytes", DecodeAlert(Received(PKT_ALERT, {Int(1, 1)})).Refusal(), DecodeRefusal::kBadWidth},
      {"an alert of another type", DecodeAlert(Received(PKT_OK, {Short(1, 1)})).Refusal(), DecodeRefusal::kWrongType},
      {"an IM status of 2 bytes", DecodeImStatus(Received(PKT_IM_STATUS, {Byte(1, 2), Short(2, 2)})).Refusal(),
       DecodeRefusal::kBadWidth},
      {"a menu category of 1 byte", DecodeMenuEntry(Received(PKT_MENU_ENTRY, {Byte(1, 3)})).Refusal(),
       DecodeRefusal::kBadWidth},
      {"an offer without caller", DecodeVoipOffer(Received(PKT_VOIP_INCOMING, {Int(3, 1)})).Refusal(),
       DecodeRefusal::kMissing},
      {"an offer with a 1-byte kind",
       DecodeVoipOffer(Received(PKT_VOIP_INCOMING, {Text(1, u"bob"), Byte(5, 2)})).Refusal(), DecodeRefusal::kBadWidth},
      {"a caller with a control character", DecodeVoipOffer(Received(PKT_VOIP_INCOMING, {Text(1, u"bo\ab")})).Refusal(),
       DecodeRefusal::kControlCharacter},
      {"IM accounts with a short number", DecodeImAccounts(Received(PKT_IM_ACCOUNTS, {Short(6, 5)})).Refusal(),
       DecodeRefusal::kBadWidth},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
  // Absent fields read as nothing.
  EXPECT_EQ(AlertRecord{}, *DecodeAlert(Received(PKT_ALERT, {})));
  // A menu entry without fields is still taken and equals a default record, unlike an offer, which
  // is refused without its caller.
  EXPECT_EQ(ServerMenuEntry{}, *DecodeMenuEntry(Received(PKT_MENU_ENTRY, {})));
}

}  // namespace
