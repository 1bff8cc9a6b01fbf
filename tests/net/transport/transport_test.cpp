#include <functional>
#include <string>

#include <sys/syscall.h>

#include "deaf_peer.h"
#include "full_listener.h"
#include "support/file_text.h"
#include "support/system_probe.h"
#include "support/temp_device_root.h"
#include "transport_fixture.h"

namespace {

std::string Wire(const CPacket& p) {
  std::string out(p.GetTotalSize(), '\0');
  p.Serialize(reinterpret_cast<BYTE*>(out.data()), out.size());
  return out;
}

std::string ReadLog(const test_support::TempDeviceRoot& root) {
  return test_support::ReadFileText(root.path() / "bugfile.txt");
}

using gateway::Misbehaviour;
using gateway::ReplyId;
using gateway::ScriptedReply;

short IdOf(const MSG& m) { return static_cast<short>(LOWORD(m.lParam)); }

TEST_F(TransportTest, LoginChallengeIsAnsweredWithTheHashTheGatewayExpects) {
  ASSERT_TRUE(Connect());
  // é is 0xE9 in the ANSI code page: it counts as -23 in the hash.
  ASSERT_EQ(1, t.SetLoginPassword(u"s\u00e9cret"));
  gw.SetPassword(
      "s\xE9"
      "cret");
  gw.SetChallenge("Ch4llenge");
  gw.SetSessionId("SID-42");
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_LOGIN, screen)));
  ASSERT_TRUE(WaitFor(screen, WM_LOGIN_CHALLENGE));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));

  const auto checks = gw.LoginChecks();
  ASSERT_EQ(1u, checks.size());
  EXPECT_TRUE(checks[0].ok);
  EXPECT_EQ(gateway::ChallengeAnswer("Ch4llenge",
                                     "s\xE9"
                                     "cret"),
            checks[0].received);
  EXPECT_EQ(CString(u"SID-42"), t.GetSessionId());

  // The challenge itself is consumed; only PKT_LOGIN_OK reaches the screen,
  // with the id of the login response (the second dispatch).
  const auto arrived = Seen(screen, WM_PACKET_ARRIVED);
  ASSERT_EQ(1u, arrived.size());
  EXPECT_EQ(PKT_LOGIN_OK, static_cast<short>(arrived[0].wParam));
  EXPECT_EQ(2, IdOf(arrived[0]));
  std::vector<CPacket> got;
  t.TakePackets(screen, PKT_LOGIN_OK, 2, got);
  EXPECT_EQ(1u, got.size());
  // The password never went over the wire.
  for (const CPacket& p : gw.Received()) {
    for (const auto& [n, f] : p.GetFields()) {
      const std::string bytes(reinterpret_cast<const char*>(f.GetData()), f.GetLength());
      EXPECT_EQ(std::string::npos, bytes.find("cret"));
    }
  }
}

TEST_F(TransportTest, WrongPasswordIsRefusedByTheGateway) {
  ASSERT_TRUE(Connect());
  t.SetLoginPassword(u"wrong");
  gw.SetPassword("right");
  t.SendPacket(Packet(PKT_LOGIN, screen));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));
  EXPECT_EQ(PKT_ERROR, static_cast<short>(Seen(screen, WM_PACKET_ARRIVED)[0].wParam));
  EXPECT_FALSE(gw.LoginChecks().at(0).ok);
}

// A challenge that lacks its challenge bytes cannot be answered: it is a
// malformed reply, reported at once as the lost connection instead of
// leaving the login to wait for an answer that never comes.
TEST_F(TransportTest, ChallengeWithoutItsChallengeFieldIsALostConnection) {
  struct Case {
    const char* name;
    bool emptyField;
  };
  for (const Case& c : {Case{"no field 1", false}, Case{"empty field 1", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Connect());
    posted.clear();
    gw.ClearReceived();
    CPacket challenge = Packet(PKT_LOGIN_CHALLENGE);
    CPacketField f;
    if (c.emptyField) {
      f.InitBytes(1, reinterpret_cast<const BYTE*>(""), 0);
      challenge.AddField(f);
    }
    f.InitBytes(2, reinterpret_cast<const BYTE*>("SID-1"), 5);
    challenge.AddField(f);
    gw.Script(PKT_LOGIN, {{challenge}});
    t.SetLoginPassword(u"pass");
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_LOGIN, screen)));
    ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
    EXPECT_TRUE(PollUntil([&] { return t.IsClosed() && !t.IsPending(); }));
    Routed();
    EXPECT_TRUE(Seen(screen, WM_LOGIN_CHALLENGE).empty());
    EXPECT_TRUE(Seen(screen, WM_PACKET_ARRIVED).empty());
    EXPECT_EQ((std::vector<short>{PKT_LOGIN}), gw.ReceivedTypes());  // nothing answered
    EXPECT_TRUE(t.GetSessionId().IsEmpty());
  }
}

TEST(ChallengeAnswer, BytesAbove127CountAsNegative) {
  EXPECT_EQ(0, gateway::ChallengeAnswer("", ""));
  EXPECT_EQ(-23, gateway::ChallengeAnswer("\xE9", ""));
  EXPECT_EQ(31 * 'a' + 'b', gateway::ChallengeAnswer("a", "b"));
  EXPECT_EQ(gateway::ChallengeAnswer("ab", ""), gateway::ChallengeAnswer(std::string("ab\0zz", 5), ""));
}

TEST_F(TransportTest, PasswordTooLongForTheAnsiBufferIsRefused) {
  EXPECT_EQ(1, t.SetLoginPassword(std::u16string(259, u'x').c_str()));
  EXPECT_EQ(0, t.SetLoginPassword(std::u16string(260, u'x').c_str()));
  EXPECT_EQ(0, t.SetLoginPassword(nullptr));
}

