// The chat packets decoded into records: messages, group chat openings,
// name lists and emoticon pictures. (Room rows and page counts have their
// table in tests/messaging/rooms.)

#include <gtest/gtest.h>

#include "net/chat_decoders.h"
#include "net/packet_types.h"
#include "packet_rows.h"

namespace {

using namespace decoder_test;

// Chat packets are built from numbered fields, sent through the wire form by Received, and handed
// to one decoder per packet type. A decoder answers with a Decoded value that tests true and holds
// the record, or with a reason read through Refusal(). The tests share no state, so they can run
// in any order. Between them they fix which fields may be absent, which widths a number may have,
// and where a control character is refused.
TEST(MessageDecoder, EveryFieldLandsInItsMemberAndAbsentOnesReadAsNothing) {
  const Decoded<ChatMessageRecord> full = DecodeMessage(
      Received(PKT_MESSAGE, {Byte(1, MSG_CHANNEL_MSN), Text(2, u"cy@msn"), Byte(3, CHAT_KIND_PRIVATE), Text(4, u"me"),
                             Int(5, 4711), Short(6, 6), Text(8, u"hi :)\nthere"), Byte(9, 1), Text(11, u":)")}));
  ASSERT_TRUE(full);
  EXPECT_EQ(
      (ChatMessageRecord{MSG_CHANNEL_MSN, u"cy@msn", CHAT_KIND_PRIVATE, u"me", 4711, 6, u"hi :)\nthere", 1, u":)"}),
      *full);

  // A message has no required field, so a packet with none still decodes to a default record.
  const Decoded<ChatMessageRecord> bare = DecodeMessage(Received(PKT_MESSAGE, {}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(ChatMessageRecord{}, *bare);
  // The default is -1 and not 0, so an absent field 5 can be told from a group id of 0 that was
  // sent.
  EXPECT_EQ(-1, bare->groupId) << "no field 5: no group id";
}

TEST(MessageDecoder, ANumberFieldOfAnotherWidthIsRefused) {
  const std::vector<CPacketField> good = {Byte(1, 1), Byte(3, 1), Int(5, 1), Short(6, 1), Byte(9, 0)};
  ASSERT_TRUE(DecodeMessage(Received(PKT_MESSAGE, good)));
  // With swaps out the field of the same number, so one width is wrong per pass. Short(1, 1) keeps
  // the value 1 but sends two bytes where one is read.
  for (const CPacketField& wrong : {Short(1, 1), Int(3, 1), Short(5, 1), Byte(6, 1), Int(9, 1)}) {
    EXPECT_EQ(DecodeRefusal::kBadWidth, DecodeMessage(Received(PKT_MESSAGE, With(good, wrong))).Refusal())
        << "field " << wrong.GetNumber();
  }
  // The fields are the accepted ones, which leaves the packet type as the reason for the refusal.
  EXPECT_EQ(DecodeRefusal::kWrongType, DecodeMessage(Received(PKT_ALERT, good)).Refusal());
}

TEST(GroupChatOpenedDecoder, TheIdIsNeeded_ThePeerMayBeEmpty) {
  const Decoded<GroupChatOpenedRecord> opened =
      DecodeGroupChatOpened(Received(PKT_GROUP_CHAT_OPENED, {Text(1, u"gc-1"), Text(2, u"bob")}));
  ASSERT_TRUE(opened);
  EXPECT_EQ((GroupChatOpenedRecord{u"gc-1", u"bob"}), *opened);
  EXPECT_TRUE(DecodeGroupChatOpened(Received(PKT_GROUP_CHAT_OPENED, {Text(1, u"gc-1")})));
  EXPECT_EQ(DecodeRefusal::kMissing,
            DecodeGroupChatOpened(Received(PKT_GROUP_CHAT_OPENED, {Text(2, u"bob")})).Refusal());
  // A line feed is refused in an id, though the text of a message (field 8) may hold one.
  EXPECT_EQ(DecodeRefusal::kControlCharacter,
            DecodeGroupChatOpened(Received(PKT_GROUP_CHAT_OPENED, {Text(1, u"gc\n1")})).Refusal());
}

TEST(NameListDecoder, TheListIsField2OfItsThreeTypes) {
  for (short type : {PKT_ROOM_USERS, PKT_GROUP_CHAT_USERS, PKT_BLOCK_LIST}) {
    // Field 1 is filled as well, to show that it does not end up in the list.
    const Decoded<CString> names = DecodeNameList(Received(type, {Text(1, u"x"), Text(2, u"ann;bob;")}));
    ASSERT_TRUE(names) << type;
    EXPECT_EQ(u"ann;bob;", *names) << type;
  }
  EXPECT_EQ(DecodeRefusal::kWrongType, DecodeNameList(Received(PKT_ROOM, {Text(2, u"a;")})).Refusal());
}

TEST(EmoticonDecoder, CodesNameAndPictureBytes) {
  // The picture has a zero byte in its middle. It has to arrive with all five bytes, so its length
  // cannot come from a terminator.
  const Decoded<EmoticonReply> reply = DecodeEmoticon(
      Received(PKT_EMOTICON, {Text(1, u":)"), Text(2, u":-)"), Text(3, u"smile"), Raw(4, {'G', 'I', 'F', 0, 9})}));
  ASSERT_TRUE(reply);
  EXPECT_EQ((EmoticonReply{u":)", u":-)", u"smile", {'G', 'I', 'F', 0, 9}}), *reply);
  const Decoded<EmoticonReply> noPicture = DecodeEmoticon(Received(PKT_EMOTICON, {Text(1, u":(")}));
  ASSERT_TRUE(noPicture);
  EXPECT_TRUE(noPicture->gif.empty());
}

}  // namespace
