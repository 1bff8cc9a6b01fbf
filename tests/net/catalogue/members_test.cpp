// The CTransport request members: each queues exactly what its builder
// makes for the same arguments (nothing swapped on the way), owned by the
// requesting window; a missing required argument queues nothing. Checked at
// the test gateway, over loopback.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "gateway/catalogue.h"
#include "net/packet_builders.h"
#include "net/packet_types.h"
#include "net/transport/transport_fixture.h"
#include "shell/system_parameters.h"

namespace {

using catalogue_test::kCyrillic;
using catalogue_test::kEuro;
using catalogue_test::kJose;
using catalogue_test::kPhoto;
using catalogue_test::kSmile;

// Sends requests through the transport's members to a scripted gateway and compares what arrives
// there with what the Build functions give. Requests travel from t to gw, and the replies come
// back to screen as WM_PACKET_ARRIVED messages. The table test matches sends and arrivals by
// position, so its order must hold; the refusal tests look at results and the outgoing count, and
// the login test reads single fields. Wire takes its packet by value and sets the id to 0 in that
// copy, so packets that differ only in id compare equal.
std::vector<BYTE> Wire(CPacket packet) {
  packet.SetId(0);
  std::vector<BYTE> out(packet.GetTotalSize());
  packet.Serialize(out.data(), out.size());
  return out;
}

class RequestMembersTest : public TransportTest {
 protected:
  void SetUp() override {
    // The base is set up first here and torn down last below, so this class's own steps always run
    // inside the base's.
    TransportTest::SetUp();
    // Every request the script does not cover gets a final PKT_OK, so the
    // next one goes out.
    gw.SetRequestHandler(
        [](const CPacket&) { return std::vector<gateway::ScriptedReply>{{CPacket(PKT_OK, nullptr)}}; });
    // The handler is already in place when the connection opens, so no request can arrive before
    // it. A fatal failure here makes the framework skip the test body.
    ASSERT_TRUE(Connect());
  }
  void TearDown() override {
    // The login test sets this text through a free function, so it would outlast the fixture.
    // Clearing it here also works when a failed ASSERT leaves that test early.
    SetOemInfoText(nullptr);
    TransportTest::TearDown();
  }
};

// One request in two forms. The arguments are written out by hand in both lambdas and must stay
// identical, since the test compares the bytes the two produce. The window is a parameter, so most
// rows need no capture.
struct MemberRow {
  const char* name;
  std::function<SendResult(CTransport&, HWND)> send;
  std::function<PacketPtr(HWND)> build;
};

TEST_F(RequestMembersTest, EachMemberQueuesWhatItsBuilderMakes) {
  // The IM accounts row captures the block by reference in both lambdas, so it has to live until
  // the last build call at the end of this test.
  ImAccountBlock block;
  block.number = 3;
  block.text = u"t";
  // One slot gets texts and the other empty strings with the same last value, so the row covers
  // both forms. The remaining slots keep what the default constructor gave them.
  block.accounts[ImAccountBlock::MSN] = {u"m", u"p", 1};
  block.accounts[ImAccountBlock::AIM] = {u"", u"", 1};
  // A new row should give neighbouring arguments of one type different values. Move contact passes
  // 8 and 5, so a member that swapped them would produce other bytes than its builder; two equal
  // numbers would hide the swap.
  const MemberRow rows[] = {
      {"empty", [](CTransport& t, HWND w) { return t.SendEmptyPacket(w, PKT_LOGOUT); },
       [](HWND w) { return BuildEmptyPacket(w, PKT_LOGOUT); }},
      {"string", [](CTransport& t, HWND w) { return t.SendStringPacket(w, PKT_JOIN_ROOM, kCyrillic); },
       [](HWND w) { return BuildStringPacket(w, PKT_JOIN_ROOM, kCyrillic); }},
      {"id", [](CTransport& t, HWND w) { return t.SendIdPacket(w, PKT_DELETE_GROUP, 77); },
       [](HWND w) { return BuildIdPacket(w, PKT_DELETE_GROUP, 77); }},
      {"sign in", [](CTransport& t, HWND w) { return t.SendImSignInOut(w, PKT_IM_SIGN_IN, NET_MSN, 1, 0); },
       [](HWND w) { return BuildImSignInOut(w, PKT_IM_SIGN_IN, NET_MSN, 1, 0); }},
      {"register", [](CTransport& t, HWND w) { return t.SendRegister(w, kJose, u"pw", u"0170"); },
       [](HWND w) { return BuildRegister(w, kJose, u"pw", u"0170"); }},
      {"forgot", [](CTransport& t, HWND w) { return t.SendForgotDetails(w, u"0170"); },
       [](HWND w) { return BuildForgotDetails(w, u"0170"); }},
      {"IM accounts", [&block](CTransport& t, HWND w) { return t.SendImAccounts(w, &block); },
       [&block](HWND w) { return BuildImAccounts(w, &block); }},
      {"add contact",
       [](CTransport& t, HWND w) { return t.SendAddContact(w, u"d", u"m", u"o", u"a", u"n", u"y", u"g", 4, 1); },
       [](HWND w) { return BuildAddContact(w, u"d", u"m", u"o", u"a", u"n", u"y", u"g", 4, 1); }},
      {"update contact",
       [](CTransport& t, HWND w) { return t.SendUpdateContact(w, u"d", u"m", u"o", u"n", u"y", u"a", u"g", 8, 4); },
       [](HWND w) { return BuildUpdateContact(w, u"d", u"m", u"o", u"n", u"y", u"a", u"g", 8, 4); }},
      {"add group", [](CTransport& t, HWND w) { return t.SendAddGroup(w, kEuro); },
       [](HWND w) { return BuildAddGroup(w, kEuro); }},
      {"rename group", [](CTransport& t, HWND w) { return t.SendRenameGroup(w, u"n", 5); },
       [](HWND w) { return BuildRenameGroup(w, u"n", 5); }},
      {"move contact", [](CTransport& t, HWND w) { return t.SendMoveContact(w, 8, 5); },
       [](HWND w) { return BuildMoveContact(w, 8, 5); }},
      {"allow request", [](CTransport& t, HWND w) { return t.SendAllowContactRequest(w, u"r", 1, 0, 5); },
       [](HWND w) { return BuildAllowContactRequest(w, u"r", 1, 0, 5); }},
      {"block list", [](CTransport& t, HWND w) { return t.SendGetBlockList(w); },
       [](HWND w) { return BuildGetBlockList(w); }},
      {"block user", [](CTransport& t, HWND w) { return t.SendBlockUser(w, u"u", BLOCK_USER_UNBLOCK); },
       [](HWND w) { return BuildBlockUser(w, u"u", BLOCK_USER_UNBLOCK); }},
      {"presence", [](CTransport& t, HWND w) { return t.SendSetPresence(w, PRESENCE_BUSY); },
       [](HWND w) { return BuildSetPresence(w, PRESENCE_BUSY); }},
      {"direct message",
       [](CTransport& t, HWND w) {
         return t.SendDirectMessage(w, MSG_CHANNEL_AIM, u"s", u"r", 3, kSmile, nullptr, 0, 1);
       },
       [](HWND w) { return BuildDirectMessage(w, MSG_CHANNEL_AIM, u"s", u"r", 3, kSmile, nullptr, 0, 1); }},
      {"group photo",
       [](CTransport& t, HWND w) {
         // Mirrors the direct message row: there kSmile is given with a null pointer and 0, here
         // the text is null and kPhoto comes with 4. Together the rows cover either part being
         // absent.
         return t.SendGroupMessage(w, MSG_CHANNEL_OWN, u"s", u"g", nullptr, CHAT_KIND_GROUP, kPhoto, 4, 2);
       },
       [](HWND w) {
         return BuildGroupMessage(w, MSG_CHANNEL_OWN, u"s", u"g", nullptr, CHAT_KIND_GROUP, kPhoto, 4, 2);
       }},
      {"rooms", [](CTransport& t, HWND w) { return t.SendGetRooms(w, u"q", 2, nullptr); },
       [](HWND w) { return BuildGetRooms(w, u"q", 2, nullptr); }},
      {"kick", [](CTransport& t, HWND w) { return t.SendKickUser(w, u"user", u"room"); },
       [](HWND w) { return BuildKickUser(w, u"user", u"room"); }},
      {"invite", [](CTransport& t, HWND w) { return t.SendGroupChatInvite(w, u"p", u"i", nullptr); },
       [](HWND w) { return BuildGroupChatInvite(w, u"p", u"i", nullptr); }},
      {"page url", [](CTransport& t, HWND w) { return t.SendGetPageUrl(w, PAGE_KIND_USER_PROFILE, u"u"); },
       [](HWND w) { return BuildGetPageUrl(w, PAGE_KIND_USER_PROFILE, u"u"); }},
      {"help", [](CTransport& t, HWND w) { return t.SendHelpRequest(w, HELP_TOPIC_CALL_BACK); },
       [](HWND w) { return BuildHelpRequest(w, HELP_TOPIC_CALL_BACK); }},
      {"upload", [](CTransport& t, HWND w) { return t.SendUploadPhoto(w, 1, kPhoto, 7, 1); },
       [](HWND w) { return BuildUploadPhoto(w, 1, kPhoto, 7, 1); }},
      {"call-back", [](CTransport& t, HWND w) { return t.SendCallBack(w, u"o", u"d", CALL_BACK_PLACE); },
       [](HWND w) { return BuildCallBack(w, u"o", u"d", CALL_BACK_PLACE); }},
      {"VoIP call",
       [](CTransport& t, HWND w) { return t.SendVoipCall(w, 2, u"c", 9, u"s", VOIP_CALL_FIRST_REQUEST, 2); },
       [](HWND w) { return BuildVoipCall(w, 2, u"c", 9, u"s", VOIP_CALL_FIRST_REQUEST, 2); }},
      {"VoIP ready", [](CTransport& t, HWND w) { return t.SendVoipReady(w, u"c", 9, u"s", 2, 2); },
       [](HWND w) { return BuildVoipReady(w, u"c", 9, u"s", 2, 2); }},
      {"invite friend", [](CTransport& t, HWND w) { return t.SendInviteFriend(w, u"0170", kJose); },
       [](HWND w) { return BuildInviteFriend(w, u"0170", kJose); }},
  };

  // Stops at the first request that is not queued, because one missing packet would shift all
  // later ones against their rows.
  for (const MemberRow& row : rows) ASSERT_EQ(row.send(t, screen), SendResult::kQueued) << row.name;
  ASSERT_TRUE(gw.WaitForReceived(std::size(rows)));
  const std::vector<CPacket> received = gw.Received();
  // The exact count catches a member that queued a second packet, and it keeps received[i] in step
  // with rows[i] and inside the vector.
  ASSERT_EQ(received.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    PacketPtr expected = rows[i].build(screen);
    // The next line dereferences the pointer, so a builder that returned null must end the test
    // here.
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(Wire(received[i]), Wire(*expected)) << gateway::DescribeRequest(received[i]);
  }
  // The replies came back to the requesting window.
  EXPECT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, std::size(rows)));
}