TEST_F(TransportTest, ListRowsKeepTheWaitAndGoToTheAskingWindow) {
  ASSERT_TRUE(Connect());
  CPacket group = WithInt(Packet(PKT_GROUP), 1, 7);
  CPacket alice = WithInt(Packet(PKT_CONTACT), 1, 100);
  CPacket bob = WithInt(Packet(PKT_CONTACT), 1, 101);
  gw.Script(PKT_GET_CONTACT_LIST, {{group}, {alice}, {bob}, {Packet(PKT_CONTACT_LIST_END)}});
  gw.Script(PKT_ADD_CONTACT, {{WithInt(Packet(PKT_CONTACT), 1, 102)}});
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_CONTACT_LIST, screen)));
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_ADD_CONTACT, main)));
  // Rows of one type and id may share one notice: the end of the list is
  // the last to come.
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    for (const MSG& m : Seen(screen, WM_PACKET_ARRIVED)) {
      if (static_cast<short>(m.wParam) == PKT_CONTACT_LIST_END) return true;
    }
    return false;
  }));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED, 1));

  // One request on the wire at a time: the add went out only after the end
  // of the list, with the next id.
  EXPECT_EQ((std::vector<short>{PKT_GET_CONTACT_LIST, PKT_ADD_CONTACT}), gw.ReceivedTypes());
  EXPECT_EQ(2, gw.Received()[1].GetId());
  EXPECT_TRUE(t.IsLoggedIn());

  std::vector<CPacket> rows;
  t.TakePackets(screen, PKT_CONTACT, 1, rows);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(100, rows[0].GetField(1).GetInt());
  EXPECT_EQ(101, rows[1].GetField(1).GetInt());
  EXPECT_EQ(CTransport::kIncomingTimeToLiveMs, rows[0].GetTimeToLive());
  std::vector<CPacket> none;
  t.TakePackets(screen, PKT_CONTACT, 2, none);  // same type, other id
  EXPECT_TRUE(none.empty());
  std::vector<CPacket> added;
  t.TakePackets(main, PKT_CONTACT, 2, added);
  ASSERT_EQ(1u, added.size());
  EXPECT_EQ(102, added[0].GetField(1).GetInt());
  // The final reply ends the wait right after it is queued.
  EXPECT_TRUE(PollUntil([&] { return !t.IsPending(); }));
}

TEST_F(TransportTest, FinalReplyRuleDependsOnTheRequest) {
  LogIn();
  // A PKT_GROUP answers PKT_ADD_GROUP, but is only a row for other requests.
  gw.Script(PKT_ADD_GROUP, {{WithInt(Packet(PKT_GROUP), 1, 9)}});
  gw.Script(PKT_GET_ROOMS, {{WithInt(Packet(PKT_GROUP), 1, 9)}});
  t.SendPacket(Packet(PKT_ADD_GROUP, screen));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, 3));
  EXPECT_TRUE(PollUntil([&] { return !t.IsPending(); }));
  t.SendPacket(Packet(PKT_GET_ROOMS, screen));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, 4));
  Routed();
  EXPECT_TRUE(t.IsPending());  // still waiting for PKT_ROOM_PAGES
}

TEST_F(TransportTest, ReplyWaitTimesOutAfter60Seconds) {
  LogIn();
  gw.Script(PKT_ADD_GROUP, {});  // never answered
  t.SendPacket(Packet(PKT_ADD_GROUP, screen));
  ASSERT_TRUE(gw.WaitForRequest(PKT_ADD_GROUP));
  ASSERT_TRUE(WaitForDeadlineIn(60000));
  ASSERT_TRUE(clock->AdvanceShortOfDeadlines(59999));
  Pump();
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
  EXPECT_TRUE(t.IsPending());
  clock->Advance(1);
  ASSERT_TRUE(WaitFor(main, WM_GATEWAY_LOST));  // logged in: the main window
  EXPECT_TRUE(t.IsClosed());
  EXPECT_FALSE(t.IsLoggedIn());
  EXPECT_TRUE(gw.WaitForDisconnect());
}

TEST_F(TransportTest, LongRequestsWait90Seconds) {
  ASSERT_TRUE(Connect());
  for (short type : {PKT_GET_CONTACT_LIST, PKT_IM_SIGN_IN, PKT_VOIP_CALL, PKT_UPLOAD_PHOTO}) {
    gw.Script(type, {});
  }
  t.SendPacket(Packet(PKT_GET_CONTACT_LIST, screen));
  ASSERT_TRUE(gw.WaitForRequest(PKT_GET_CONTACT_LIST));
  ASSERT_TRUE(WaitForDeadlineIn(90000));
  ASSERT_TRUE(clock->AdvanceShortOfDeadlines(60000));
  Pump();
  EXPECT_TRUE(t.IsPending());
  clock->Advance(30000);
  // Not logged in: the screen that waits is told through the notify window.
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
}

TEST_F(TransportTest, KeepAlivePingAfter60SecondsIdle) {
  LogIn();
  gw.ClearReceived();
  const std::size_t queued = t.IncomingCount();  // the login replies nobody took
  ASSERT_TRUE(WaitForDeadlineIn(1000));          // the send loop idles
  // A page request is no activity: the ping still comes.
  CPacket page(PKT_FETCH_PAGE, screen);
  t.SendPacket(page);
  ASSERT_TRUE(WaitFor(screen, WM_PAGE_DOWNLOADED));
  ASSERT_TRUE(WaitForDeadlineIn(1000));
  clock->Advance(60000);
  // The send loop looked and idles again (a ping would wait for its reply).
  ASSERT_TRUE(WaitForDeadlineIn(1000));
  EXPECT_EQ(0u, gw.ReceivedCount());  // 60 s exactly is not yet idle
  clock->Advance(1000);
  ASSERT_TRUE(gw.WaitForRequest(PKT_PING));
  const CPacket ping = gw.Received().at(0);
  EXPECT_TRUE(ping.GetFields().empty());
  EXPECT_TRUE(PollUntil([&] { return !t.IsPending(); }));  // the reply ended the wait
  Routed();
  // The reply went to nobody.
  EXPECT_TRUE(Seen(screen, WM_PING_ANSWERED).empty());
  EXPECT_TRUE(Seen(main, WM_PING_ANSWERED).empty());
  EXPECT_EQ(queued, t.IncomingCount());
}

