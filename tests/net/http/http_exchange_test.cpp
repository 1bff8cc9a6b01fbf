// The HTTP mode: one exchange per packet, polling, routing, losses.

#include <future>

#include "http_fixture.h"

namespace {

using gateway::HttpFault;
using gateway::ReplyId;

short IdOf(const MSG& m) { return static_cast<short>(LOWORD(m.lParam)); }

std::vector<gateway::HttpRequest> Gets(const std::vector<gateway::HttpRequest>& all) {
  std::vector<gateway::HttpRequest> out;
  for (const auto& r : all) {
    if (r.method == "GET") out.push_back(r);
  }
  return out;
}

TEST_F(HttpModeTest, LoginGoesOverHttpWithTheSessionIdAsPathOnceKnown) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp("SID-7"));
  EXPECT_EQ(CString(u"SID-7"), t.GetSessionId());
  ASSERT_EQ(1u, gw.LoginChecks().size());
  EXPECT_TRUE(gw.LoginChecks()[0].ok);
  EXPECT_EQ(1u, Seen(screen, WM_LOGIN_CHALLENGE).size());

  const auto front = Front();
  ASSERT_EQ(3u, front.size());  // login, login response, contact list
  const std::vector<std::string> paths = {"/", "/SID-7", "/SID-7"};
  const std::vector<short> types = {PKT_LOGIN, PKT_LOGIN_RESPONSE, PKT_GET_CONTACT_LIST};
  for (std::size_t i = 0; i < front.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("POST", front[i].method);
    EXPECT_EQ(paths[i], front[i].target);
    EXPECT_EQ("HTTP/1.1", front[i].version);
    EXPECT_EQ("image/gif", front[i].Header("Content-Type").value_or(""));
    EXPECT_EQ("Zintu", front[i].Header("User-Agent").value_or(""));
    // The body is exactly the serialized packet.
    const CPacket sent = Parse(front[i].body);
    EXPECT_EQ(types[i], sent.GetType());
    EXPECT_EQ(sent.GetTotalSize(), front[i].body.size());
  }
  // The gateway logged every request as the catalogue describes it.
  EXPECT_EQ(3u, gw.LogLines().size());
  EXPECT_NE(std::string::npos, gw.LogLines()[0].find("http /"));
}

TEST_F(HttpModeTest, ReplyBodyIsRoutedByIdWithoutAPendingFlag) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  posted.clear();
  // Two unsolicited packets around the answer, all in one reply body.
  gw.Script(PKT_GET_HELP, {{Packet(PKT_PRESENCE), ReplyId::kUnsolicited},
                           {Packet(PKT_HELP_TEXT)},
                           {Packet(PKT_ALERT), ReplyId::kUnsolicited}});
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(WithInt(Packet(PKT_GET_HELP, screen), 1, 1)));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED, 2));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));
  ASSERT_TRUE(Idle());
  const auto toScreen = Seen(screen, WM_PACKET_ARRIVED);
  ASSERT_EQ(1u, toScreen.size());
  EXPECT_EQ(PKT_HELP_TEXT, static_cast<short>(toScreen[0].wParam));
  std::vector<CPacket> got;
  t.TakePackets(screen, PKT_HELP_TEXT, IdOf(toScreen[0]), got);
  EXPECT_EQ(1u, got.size());
  const auto toMain = Seen(main, WM_PACKET_ARRIVED);
  ASSERT_EQ(2u, toMain.size());
  EXPECT_EQ(PKT_PRESENCE, static_cast<short>(toMain[0].wParam));
  EXPECT_EQ(PKT_ALERT, static_cast<short>(toMain[1].wParam));
  EXPECT_FALSE(t.IsPending());  // no wait in this mode
}