TEST_F(RequestMembersTest, MissingRequiredArgumentsQueueNothing) {
  // Not every null below causes a refusal. The last argument of SendGroupChatInvite is also null
  // in the invite row of the table test, which is queued; here the null first argument is what
  // counts.
  const std::function<SendResult()> refused[] = {
      [&] { return t.SendStringPacket(screen, PKT_AUTH_CODE, nullptr); },
      [&] { return t.SendLogin(screen, u"u", nullptr, 1, 0, 12, 240, 320, 0); },
      [&] { return t.SendRegister(screen, u"u", u"p", nullptr); },
      [&] { return t.SendImAccounts(screen, nullptr); },
      [&] { return t.SendAddGroup(screen, nullptr); },
      [&] { return t.SendBlockUser(screen, nullptr, 2); },
      [&] { return t.QueuePageFetch(screen, PKT_FETCH_PAGE, nullptr, nullptr); },
      [&] { return t.QueueImageFetch(screen, nullptr); },
      [&] { return t.SendUploadPhoto(screen, 1, nullptr, 0, 1); },
      [&] { return t.SendKickUser(screen, u"u", nullptr); },
      [&] { return t.SendGroupChatInvite(screen, nullptr, u"i", nullptr); },
      [&] { return t.SendCallBack(screen, nullptr, u"d", 1); },
      [&] { return t.SendVoipCall(screen, 2, u"c", 1, nullptr, 1, 2); },
      [&] { return t.SendVoipReady(screen, nullptr, 1, u"s", 2, 2); },
      [&] { return t.SendInviteFriend(screen, u"n", nullptr); },
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    // The lambdas carry no names, so a failure gives the index counted from 0: case 4 is
    // SendAddGroup. EXPECT lets the remaining cases run.
    EXPECT_EQ(refused[i](), SendResult::kMissingArgument) << "case " << i;
  }
  // A count of 0 would also be seen if a packet had already left the queue. The list of types
  // received at the end rules that out, as it may hold only the one valid request.
  EXPECT_EQ(t.OutgoingCount(), 0u);
  // A request after them still goes out alone.
  ASSERT_EQ(t.SendGetBlockList(screen), SendResult::kQueued);
  ASSERT_TRUE(gw.WaitForReceived(1));
  EXPECT_EQ(t.OutgoingCount(), 0u);  // nothing else waits to go out
  EXPECT_EQ(gw.ReceivedTypes(), std::vector<short>{PKT_GET_BLOCK_LIST});
}