TEST_F(TransportTest, PingRequestedByAScreenIsAnswered) {
  ASSERT_TRUE(Connect());
  t.SendPacket(Packet(PKT_PING, screen));
  ASSERT_TRUE(WaitFor(screen, WM_PING_ANSWERED));
  EXPECT_TRUE(Seen(screen, WM_PACKET_ARRIVED).empty());
}

TEST_F(TransportTest, UnsolicitedPacketsAndMailCountGoToTheMainWindow) {
  LogIn();
  CPacket alert = Packet(PKT_ALERT);
  CPacketField text;
  text.InitString(2, u"Maintenance at noon");
  alert.AddField(text);
  ASSERT_TRUE(gw.SendUnsolicited(alert));
  ASSERT_TRUE(gw.SendUnsolicited(WithInt(Packet(PKT_MAIL_COUNT), 1, 7)));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED));
  ASSERT_TRUE(WaitFor(main, WM_MAIL_COUNT));
  EXPECT_EQ(7u, Seen(main, WM_MAIL_COUNT)[0].wParam);
  EXPECT_EQ(1u, Seen(main, WM_PACKET_ARRIVED).size());  // the mail count is consumed
  std::vector<CPacket> got;
  t.TakePackets(main, PKT_ALERT, 0, got);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(CString(u"Maintenance at noon"), got[0].GetField(2).GetString());

  // A late reply (an id, nothing pending) is dropped silently.
  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_OK, nullptr, 55)));
  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_ALERT)));  // a marker behind it
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED, 2));
  EXPECT_EQ(PKT_ALERT, static_cast<short>(Seen(main, WM_PACKET_ARRIVED)[1].wParam));

  // A session-ended packet clears the logged-in state and still reaches main.
  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_SESSION_ENDED)));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED, 3));
  EXPECT_FALSE(t.IsLoggedIn());
}

TEST_F(TransportTest, AgeingRemovesUnclaimedPacketsAtTheThirdTick) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_ALERT)));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED));
  ASSERT_EQ(1u, t.IncomingCount());
  clock->Advance(30000);
  Pump();
  EXPECT_EQ(1u, t.IncomingCount());
  clock->Advance(30000);
  Pump();
  EXPECT_EQ(1u, t.IncomingCount());
  clock->Advance(30000);
  Pump();
  EXPECT_EQ(0u, t.IncomingCount());
}

TEST_F(TransportTest, TransactionIdsWrapAfter32767) {
  ASSERT_TRUE(Connect());
  t.SeedDispatchCount(32766);
  gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
  t.SendPacket(Packet(PKT_GET_HELP, screen));
  t.SendPacket(Packet(PKT_GET_HELP, screen));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, 2));
  const auto received = gw.Received();
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(32767, received[0].GetId());
  EXPECT_EQ(1, received[1].GetId());
  EXPECT_EQ(1, IdOf(Seen(screen, WM_PACKET_ARRIVED)[1]));
}

TEST_F(TransportTest, NewPageRequestReplacesWaitingPageAndImageRequests) {
  ASSERT_TRUE(Connect());
  gw.Script(PKT_ADD_GROUP, {});  // holds the send thread in its reply wait
  t.SendPacket(Packet(PKT_ADD_GROUP, screen));
  ASSERT_TRUE(gw.WaitForRequest(PKT_ADD_GROUP));
  const HWND viewer = MakeWindow(u"viewer");
  t.SendPacket(Packet(PKT_FETCH_IMAGE, viewer));
  t.SendPacket(Packet(PKT_FETCH_IMAGE, viewer));
  t.SendPacket(Packet(PKT_FETCH_PAGE, viewer));
  t.SendPacket(Packet(PKT_GET_HELP, screen));
  t.SendPacket(Packet(PKT_FETCH_PAGE, main));
  EXPECT_EQ(2u, t.OutgoingCount());  // the help request and the last page

  gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_OK, nullptr, 1)));  // ends the first wait
  ASSERT_TRUE(WaitFor(main, WM_PAGE_DOWNLOADED));
  Pump();  // the queue is empty: nothing else is coming
  EXPECT_TRUE(Seen(viewer, WM_PAGE_DOWNLOADED).empty());
  EXPECT_TRUE(Seen(viewer, WM_IMAGE_DOWNLOADED).empty());
  EXPECT_EQ((std::vector<short>{PKT_ADD_GROUP, PKT_GET_HELP}), gw.ReceivedTypes());
  DestroyWindow(viewer);
}

TEST_F(TransportTest, PacketsOver153600BytesAreRefused) {
  ASSERT_TRUE(Connect());
  auto sized = [](std::size_t total) {
    CPacket p(PKT_UPLOAD_PHOTO, nullptr);
    std::vector<BYTE> photo(total - 9 - 6, 0x5A);
    CPacketField f;
    f.InitBytes(2, photo.data(), static_cast<DWORD>(photo.size()));
    p.AddField(f);
    return p;
  };
  CPacket max = sized(153600);
  max.SetWindow(screen);
  gw.Script(PKT_UPLOAD_PHOTO, {{Packet(PKT_OK)}});
  EXPECT_EQ(SendResult::kQueued, t.SendPacket(max));
  EXPECT_EQ(SendResult::kTooLarge, t.SendPacket(sized(153601)));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_TOO_LARGE));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));
  ASSERT_EQ(1u, gw.ReceivedCount());
  EXPECT_EQ(153600u - 15, gw.Received()[0].GetField(2).GetLength());
}

