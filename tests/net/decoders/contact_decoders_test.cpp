// The contact list packets decoded into records: where each field lands,
// what an absent field reads as, and which rows are refused and why. Names
// the gateway confirmed are taken as sent; only what cannot be kept safely
// is refused.

#include <gtest/gtest.h>

#include "net/contact_decoders.h"
#include "net/packet_types.h"
#include "packet_rows.h"
#include "store/contact_store.h"

namespace {

using namespace decoder_test;

// Supplies a complete, acceptable contact row that the contact tests change one field at a time
// through With and Without, so a refusal points to the changed field. Rows pass through Received
// into a decoder, and the resulting record is compared whole. Three records are then followed into
// the store's types: a contact through ToContact, a group through ToHeader and a presence change
// through ApplyTo. The refusal tables pair a row with its expected reason, where kNone means that
// the row is taken.
std::vector<CPacketField> FullContact() {
  return {Int(1, 42),           Int(2, 3),   Text(3, u"Ann Lee"), Text(8, u"+4412345"), Text(12, u"ann"),  Byte(13, 4),
          Text(14, u"ann@msn"), Byte(15, 3), Text(16, u"annaim"), Byte(17, 1),          Text(18, u"anny"), Byte(19, 0),
          Text(22, u"ann@gt"),  Byte(23, 2)};
}

TEST(ContactDecoder, EveryFieldLandsInItsMember) {
  const Decoded<ContactRecord> record = DecodeContact(Received(PKT_CONTACT, FullContact()));
  ASSERT_TRUE(record);
  // The record is compared whole, so a member added to ContactRecord and to its comparison needs a
  // value here as well if FullContact sends it. The five presences (4, 3, 1, 0, 2) all differ, so
  // two exchanged fields would be noticed.
  ContactRecord expected;
  expected.id = 42;
  expected.groupId = 3;
  expected.displayName = u"Ann Lee";
  expected.mobileNumber = u"+4412345";
  expected.userName = u"ann";
  expected.presence = 4;
  expected.msnId = u"ann@msn";
  expected.msnPresence = 3;
  expected.aimId = u"annaim";
  expected.aimPresence = 1;
  expected.yahooId = u"anny";
  expected.yahooPresence = 0;
  expected.gtalkId = u"ann@gt";
  expected.gtalkPresence = 2;
  EXPECT_EQ(expected, *record);

  // The store's contact: every presence in its place (0 is offline).
  const CContact contact = record->ToContact();
  EXPECT_EQ(4, contact.m_presence);
  EXPECT_EQ(3, contact.m_msnPresence);
  EXPECT_EQ(1, contact.m_aimPresence);
  // Field 19 was sent as 0, and in a full contact row that is a real value: offline. In a presence
  // packet 0 has another meaning, namely no change.
  EXPECT_EQ(PRESENCE_OFFLINE, contact.m_yahooPresence);
  EXPECT_EQ(2, contact.m_gtalkPresence);
  EXPECT_EQ(u"anny", contact.m_yahooId);
  // Contacts and group headings share the type CContact, so a converted contact must not pass for
  // a heading.
  EXPECT_FALSE(contact.IsGroupHeader());
}

// The table holds both sides of the line. Odd but storable text, such as a blank or a ';' in an
// identity or letters in a mobile number, is taken. Absent ids, ids out of range, wrong widths,
// overlong names and control characters are refused.
TEST(ContactDecoder, RowsAreRefusedOnlyForWhatCannotBeKept) {
  struct Case {
    const char* what;
    std::vector<CPacketField> fields;
    DecodeRefusal refusal;  // kNone: taken
  };
  // These two lengths pin the bound as inclusive: a name of exactly kMaxReceivedName characters is
  // kept, and one character more gives kTooLong.
  const CString longest(u'n', decoders::kMaxReceivedName);
  const CString tooLong(u'n', decoders::kMaxReceivedName + 1);
  const Case cases[] = {
      {"only the ids", {Int(1, 5), Int(2, 0)}, DecodeRefusal::kNone},
      {"a display name over 100 characters", With(FullContact(), Text(3, CString(u'd', 150))), DecodeRefusal::kNone},
      {"the longest name kept", With(FullContact(), Text(3, longest)), DecodeRefusal::kNone},
      {"an identity with a blank", With(FullContact(), Text(14, u"ann lee@msn")), DecodeRefusal::kNone},
      {"an identity with a ';'", With(FullContact(), Text(18, u"ann;y")), DecodeRefusal::kNone},
      {"a mobile number with letters", With(FullContact(), Text(8, u"0800-ANN")), DecodeRefusal::kNone},
      {"no contact id", Without(FullContact(), 1), DecodeRefusal::kMissing},
      {"no group id", Without(FullContact(), 2), DecodeRefusal::kMissing},
      {"contact id 0", With(FullContact(), Int(1, 0)), DecodeRefusal::kOutOfRange},
      {"a negative group id", With(FullContact(), Int(2, -1)), DecodeRefusal::kOutOfRange},
      {"a 2-byte contact id", With(FullContact(), Short(1, 42)), DecodeRefusal::kBadWidth},
      {"a 4-byte presence", With(FullContact(), Int(13, 1)), DecodeRefusal::kBadWidth},
      {"a display name over the buffer", With(FullContact(), Text(3, tooLong)), DecodeRefusal::kTooLong},
      {"an identity over the buffer", With(FullContact(), Text(22, tooLong)), DecodeRefusal::kTooLong},
      {"a control character in a name", With(FullContact(), Text(3, u"Ann\nLee")), DecodeRefusal::kControlCharacter},
      {"a control character in an identity", With(FullContact(), Text(12, u"a\x1b")), DecodeRefusal::kControlCharacter},
  };
  for (const Case& c : cases) {
    const Decoded<ContactRecord> record = DecodeContact(Received(PKT_CONTACT, c.fields));
    // A record must test true exactly when its reason is kNone. Both views are checked, because
    // callers may use either one.
    EXPECT_EQ(c.refusal == DecodeRefusal::kNone, static_cast<bool>(record)) << c.what;
    EXPECT_EQ(c.refusal, record.Refusal()) << c.what;
  }
  // The row is a complete contact sent under the group type, so the type is refused even when the
  // fields would fit.
  EXPECT_EQ(DecodeRefusal::kWrongType, DecodeContact(Received(PKT_GROUP, FullContact())).Refusal());
}

TEST(GroupDecoder, AGroupNeedsItsIdAndAName) {
  struct Case {
    const char* what;
    std::vector<CPacketField> fields;
    DecodeRefusal refusal;
  };
  // Group id 0 is taken here, while contact id 0 is refused in the contact table. The lowest
  // accepted id is thus 0 for groups and 1 for contacts. A group's name is required, though,
  // unlike the requester's address further down.
  const Case cases[] = {
      {"a group", {Int(1, 7), Text(2, u"Friends; old")}, DecodeRefusal::kNone},
      {"group 0", {Int(1, 0), Text(2, u"General")}, DecodeRefusal::kNone},
      {"no name", {Int(1, 7)}, DecodeRefusal::kMissing},
      {"no id", {Text(2, u"Friends")}, DecodeRefusal::kMissing},
      {"a negative id", {Int(1, -2), Text(2, u"Friends")}, DecodeRefusal::kOutOfRange},
      {"a 1-byte id", {Byte(1, 7), Text(2, u"Friends")}, DecodeRefusal::kBadWidth},
      {"a tab in the name", {Int(1, 7), Text(2, u"Fri\tends")}, DecodeRefusal::kControlCharacter},
      {"a name over the buffer",
       {Int(1, 7), Text(2, CString(u'g', decoders::kMaxReceivedName + 1))},
       DecodeRefusal::kTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refusal, DecodeGroup(Received(PKT_GROUP, c.fields)).Refusal()) << c.what;
  }
  const Decoded<GroupRecord> group = DecodeGroup(Received(PKT_GROUP, {Int(1, 7), Text(2, u"Friends")}));
  ASSERT_TRUE(group);
  EXPECT_EQ((GroupRecord{7, u"Friends"}), *group);
  // A group is stored as a CContact that acts as a heading. Its own id is 0, which no decoded
  // contact can have, and the group's id goes into m_groupId.
  const CContact header = group->ToHeader();
  EXPECT_TRUE(header.IsGroupHeader());
  EXPECT_EQ(0, header.m_id);
  EXPECT_EQ(7, header.m_groupId);
  EXPECT_EQ(u"Friends", header.m_groupName);
}

TEST(PresenceDecoder, EachNetworkHasItsFieldAndZeroLeavesItUnchanged) {
  // The field numbers run 2, 3, 4, 5 and then 7, so the last network's field does not follow on
  // from the others. The value 99 passes unchanged, which shows that the decoder sets no upper
  // limit as low as the known presence codes.
  const Decoded<PresenceRecord> presence =
      DecodePresence(Received(PKT_PRESENCE, {Int(1, 42), Byte(2, 4), Byte(3, 3), Byte(4, 2), Byte(5, 1), Byte(7, 99)}));
  ASSERT_TRUE(presence);
  EXPECT_EQ((PresenceRecord{42, 4, 3, 2, 1, 99}), *presence);

  // Applied to the store, each byte reaches its own network.
  CContactStore store;
  // The contact has to be in the store before the record is applied, under the id 42 that field 1
  // names, for FindById to return it afterwards.
  CContact contact;
  // The identities are passed with "anny" before "annaim", whereas the contact packet has them the
  // other way round (fields 16 and 18). Keep that in mind when changing these arguments.
  contact.Construct(42, 0, u"Ann", u"", u"ann", 1, u"ann@msn", u"anny", u"annaim", u"ann@gt", 1, 1, 1, 1, u"");
  store.Insert(contact);
  presence->ApplyTo(store);
  CContact after;
  ASSERT_TRUE(store.FindById(42, &after));
  EXPECT_EQ(4, after.m_presence);
  EXPECT_EQ(3, after.m_msnPresence);
  EXPECT_EQ(2, after.m_aimPresence);
  EXPECT_EQ(1, after.m_yahooPresence);
  EXPECT_EQ(99, after.m_gtalkPresence);

  // Absent bytes: unchanged.
  const Decoded<PresenceRecord> only = DecodePresence(Received(PKT_PRESENCE, {Int(1, 42), Byte(4, 3)}));
  ASSERT_TRUE(only);
  // An absent byte is recorded as 0. With field 4 alone sent as 3, the third presence is 3 and the
  // other four read 0, meaning unchanged.
  EXPECT_EQ((PresenceRecord{42, 0, 0, 3, 0, 0}), *only);

  // The three refusals follow the contact's own rules: the id must be there, it must be at least
  // 1, and a presence is a single byte. Short(5, 1) is refused although its value would fit in a
  // byte.
  EXPECT_EQ(DecodeRefusal::kMissing, DecodePresence(Received(PKT_PRESENCE, {Byte(2, 1)})).Refusal());
  EXPECT_EQ(DecodeRefusal::kOutOfRange, DecodePresence(Received(PKT_PRESENCE, {Int(1, 0), Byte(2, 1)})).Refusal());
  EXPECT_EQ(DecodeRefusal::kBadWidth, DecodePresence(Received(PKT_PRESENCE, {Int(1, 42), Short(5, 1)})).Refusal());
}

TEST(ContactRequestDecoder, ARequestIsTakenUnlessItsNameCannotBeShown) {
  struct Case {
    const char* what;
    std::vector<CPacketField> fields;
    DecodeRefusal refusal;
  };
  // The name and the address have separate bounds, kMaxReceivedName and kMaxReceivedAddress. The
  // address may be absent, but the requester may not. The delete character 0x7f counts as a
  // control character, just like those below the blank.
  const Case cases[] = {
      {"a request", {Text(1, u"ivan"), Text(2, u"http://p/ivan")}, DecodeRefusal::kNone},
      {"a name with a blank and a ';'", {Text(1, u"iv an;x"), Text(2, u"http://p")}, DecodeRefusal::kNone},
      {"no profile address", {Text(1, u"ivan")}, DecodeRefusal::kNone},
      {"no requester", {Text(2, u"http://p/ivan")}, DecodeRefusal::kMissing},
      {"a control character", {Text(1, u"iv\x7fn")}, DecodeRefusal::kControlCharacter},
      {"a name over the buffer", {Text(1, CString(u'i', decoders::kMaxReceivedName + 1))}, DecodeRefusal::kTooLong},
      {"an address over its bound",
       {Text(1, u"ivan"), Text(2, CString(u'p', decoders::kMaxReceivedAddress + 1))},
       DecodeRefusal::kTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refusal, DecodeContactRequest(Received(PKT_CONTACT_REQUEST, c.fields)).Refusal()) << c.what;
  }
  const Decoded<ContactRequestRecord> request =
      DecodeContactRequest(Received(PKT_CONTACT_REQUEST, {Text(1, u"ivan"), Text(2, u"http://p/ivan")}));
  ASSERT_TRUE(request);
  EXPECT_EQ((ContactRequestRecord{u"ivan", u"http://p/ivan"}), *request);
}

TEST(FileReceivedDecoder, PromptAndAddress) {
  // The prompt is text to be displayed, so its line feed is kept. The fields are numbered 4 and 5,
  // not 1 and 2.
  const Decoded<FileReceivedRecord> file =
      DecodeFileReceived(Received(PKT_FILE_RECEIVED, {Text(4, u"Bob sends a.jpg.\nOpen?"), Text(5, u"http://f/1")}));
  ASSERT_TRUE(file);
  EXPECT_EQ((FileReceivedRecord{u"Bob sends a.jpg.\nOpen?", u"http://f/1"}), *file);
  // An address gets the stricter rule: a carriage return or line feed in it is refused, while the
  // prompt beside it could have held one.
  EXPECT_EQ(DecodeRefusal::kControlCharacter,
            DecodeFileReceived(Received(PKT_FILE_RECEIVED, {Text(4, u"x"), Text(5, u"http://f/\r\n1")})).Refusal());
}

}  // namespace