TEST_F(HttpModeTest, IdleSessionPollsWithAGetAfterFiveSeconds) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  posted.clear();
  const std::size_t before = Front().size();
  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_PRESENCE)));  // waits for the next exchange
  EXPECT_GT(gw.HttpQueued(), 0u);

  // Five seconds are not yet idle.
  ASSERT_TRUE(WaitForDeadlineIn(CTransport::kSendLoopWaitMs));
  clock.Advance(5000);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(before, Front().size());

  ASSERT_TRUE(AdvanceUntil([&] { return !Seen(main, WM_PACKET_ARRIVED).empty(); }, 1000));
  const auto gets = Gets(Front());
  ASSERT_EQ(1u, gets.size());
  EXPECT_EQ("/SID-7", gets[0].target);
  EXPECT_TRUE(gets[0].body.empty());
  EXPECT_FALSE(gets[0].Header("Content-Type"));
  EXPECT_EQ(PKT_PRESENCE, static_cast<short>(Seen(main, WM_PACKET_ARRIVED)[0].wParam));
}

TEST_F(HttpModeTest, NoPollBeforeTheLogin) {
  ASSERT_TRUE(WaitForDeadlineIn(CTransport::kSendLoopWaitMs));
  for (int i = 0; i < 3; ++i) {
    clock.Advance(6000);
    ASSERT_TRUE(Idle());
  }
  EXPECT_TRUE(Front().empty());
}

TEST_F(HttpModeTest, FailedExchangeIsALostConnection) {
  struct Case {
    const char* name;
    HttpFault fault;
    bool loggedIn;
  };
  // Before the login the screen that waits is told; once logged in, the
  // main window.
  for (const Case& c :
       {Case{"302 before login", HttpFault::kRedirect, false}, Case{"reset before login", HttpFault::kReset, false},
        Case{"reset", HttpFault::kReset, true}, Case{"404", HttpFault::kNotFound, true}}) {
    SCOPED_TRACE(c.name);
    gw.HttpFront().SetFault(HttpFault::kNone);
    if (c.loggedIn && !t.IsLoggedIn()) {
      ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
    }
    posted.clear();
    gw.HttpFront().SetFault(c.fault);
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
    const HWND told = c.loggedIn ? main : notify;
    ASSERT_TRUE(WaitFor(told, WM_GATEWAY_LOST));
    EXPECT_TRUE(Seen(screen, WM_PACKET_ARRIVED).empty());
  }
}

TEST_F(HttpModeTest, GatewayGoneIsALostConnection) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  posted.clear();
  gw.HttpFront().Stop();  // connection refused from now on
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(WaitFor(main, WM_GATEWAY_LOST));
  EXPECT_TRUE(Seen(notify, WM_GATEWAY_LOST).empty());
}

TEST_F(HttpModeTest, GarbageEndsTheExchangeQuietlyAndTheSessionGoesOn) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  posted.clear();
  gw.Script(PKT_GET_HELP, {});
  ASSERT_TRUE(gw.SendRaw("\x41not a packet"));
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(PollUntil([&] { return gw.HttpQueued() == 0; }));
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
  EXPECT_TRUE(Seen(main, WM_PACKET_ARRIVED).empty());

  gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));
}

// Over HTTP the exchange holds its reading while the incoming queue is
// full: a list longer than the queue, in one reply body, arrives whole
// while the UI thread is busy, and the session goes on.
TEST_F(HttpModeTest, AListLargerThanTheQueueArrivesWholeWhileTheWindowIsBusy) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  posted.clear();
  constexpr std::size_t kQueue = 50;
  constexpr int kRows = 600;
  t.SetIncomingLimits(kQueue, IncomingQueue::kDefaultMaxBytes);
  std::vector<gateway::ScriptedReply> list;
  for (int i = 0; i < kRows; ++i) list.push_back({WithInt(Packet(PKT_CONTACT), 1, i)});
  list.push_back({Packet(PKT_CONTACT_LIST_END)});
  gw.Script(PKT_GET_CONTACT_LIST, list);
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_CONTACT_LIST, screen)));
  ASSERT_TRUE(PollUntil([&] { return t.IncomingCount() == kQueue; }));
  std::vector<int> got;
  bool ended = false;
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    for (const MSG& m : Seen(screen, WM_PACKET_ARRIVED)) {
      std::vector<CPacket> rows;
      t.TakePackets(screen, static_cast<short>(m.wParam), static_cast<short>(m.lParam), rows);
      for (const CPacket& row : rows) {
        if (row.GetType() == PKT_CONTACT) got.push_back(row.GetField(1).GetInt());
        ended = ended || row.GetType() == PKT_CONTACT_LIST_END;
      }
    }
    return ended;
  }));
  std::vector<int> all(kRows);
  for (int i = 0; i < kRows; ++i) all[i] = i;
  EXPECT_EQ(all, got);
  EXPECT_TRUE(t.IsLoggedIn());
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
}