// The largest photo message the send limit lets through comes back from the
// gateway with fields of its own (here the longest sender and peer names in
// three-byte characters, the information flag and the emoticon keys): it is
// received whole. A packet beyond the receive limit still ends the session.
TEST_F(TransportTest, RelayedPhotoOfTheSendLimitIsReceivedAndLargerPacketsAreRefused) {
  LogIn();
  auto field = [](CPacket& p, short number, const std::string& bytes) {
    CPacketField f;
    f.InitBytes(number, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    p.AddField(f);
  };
  // As sent: channel, sender, chat kind, recipient, group id, kind, photo.
  CPacket sent(PKT_MESSAGE, nullptr);
  field(sent, 1, "\x01");
  field(sent, 2, "me");
  field(sent, 3, "\x01");
  field(sent, 4, "you");
  field(sent, 6, std::string("\x00\x02", 2));
  const std::size_t photoBytes = CTransport::kSendBufferSize - sent.GetTotalSize() - 6;
  const std::string photo(photoBytes, '\x5A');
  field(sent, 8, photo);
  ASSERT_EQ(CTransport::kSendBufferSize, sent.GetTotalSize());

  std::string longName;
  for (int i = 0; i < 320; ++i) longName += "\xE4\xB8\xAD";  // 320 three-byte characters
  CPacket relayed = sent;
  field(relayed, 2, longName);
  field(relayed, 4, longName);
  field(relayed, 5, std::string("\x00\x00\x00\x07", 4));
  field(relayed, 9, "\x00");
  field(relayed, 11, "");
  ASSERT_GT(relayed.GetTotalSize(), CTransport::kSendBufferSize);
  ASSERT_LE(relayed.GetTotalSize(), CTransport::kReceiveLimit);
  posted.clear();
  ASSERT_TRUE(gw.SendUnsolicited(relayed));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED));
  std::vector<CPacket> got;
  t.TakePackets(main, PKT_MESSAGE, 0, got);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(photoBytes, got[0].GetField(8).GetLength());
  EXPECT_FALSE(t.IsClosed());

  CPacket over(PKT_MESSAGE, nullptr);
  field(over, 8, std::string(CTransport::kReceiveLimit - 9 - 6 + 1, '\x5A'));
  ASSERT_EQ(CTransport::kReceiveLimit + 1, over.GetTotalSize());
  ASSERT_TRUE(gw.SendUnsolicited(over));
  ASSERT_TRUE(WaitFor(main, WM_GATEWAY_LOST));
  EXPECT_TRUE(t.IsClosed());
  EXPECT_EQ(1u, Seen(main, WM_PACKET_ARRIVED).size());
}

TEST_F(TransportTest, DataConnectionDownRefusesAndReportsToTheRightWindow) {
  ASSERT_TRUE(Connect());
  ConnMgrSimSetDataUp(false);
  EXPECT_EQ(SendResult::kNotConnected, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
  EXPECT_TRUE(t.IsClosed());
  EXPECT_TRUE(gw.WaitForDisconnect());

  ConnMgrSimSetDataUp(true);
  LogIn();
  ConnMgrSimSetDataUp(false);
  EXPECT_EQ(SendResult::kNotConnected, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(WaitFor(main, WM_GATEWAY_LOST));
  EXPECT_FALSE(t.IsLoggedIn());
  EXPECT_EQ(1u, Seen(notify, WM_GATEWAY_LOST).size());
}

TEST_F(TransportTest, ConnectFailuresReportToTheNotifyWindow) {
  t.Connect(u"nowhere.test", 25);  // does not resolve
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
  EXPECT_TRUE(t.IsClosed());
  ConnMgrSimSetEstablishFails(true);
  t.Connect(u"gw.test", 25);
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST, 2));
  EXPECT_EQ(0, gw.Connections());
}

TEST_F(TransportTest, FinishedConnectThreadsAreJoinedByTheNextConnect) {
  // Every login attempt starts a connect thread: a long session of failed
  // attempts must not keep one unjoined thread (and its stack) per attempt.
  for (std::size_t i = 1; i <= 5; ++i) {
    t.Connect(u"nowhere.test", 25);
    ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST, i));
    ASSERT_TRUE(PollUntil([&] { return t.ConnectsInFlight() == 0; }));  // it returns right after it posts
  }
  EXPECT_LE(t.ConnectThreadCount(), 2u);
}

TEST_F(TransportTest, CloseCancelsAConnectWaitingForAPeerThatNeverAccepts) {
  FullListener peer;
  ASSERT_TRUE(peer.Ready());
  NetResolverMap("full.test", 25, peer.Port());
  t.Connect(u"full.test", 25);
  ASSERT_EQ(1u, t.ConnectsInFlight());
  // Abandoned (Back on the progress window): the connect thread ends now
  // instead of waiting out the peer, and tells nobody anything.
  t.CloseSocket();
  ASSERT_TRUE(PollUntil([&] { return t.ConnectsInFlight() == 0; }));
  Pump();
  EXPECT_TRUE(Seen(notify, WM_GATEWAY_CONNECTED).empty());
  EXPECT_TRUE(Seen(notify, WM_GATEWAY_LOST).empty());
  EXPECT_TRUE(t.IsClosed());
  // A new attempt after it works as usual.
  ASSERT_TRUE(Connect());
}

TEST_F(TransportTest, AConnectAbandonedAtAnyMomentLeavesNoSocketOpen) {
  // Closed at whatever point the connect thread has reached: once it has
  // returned, the transport is closed and the gateway holds no connection.
  for (int round = 0; round < 20; ++round) {
    t.Connect(u"gw.test", 25);
    if (round % 2) std::this_thread::yield();
    t.CloseSocket();
    ASSERT_TRUE(PollUntil([&] { return t.ConnectsInFlight() == 0; }));
    EXPECT_TRUE(t.IsClosed()) << "round " << round;
    ASSERT_TRUE(gw.WaitForDisconnect()) << "round " << round;
  }
}