// The login request carries the screen less its bars, the device's OEM text
// and the edition, but not the password, which answers the challenge.
TEST_F(RequestMembersTest, LoginKeepsThePasswordForTheChallenge) {
  SetOemInfoText(u"Test Phone \u00e9");
  // The escape ends at E4 because s is not a hex digit. The login below passes the same letter as
  // a UTF-16 unit, so the check succeeds only if the transport answers with the one-byte form; in
  // UTF-8 the letter would be the two bytes C3 A4.
  gw.SetPassword("p\xE4ss");  // Windows-1252 form of the password below
  ASSERT_EQ(t.SendLogin(screen, kJose, u"p\u00e4ss", PRESENCE_OFFLINE, 1, 12, 240, 320, 0), SendResult::kQueued);
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));  // PKT_LOGIN_OK after the checked answer
  // Waits for the gateway's record of the check, since calling front on an empty list is
  // undefined.
  ASSERT_TRUE(PollUntil([&] { return !gw.LoginChecks().empty(); }));
  EXPECT_TRUE(gw.LoginChecks().front().ok);

  const std::vector<CPacket> received = gw.Received();
  ASSERT_FALSE(received.empty());
  // Refers into the local vector, which must therefore stay unchanged while login is in use. The
  // login is the first packet the gateway receives; the challenge is answered after it.
  const CPacket& login = received.front();
  ASSERT_EQ(login.GetType(), PKT_LOGIN);
  EXPECT_EQ(login.GetField(5).GetString(), CString(kJose));
  EXPECT_EQ(login.GetField(7).GetString(), CString(u"ZU6VIZIVa305"));
  EXPECT_EQ(login.GetField(8).GetString(), CString(u"Test Phone \u00e9"));
  EXPECT_EQ(login.GetField(9).GetByte(), 99);
  // The width passed was 240 and 6 is taken off; the height below was 320 and loses 20, giving
  // 300.
  EXPECT_EQ(login.GetField(12).GetInt(), 234);
  EXPECT_EQ(login.GetField(13).GetInt(), 300);
  const std::string readable = gateway::DescribeRequest(login);
  // Searches for the plain ASCII end of the password and a closing quote, so it matches however
  // the accented letter is written. No other text in the login may end in ss, or this would fail
  // without a leak.
  EXPECT_EQ(readable.find("ss\""), std::string::npos) << readable;  // no password in any form
  // Checks the field values themselves, independent of how DescribeRequest prints them.
  for (const auto& [number, field] : login.GetFields()) {
    EXPECT_NE(field.GetString(), CString(u"p\u00e4ss")) << "field " << number;
  }
}

TEST_F(RequestMembersTest, LoginRefusesAPasswordTooLongToKeep) {
  const std::u16string longPassword(260, u'x');  // 261 bytes with its terminator
  // The result is the same as for a null password, so a caller cannot tell the two apart by it.
  // The password is refused whole and not cut, as a shortened one could not answer the challenge.
  EXPECT_EQ(t.SendLogin(screen, u"u", longPassword.c_str(), 1, 0, 12, 240, 320, 0), SendResult::kMissingArgument);
  EXPECT_EQ(t.OutgoingCount(), 0u);
}

}  // namespace