// A reply announcing a packet larger than any buffer of ours ends the
// session at once, as over TCP: the screen waiting for the login is told
// (no clock moves), and nothing is routed.
TEST_F(HttpModeTest, OversizedHeaderEndsTheLoginAtOnce) {
  ASSERT_TRUE(gw.SendRaw(std::string("\x02\x00\xCB\x00\x01\x7F\xFF\xFF\xFF", 9)));
  t.SetLoginPassword(u"pass");
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
  EXPECT_EQ(static_cast<WPARAM>(GatewayLostReason::kTooLarge), Seen(notify, WM_GATEWAY_LOST).front().wParam);
  EXPECT_TRUE(Seen(screen, WM_PACKET_ARRIVED).empty());
}

TEST_F(HttpModeTest, PacketCutBetweenTwoExchangesIsCompletedByTheSecond) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  posted.clear();
  CPacket presence = Packet(PKT_PRESENCE);
  CPacketField f;
  f.InitString(1, u"somebody@example");
  presence.AddField(f);
  const std::string bytes = Serialized(presence);
  gw.Script(PKT_GET_HELP, {});
  ASSERT_TRUE(gw.SendRaw(bytes.substr(0, 5)));
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(PollUntil([&] { return gw.HttpQueued() == 0; }));
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Seen(main, WM_PACKET_ARRIVED).empty());

  ASSERT_TRUE(gw.SendRaw(bytes.substr(5)));
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(WaitFor(main, WM_PACKET_ARRIVED));
  std::vector<CPacket> got;
  t.TakePackets(main, PKT_PRESENCE, 0, got);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(CString(u"somebody@example"), got[0].GetField(1).GetString());
}

// A session id with characters that cannot travel in a header line
// (controls, CR, LF) refuses the challenge: nothing is answered, the id is
// not taken, the screen is told.
TEST_F(HttpModeTest, SessionIdWithControlCharactersIsRefused) {
  for (const std::string id : {"x\r\nSet-Cookie: y", "a\nb", "a\rb", "a\tb", "a\x7F", "\x1B[0m"}) {
    SCOPED_TRACE(id);
    posted.clear();
    gw.SetSessionId(id);
    t.SetLoginPassword(u"pass");
    gw.SetPassword("pass");
    const std::size_t before = Front().size();
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_LOGIN, screen)));
    ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Seen(screen, WM_LOGIN_CHALLENGE).empty());
    EXPECT_TRUE(gw.LoginChecks().empty());
    EXPECT_EQ(before + 1, Front().size());
    EXPECT_TRUE(t.GetSessionId().IsEmpty());
  }
}

// Any other id is taken as the gateway gave it; where it becomes the request
// path, what may not stand in a path segment is percent-encoded, byte by
// byte of its ANSI form.
TEST_F(HttpModeTest, SessionIdIsTakenWholeAndPercentEncodedInThePath) {
  struct Case {
    std::string id;
    std::u16string taken;
    std::string path;
  };
  for (const Case& c :
       {Case{"Az09-._~!$&'()*+,;=:@", u"Az09-._~!$&'()*+,;=:@", "/Az09-._~!$&'()*+,;=:@"},
        Case{"a/b", u"a/b", "/a%2Fb"}, Case{"a b", u"a b", "/a%20b"}, Case{"..%2Fx", u"..%2Fx", "/..%252Fx"},
        Case{"a?b#c", u"a?b#c", "/a%3Fb%23c"}, Case{"caf\xE9", u"caf\u00e9", "/caf%E9"}}) {
    SCOPED_TRACE(c.id);
    posted.clear();
    ASSERT_NO_FATAL_FAILURE(LogInOverHttp(c.id));
    EXPECT_EQ(CString(c.taken), t.GetSessionId());
    EXPECT_EQ(c.path, Front().back().target);  // the contact list request
  }
}