TEST_F(TransportTest, ConnectWhileOpenReusesTheConnection) {
  ASSERT_TRUE(Connect());
  t.Connect(u"gw.test", 25);
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_CONNECTED, 2));
  EXPECT_EQ(1, gw.Connections());
  // After AbortTcp the connection is gone for good: a new connect opens a
  // new one instead of reusing a dead socket.
  t.AbortTcp();
  EXPECT_TRUE(gw.WaitForDisconnect());
  t.Connect(u"gw.test", 25);
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_CONNECTED, 3));
  EXPECT_TRUE(gw.WaitForConnections(2));
  ASSERT_TRUE(RoundTrip(screen));  // the old connection's end has been handled
  EXPECT_TRUE(Seen(notify, WM_GATEWAY_LOST).empty());
}

TEST_F(TransportTest, GatewayClosingMidPacketIsALostConnection) {
  LogIn();
  gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
  gw.SetMisbehaviour(Misbehaviour::kCloseMidPacket);
  t.SendPacket(Packet(PKT_GET_HELP, screen));
  ASSERT_TRUE(WaitFor(main, WM_GATEWAY_LOST));
  EXPECT_TRUE(t.IsClosed());
  EXPECT_FALSE(t.IsPending());
  EXPECT_TRUE(Seen(screen, WM_PACKET_ARRIVED).size() == 2);  // only the login replies
}

TEST_F(TransportTest, GatewayClosingBeforeLoginReportsToTheNotifyWindow) {
  ASSERT_TRUE(Connect());
  gw.CloseConnection();
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
  EXPECT_TRUE(t.IsClosed());
  // Closing ourselves reports nothing.
  ASSERT_TRUE(Connect());
  t.CloseSocket();
  EXPECT_TRUE(gw.WaitForDisconnect());
  // Connected again and answered: the closed connection's end has been handled.
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(RoundTrip(screen));
  EXPECT_EQ(1u, Seen(notify, WM_GATEWAY_LOST).size());
}

TEST_F(TransportTest, GarbageIsDroppedAndTheSessionGoesOn) {
  LogIn();
  ASSERT_TRUE(gw.SendRaw("\x41\x42 not a packet \x02\x00"));
  // The garbage is read on its own before the next packet is sent.
  ASSERT_TRUE(test_support::AwaitReceiveQueueEmpty(gw.Port()));
  gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
  t.SendPacket(Packet(PKT_GET_HELP, screen));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, 3));
  EXPECT_FALSE(t.IsClosed());
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
}

TEST_F(TransportTest, HostileLengthDropsTheConnection) {
  LogIn();
  // A field claiming 4 GB: refused before anything is allocated for it.
  ASSERT_TRUE(gw.SendRaw(std::string("\x02\x00\x01\x00\x00\x00\x00\x00\x10\x00\x01\xFF\xFF\xFF\xF0", 15)));
  ASSERT_TRUE(WaitFor(main, WM_GATEWAY_LOST));
  EXPECT_TRUE(t.IsClosed());
}

TEST_F(TransportTest, OneByteTrickleStillMakesWholePackets) {
  gw.SetMisbehaviour(Misbehaviour::kTrickle);
  LogIn();
  CPacket text = Packet(PKT_MESSAGE);
  CPacketField f;
  f.InitString(8, u"hello, one byte at a time");
  text.AddField(f);
  ASSERT_TRUE(gw.SendUnsolicited(text));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED));
  std::vector<CPacket> got;
  t.TakePackets(main, PKT_MESSAGE, 0, got);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(CString(u"hello, one byte at a time"), got[0].GetField(8).GetString());
}

TEST_F(TransportTest, RepliesAreRoutedWhileASendIsBlocked) {
  // A large upload over a slow link keeps the send thread in its write for
  // a long time; here the peer never reads, so the writes pile up until one
  // blocks. The peer's answers must still be routed meanwhile: a gateway
  // that waits for its own writes before it reads again would otherwise
  // wait for us for ever, and so would we.
  DeafPeer peer;
  NetResolverMap("deaf.test", 25, peer.Port());
  t.Connect(u"deaf.test", 25);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_CONNECTED));
  CPacket photo = Packet(PKT_UPLOAD_PHOTO, screen);
  CPacketField picture;
  const std::string bytes(150000, 'p');
  picture.InitBytes(1, bytes.data(), static_cast<DWORD>(bytes.size()));
  photo.AddField(picture);
  bool answeredWhileBlocked = false;
  for (short id = 1; id <= 100 && !answeredWhileBlocked; ++id) {
    // Each request is answered only once it is the one in flight: the
    // previous wait has ended (its reply is posted before its wait ends, so
    // the notice alone does not show that), and this one is pending (the
    // wait starts before the write).
    ASSERT_TRUE(PollUntil([&] { return !t.IsPending(); })) << "request " << id - 1;
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(photo));
    ASSERT_TRUE(PollUntil([&] { return t.IsPending(); })) << "request " << id;
    // Its write ends, or blocks because the peer's buffers are full.
    bool blocked = false;
    ASSERT_TRUE(PollUntil([&] {
      blocked = test_support::SomeThreadSleepsIn(SYS_sendto);
      return blocked || !t.IsSending();
    }));
    ASSERT_TRUE(peer.Send(Wire(Packet(PKT_OK, nullptr, id))));
    ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, static_cast<std::size_t>(id))) << "reply " << id;
    // Still in that write once its reply was routed: the case is met. (A
    // write that only paused while the peer's buffers took it goes on.)
    answeredWhileBlocked = blocked && t.IsSending();
  }
  EXPECT_TRUE(answeredWhileBlocked);
}

// A contact list longer than the incoming queue holds, sent in one write
// while the UI thread is busy elsewhere: the receiving side holds once the
// queue is full (the socket's flow control holds the gateway) and goes on
// as the window takes its rows. Every row arrives, in order, and the
// session goes on.
TEST_F(TransportTest, AListLargerThanTheQueueArrivesWholeWhileTheWindowIsBusy) {
  test_support::TempDeviceRoot root;
  ASSERT_TRUE(Connect());
  constexpr std::size_t kQueue = 100;
  constexpr int kRows = 1000;
  t.SetIncomingLimits(kQueue, IncomingQueue::kDefaultMaxBytes);
  gw.Script(PKT_GET_CONTACT_LIST, {});  // answered below, in one write
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_CONTACT_LIST, screen)));
  ASSERT_TRUE(gw.WaitForRequest(PKT_GET_CONTACT_LIST));
  const short id = gw.Received().back().GetId();
  std::string list;
  for (int i = 0; i < kRows; ++i) list += Wire(WithInt(Packet(PKT_CONTACT, nullptr, id), 1, i));
  list += Wire(Packet(PKT_CONTACT_LIST_END, nullptr, id));
  ASSERT_TRUE(gw.SendRaw(list));

  // The UI thread takes nothing until the queue is full.
  ASSERT_TRUE(PollUntil([&] { return t.IncomingCount() == kQueue; }));
  // Taken as a window takes them: one notice at a time, in the order they
  // were posted. The end of the list is taken only after every row before
  // it, as the screen does, not as soon as it happens to be queued.
  std::vector<int> got;
  bool ended = false;
  std::size_t handled = 0;
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    const std::vector<MSG> notices = Seen(screen, WM_PACKET_ARRIVED);
    for (; handled < notices.size() && !ended; ++handled) {
      std::vector<CPacket> taken;
      t.TakePackets(screen, static_cast<short>(notices[handled].wParam), IdOf(notices[handled]), taken);
      for (const CPacket& p : taken) {
        if (p.GetType() == PKT_CONTACT) got.push_back(p.GetField(1).GetInt());
        ended = ended || p.GetType() == PKT_CONTACT_LIST_END;
      }
    }
    return ended;
  }));
  std::vector<int> all(kRows);
  for (int i = 0; i < kRows; ++i) all[i] = i;
  EXPECT_EQ(all, got);
  EXPECT_TRUE(t.IsLoggedIn());
  EXPECT_FALSE(t.IsClosed());
  EXPECT_TRUE(Seen(notify, WM_GATEWAY_LOST).empty());
  ASSERT_TRUE(RoundTrip(screen));
  EXPECT_NE(std::string::npos, ReadLog(root).find("Incoming queue full (100 packets): receiving held"))
      << ReadLog(root);
}

// A receive held for room lets go when its connection is closed: the held
// packet and the rest of that read are dropped (each drop logged once, not
// packet by packet), nothing of the old stream is queued afterwards, and
// the next connection is read at once.
TEST_F(TransportTest, AHeldReceiveLetsGoWhenItsConnectionCloses) {
  test_support::TempDeviceRoot root;
  ASSERT_TRUE(Connect());
  t.SetIncomingLimits(10, IncomingQueue::kDefaultMaxBytes);
  std::string flood;
  for (int i = 0; i < 50; ++i) flood += Wire(WithInt(Packet(PKT_MESSAGE), 1, i));
  ASSERT_TRUE(gw.SendRaw(flood));
  ASSERT_TRUE(PollUntil([&] { return t.IncomingCount() == 10; }));
  t.CloseSocket();
  ASSERT_TRUE(PollUntil([&] {
    return ReadLog(root).find("bytes dropped: the connection they came on is over.") != std::string::npos;
  })) << ReadLog(root);
  const std::string log = ReadLog(root);
  EXPECT_NE(std::string::npos, log.find("packet of type 500, id 0 dropped: its connection is gone")) << log;
  std::vector<CPacket> taken;
  t.TakePackets(main, PKT_MESSAGE, 0, taken);
  ASSERT_EQ(10u, taken.size());
  EXPECT_EQ(9, taken.back().GetField(1).GetInt());
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(RoundTrip(screen));
  EXPECT_EQ(1u, t.IncomingCount());  // the help text only: nothing of the old stream
}

// Fills the incoming queue (`queue` packets) for the main window with
// unsolicited messages, `more` of them still to come behind it, and waits
// until the receiving side holds.
void FillAndHold(TransportTest& f, const test_support::TempDeviceRoot& root, std::size_t queue, int more,
                 const std::string& behind = {}) {
  f.t.SetIncomingLimits(queue, IncomingQueue::kDefaultMaxBytes);
  std::string flood;
  for (int i = 0; i < static_cast<int>(queue) + more; ++i) flood += Wire(f.WithInt(f.Packet(PKT_MESSAGE), 1, i));
  ASSERT_TRUE(f.gw.SendRaw(flood + behind));
  ASSERT_TRUE(f.PollUntil([&] { return ReadLog(root).find("receiving held") != std::string::npos; })) << ReadLog(root);
}