// Over TCP the id only goes into the page requests' "sid:" header: an id
// that could end that header line drops the connection.
TEST_F(HttpModeTest, OverTcpASessionIdWithALineBreakDropsTheConnection) {
  t.SetMode(TRANSPORT_TCP);
  ASSERT_TRUE(Connect());
  gw.SetSessionId("bad\r\nid");
  t.SetLoginPassword(u"pass");
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_LOGIN, screen)));
  ASSERT_TRUE(WaitFor(notify, WM_GATEWAY_LOST));
  EXPECT_TRUE(PollUntil([&] { return t.IsClosed() && !t.IsPending(); }));
  EXPECT_TRUE(Seen(screen, WM_LOGIN_CHALLENGE).empty());
  EXPECT_TRUE(gw.WaitForDisconnect());
  EXPECT_TRUE(gw.LoginChecks().empty());
}

// A failed exchange ends the HTTP session: no more polls of its path, and
// the next login starts a new session at "/" without a stale failure
// reaching the screen that logs in.
TEST_F(HttpModeTest, LostSessionStopsPollingAndTheNextLoginStartsAtTheRoot) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp("SID-7"));
  posted.clear();
  gw.HttpFront().SetFault(HttpFault::kNotFound);
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(WaitFor(main, WM_GATEWAY_LOST));
  EXPECT_FALSE(t.IsLoggedIn());
  EXPECT_TRUE(t.GetSessionId().IsEmpty());
  gw.HttpFront().SetFault(HttpFault::kNone);

  const std::size_t before = Front().size();
  for (int i = 0; i < 4; ++i) {
    clock.Advance(CTransport::kHttpIdleMs + 1000);
    ASSERT_TRUE(Idle());
  }
  EXPECT_EQ(before, Front().size());
  EXPECT_EQ(1u, Seen(main, WM_GATEWAY_LOST).size());

  ASSERT_NO_FATAL_FAILURE(LogInOverHttp("SID-8"));
  const auto front = Front();
  ASSERT_GT(front.size(), before);
  EXPECT_EQ("/", front[before].target);
  EXPECT_EQ("/SID-8", front.back().target);
  EXPECT_TRUE(Seen(notify, WM_GATEWAY_LOST).empty());
}

TEST_F(HttpModeTest, ASlowExchangeDoesNotHoldUpTheScreenThatQueuesTheNextRequest) {
  // An exchange lasts as long as the network takes to answer: meanwhile a
  // screen queueing its next request must not freeze with it.
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
  gw.HttpFront().SetFaultPrefix(0);
  gw.HttpFront().SetFault(HttpFault::kStallBody);
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(gw.HttpFront().WaitForStall());
  auto queued = std::async(std::launch::async, [&] { return t.SendPacket(Packet(PKT_GET_HELP, screen)); });
  const bool prompt = queued.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  gw.HttpFront().SetFault(HttpFault::kNone);
  gw.HttpFront().ReleaseStalled();  // lets a blocked call finish either way
  EXPECT_TRUE(prompt);
  EXPECT_EQ(SendResult::kQueued, queued.get());
  // Both requests get their replies, in order.
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, 4));
  EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
}

TEST_F(HttpModeTest, ShutdownCancelsAnExchangeBlockedInItsReply) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
  gw.HttpFront().SetFaultPrefix(0);
  gw.HttpFront().SetFault(HttpFault::kStallBody);
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
  ASSERT_TRUE(gw.HttpFront().WaitForStall());
  t.Shutdown();  // returns: the blocked read was cancelled
  EXPECT_FALSE(t.IsRunning());
  gw.HttpFront().ReleaseStalled();
}

}  // namespace