// A long reply fills the queue for a screen and the user closes it: the
// receiving side, held for room, drops the closed screen's packets at once
// instead of waiting out its time; the reply's end is read, the request's
// wait ends and the session goes on. The clock never moves.
TEST_F(TransportTest, AWindowClosedDuringAHoldLetsTheRestOfTheStreamThrough) {
  test_support::TempDeviceRoot root;
  ASSERT_TRUE(Connect());
  const HWND lister = MakeWindow(u"lister");
  t.SetIncomingLimits(10, IncomingQueue::kDefaultMaxBytes);
  gw.Script(PKT_GET_CONTACT_LIST, {});  // answered below, in one write
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_CONTACT_LIST, lister)));
  ASSERT_TRUE(gw.WaitForRequest(PKT_GET_CONTACT_LIST));
  const short id = gw.Received().back().GetId();
  std::string list;
  for (int i = 0; i < 20; ++i) list += Wire(WithInt(Packet(PKT_CONTACT, nullptr, id), 1, i));
  list += Wire(Packet(PKT_CONTACT_LIST_END, nullptr, id));
  ASSERT_TRUE(gw.SendRaw(list));
  ASSERT_TRUE(PollUntil([&] { return ReadLog(root).find("receiving held") != std::string::npos; }));
  DestroyWindow(lister);
  ASSERT_TRUE(PollUntil([&] { return !t.IsPending(); })) << ReadLog(root);
  ASSERT_TRUE(RoundTrip(screen));
  EXPECT_FALSE(t.IsClosed());
  EXPECT_TRUE(Seen(notify, WM_GATEWAY_LOST).empty());
  EXPECT_NE(std::string::npos, ReadLog(root).find("packets dropped: their windows are closed")) << ReadLog(root);
}

// The main window outlives sessions: what a lost session left for it must
// not hold the next login's replies behind it until it ages out. The next
// login's reply comes at once (the clock never moves), and what went is
// logged.
TEST_F(TransportTest, ALoginIsNotHeldBehindWhatTheLastSessionLeft) {
  test_support::TempDeviceRoot root;
  ASSERT_TRUE(Connect());
  ASSERT_NO_FATAL_FAILURE(FillAndHold(*this, root, 10, 10));
  t.CloseSocket();  // the session is lost; the screen closes the socket
  ASSERT_TRUE(Connect());
  t.SetLoginPassword(u"pass");
  gw.SetPassword("pass");
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_LOGIN, screen)));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED)) << ReadLog(root);
  std::vector<CPacket> ok;
  t.TakePackets(screen, PKT_LOGIN_OK, IdOf(Seen(screen, WM_PACKET_ARRIVED).front()), ok);
  EXPECT_EQ(1u, ok.size());
  EXPECT_NE(std::string::npos, ReadLog(root).find("Incoming queue: 10 packets dropped: a new session begins"))
      << ReadLog(root);
}

// Our own backlog holds the receiving side while the reply waits behind it:
// bytes are waiting, so the connection is alive, and the reply wait running
// out does not end the session. Once the main window takes its messages the
// reply comes through.
TEST_F(TransportTest, AReplyWaitDoesNotEndASessionWhoseReplyIsHeldBehindOurBacklog) {
  test_support::TempDeviceRoot root;
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const std::size_t answered = Seen(screen, WM_PACKET_ARRIVED).size();
  gw.Script(PKT_GET_HELP, {});  // answered below, behind the backlog
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(gw.WaitForRequest(PKT_GET_HELP));
  const short id = gw.Received().back().GetId();
  ASSERT_TRUE(WaitForDeadlineIn(CTransport::kReplyWaitMs));
  ASSERT_NO_FATAL_FAILURE(FillAndHold(*this, root, 10, 10, Wire(Packet(PKT_HELP_TEXT, nullptr, id))));
  clock->Advance(CTransport::kReplyWaitMs);
  ASSERT_TRUE(PollUntil([&] { return ReadLog(root).find("goes on: receiving is held") != std::string::npos; }))
      << ReadLog(root);
  Pump();
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
  EXPECT_FALSE(t.IsClosed());
  std::vector<CPacket> messages;
  ASSERT_TRUE(PollUntil([&] {
    t.TakePackets(main, PKT_MESSAGE, 0, messages);
    return messages.size() == 20;
  }));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, answered + 1));
  EXPECT_EQ(id, IdOf(Seen(screen, WM_PACKET_ARRIVED).back()));
  EXPECT_TRUE(PollUntil([&] { return !t.IsPending(); }));
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
}

TEST_F(TransportTest, ShutdownJoinsThreadsBlockedInReadsAndWaits) {
  ASSERT_TRUE(Connect());
  gw.Script(PKT_ADD_GROUP, {});
  t.SendPacket(Packet(PKT_ADD_GROUP, screen));
  ASSERT_TRUE(gw.WaitForRequest(PKT_ADD_GROUP));
  ASSERT_TRUE(WaitForDeadlineIn(60000));
  // The receive thread is in a read, the send thread in its reply wait, and
  // no time passes: Shutdown must still return at once.
  const auto start = std::chrono::steady_clock::now();
  t.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(SendResult::kNotConnected, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  EXPECT_TRUE(gw.WaitForDisconnect());
  // And the transport starts again.
  ASSERT_TRUE(t.Init());
  t.SetMode(TRANSPORT_TCP);
  ASSERT_TRUE(Connect());
}

}  // namespace

// ---- Why a connection was lost ------------------------------------------------------

// Each way the transport gives a connection up: the notice says why (the
// screens react the same whatever it says) and the debug log keeps it.
struct LostCase {
  const char* name;
  std::function<void(TransportTest&)> cause;
  bool loggedIn;  // the notice goes to the main window, else to the notify window
  GatewayLostReason why;
  const char* logged;
};

// Test names carry the case's name, never the bytes of its callback.
void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class LostNoticeTest : public TransportTest, public ::testing::WithParamInterface<LostCase> {
 protected:
  test_support::TempDeviceRoot root;  // the debug log goes here
};

TEST_P(LostNoticeTest, SaysWhyAndLogsIt) {
  const LostCase& c = GetParam();
  if (c.loggedIn) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
  }
  c.cause(*this);
  const HWND told = c.loggedIn ? main : notify;
  ASSERT_TRUE(WaitFor(told, WM_GATEWAY_LOST));
  const auto notices = Seen(told, WM_GATEWAY_LOST);
  EXPECT_EQ(static_cast<WPARAM>(c.why), notices.front().wParam);
  const std::string text = test_support::ReadFileText(root.path() / "bugfile.txt");
  EXPECT_NE(std::string::npos, text.find(std::string("Gateway connection lost: ") + c.logged + ".")) << text;
}

namespace {

// The gateway closes the connection while the receiving side is held for
// room (and so reads nothing): the close is noticed while held, and
// reported as what it is, not as a reply wait running out.
void CloseWhileHeld(TransportTest& f) {
  f.t.SetIncomingLimits(10, IncomingQueue::kDefaultMaxBytes);
  std::string flood;
  for (int i = 0; i < 20; ++i) flood += Wire(f.WithInt(f.Packet(PKT_MESSAGE), 1, i));
  ASSERT_TRUE(f.gw.SendRaw(flood));
  ASSERT_TRUE(f.PollUntil([&] { return f.t.IncomingCount() == 10; }));
  f.gw.CloseConnection();
  // Our side has the close, or the hold has already seen it when it first
  // found no room.
  ASSERT_TRUE(f.PollUntil([&] { return test_support::PeerClosed(f.gw.Port()) || f.t.IsClosed(); }));
  // Otherwise the hold looks at its next turn; a turn begun after the clock
  // moved is caught by the one after.
  MSG m;
  bool lost = false;
  for (int i = 0; i < 10 && !lost; ++i) {
    f.clock->Advance(CTransport::kHeldLookMs);
    lost = f.PollUntil([&] { return PeekMessage(&m, f.main, WM_GATEWAY_LOST, WM_GATEWAY_LOST, PM_NOREMOVE); }, 2000);
  }
  ASSERT_TRUE(lost);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Reasons, LostNoticeTest,
    ::testing::Values(LostCase{"ClosedByTheGateway",
                               [](TransportTest& f) {
                                 ASSERT_TRUE(f.Connect());
                                 f.gw.CloseConnection();
                               },
                               false, GatewayLostReason::kClosedByGateway, "closed by the gateway"},
                      LostCase{"NoReplyInTime",
                               [](TransportTest& f) {
                                 f.gw.Script(PKT_ADD_GROUP, {});
                                 f.t.SendPacket(f.Packet(PKT_ADD_GROUP, f.screen));
                                 ASSERT_TRUE(f.gw.WaitForRequest(PKT_ADD_GROUP));
                                 ASSERT_TRUE(f.WaitForDeadlineIn(60000));
                                 f.clock->Advance(60000);
                               },
                               true, GatewayLostReason::kTimedOut, "no reply in time"},
                      // Packets nobody takes for as long as they would live:
                      // the receiving side gives up its wait for room and the
                      // session ends (the UI thread never pumps meanwhile, so
                      // no ageing makes room).
                      LostCase{"ReceivedPacketsNotTakenInTime",
                               [](TransportTest& f) {
                                 f.t.SetIncomingLimits(10, IncomingQueue::kDefaultMaxBytes);
                                 std::string flood;
                                 for (int i = 0; i < 20; ++i) flood += Wire(f.WithInt(f.Packet(PKT_MESSAGE), 1, i));
                                 ASSERT_TRUE(f.gw.SendRaw(flood));
                                 ASSERT_TRUE(f.PollUntil([&] { return f.t.IncomingCount() == 10; }));
                                 // Until the wait (begun at some moment of the
                                 // clock) has run out.
                                 MSG m;
                                 bool lost = false;
                                 for (int i = 0; i < 8 && !lost; ++i) {
                                   f.clock->Advance(30000);
                                   lost = f.PollUntil(
                                       [&] {
                                         return PeekMessage(&m, f.main, WM_GATEWAY_LOST, WM_GATEWAY_LOST, PM_NOREMOVE);
                                       },
                                       2000);
                                 }
                                 ASSERT_TRUE(lost);
                               },
                               true, GatewayLostReason::kQueueFull, "received packets not taken in time"},
                      LostCase{"ClosedByTheGatewayWhileHeld", CloseWhileHeld, true, GatewayLostReason::kClosedByGateway,
                               "closed by the gateway"},
                      LostCase{"NoSuchHost", [](TransportTest& f) { f.t.Connect(u"nowhere.test", 25); }, false,
                               GatewayLostReason::kRefused, "could not connect"},
                      LostCase{"NoDataConnection",
                               [](TransportTest& f) {
                                 ASSERT_TRUE(f.Connect());
                                 ConnMgrSimSetDataUp(false);
                                 EXPECT_EQ(SendResult::kNotConnected, f.t.SendPacket(f.Packet(PKT_GET_HELP, f.screen)));
                               },
                               false, GatewayLostReason::kRefused, "could not connect"},
                      LostCase{"PacketTooLarge",
                               [](TransportTest& f) {
                                 ASSERT_TRUE(f.gw.SendRaw(
                                     std::string("\x02\x00\x01\x00\x00\x00\x00\x00\x10\x00\x01\xFF\xFF\xFF\xF0", 15)));
                               },
                               true, GatewayLostReason::kTooLarge, "packet too large"},
                      // During login, a header announcing 2^31 - 1 bytes: the
                      // connection ends on the header, not at the reply limit
                      // (the clock never moves).
                      LostCase{"HeaderTooLargeDuringLogin",
                               [](TransportTest& f) {
                                 ASSERT_TRUE(f.Connect());
                                 f.gw.Script(PKT_LOGIN, {});
                                 f.t.SetLoginPassword(u"pass");
                                 ASSERT_EQ(SendResult::kQueued, f.t.SendPacket(f.Packet(PKT_LOGIN, f.screen)));
                                 ASSERT_TRUE(f.gw.WaitForRequest(PKT_LOGIN));
                                 ASSERT_TRUE(f.gw.SendRaw(std::string("\x02\x00\x01\x00\x01\x7F\xFF\xFF\xFF", 9)));
                                 ASSERT_TRUE(f.PollUntil([&] { return f.t.IsClosed(); }));
                               },
                               false, GatewayLostReason::kTooLarge, "packet too large"}),
    [](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });
