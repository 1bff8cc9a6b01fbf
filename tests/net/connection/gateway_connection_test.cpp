// The gateway connection on its own, over a scripted HTTP link and bytes
// fed as the receive thread reads them: the HTTP exchange, the framing of
// both modes, losses and where they are reported, the session it carries.
// No server and no gateway.

#include "net/gateway_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/message.h"
#include "core/window.h"
#include "inet/connmgr.h"
#include "net/packet_types.h"
#include "net/transport_messages.h"
#include "support/file_text.h"
#include "support/scripted_http_link.h"
#include "support/temp_device_root.h"

namespace {

using test_support::ScriptedReply;

std::string Wire(short type, short id, const std::string& field1 = "") {
  CPacket p(type, nullptr);
  p.SetId(id);
  if (!field1.empty()) {
    CPacketField f;
    f.InitBytes(1, field1.data(), static_cast<DWORD>(field1.size()));
    p.AddField(f);
  }
  std::string out(p.GetTotalSize(), '\0');
  p.Serialize(reinterpret_cast<BYTE*>(out.data()), out.size());
  return out;
}

class GatewayConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConnMgrSimReset();
    main = CreateWindowEx(0, nullptr, u"main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    notify = CreateWindowEx(0, nullptr, u"notify", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(c.Start());
    c.SetMainWindow(main);
    c.SetNotifyWindow(notify);
    c.SetHttpLink(&link);
    c.SetHttpHost(u"gw.test");
  }
  void TearDown() override {
    c.Stop();
    DestroyWindow(main);
    DestroyWindow(notify);
    ConnMgrSimReset();
  }

  // The WM_GATEWAY_LOST reasons posted to `w` since the last look.
  std::vector<GatewayLostReason> Lost(HWND w) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_GATEWAY_LOST) lost.push_back({m.hwnd, static_cast<GatewayLostReason>(m.wParam)});
    }
    std::vector<GatewayLostReason> out;
    for (const auto& [hwnd, why] : lost) {
      if (hwnd == w) out.push_back(why);
    }
    return out;
  }

  int Exchange(short type = PKT_GET_HELP) {
    const std::string body = Wire(type, 1);
    return c.HttpExchange(type, reinterpret_cast<const BYTE*>(body.data()), body.size());
  }

  static ScriptedReply Body(std::vector<std::string> chunks) {
    ScriptedReply r;
    r.chunks = std::move(chunks);
    return r;
  }

  struct Routed {
    short type;
    short id;
    bool tcp;
  };

  core::ScopedVirtualClock clock;
  test_support::ScriptedHttpLink link;
  std::vector<Routed> routed;
  std::function<void(const CPacket&)> onRoute;
  int waitsEnded = 0;
  GatewayConnection c{{[this](const CPacket& p, bool tcp) {
                         routed.push_back({p.GetType(), p.GetId(), tcp});
                         if (onRoute) onRoute(p);
                       },
                       [this] { ++waitsEnded; }},
                      200};
  HWND main = nullptr;
  HWND notify = nullptr;
  std::vector<std::pair<HWND, GatewayLostReason>> lost;
};

TEST_F(GatewayConnectionTest, AnExchangePostsThePacketAndAPollGetsWithoutABody) {
  link.Script({Body({}), Body({}), Body({})});
  EXPECT_EQ(1, Exchange(PKT_LOGIN));
  CPacketField sid;
  sid.InitBytes(2, "S 1/%", 5);
  ASSERT_TRUE(c.TakeSessionId(sid));
  EXPECT_EQ(1, Exchange());
  EXPECT_EQ(1, c.HttpExchange(PKT_HTTP_POLL, nullptr, 0));

  const auto seen = link.Requests();
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ("gw.test", seen[0].host);
  EXPECT_EQ(80, seen[0].port);
  EXPECT_EQ("POST", seen[0].verb);
  EXPECT_EQ("/", seen[0].object);  // before the session id is known
  EXPECT_EQ((std::vector<std::string>{"Content-Type:image/gif", "User-Agent:Zintu"}), seen[0].headers);
  EXPECT_EQ(Wire(PKT_LOGIN, 1), seen[0].body);
  EXPECT_EQ("/S%201%2F%25", seen[1].object);  // what may not stand in a path is escaped
  EXPECT_EQ("GET", seen[2].verb);
  EXPECT_TRUE(seen[2].headers.empty());
  EXPECT_TRUE(seen[2].body.empty());
}

TEST_F(GatewayConnectionTest, ReplyBodiesAreCutIntoPacketsAcrossReadsAndExchanges) {
  const std::string three = Wire(PKT_OK, 1, "abc") + Wire(PKT_ALERT, 0) + Wire(PKT_MESSAGE, 0, "hello");
  const std::string cut = three.substr(0, 20);
  link.Script(
      {Body({three.substr(0, 5), three.substr(5, 30), three.substr(35)}), Body({cut}), Body({three.substr(20)})});
  EXPECT_EQ(1, Exchange());
  ASSERT_EQ(3u, routed.size());
  EXPECT_EQ(PKT_OK, routed[0].type);
  EXPECT_EQ(PKT_MESSAGE, routed[2].type);
  EXPECT_FALSE(routed[0].tcp);
  // A packet cut at the end of a reply is completed by the next one.
  EXPECT_EQ(1, Exchange());
  EXPECT_EQ(4u, routed.size());
  EXPECT_EQ(1, Exchange());
  ASSERT_EQ(6u, routed.size());
  EXPECT_EQ(PKT_ALERT, routed[4].type);
  EXPECT_TRUE(Lost(notify).empty());
}

TEST_F(GatewayConnectionTest, AFailedExchangeEndsTheSessionAndIsReportedWhereItIsWaitedFor) {
  ScriptedReply noConnection;
  noConnection.opens = false;
  ScriptedReply notSent;
  notSent.sends = false;
  ScriptedReply status404;
  status404.ok = false;
  ScriptedReply readFails = Body({Wire(PKT_OK, 1).substr(0, 4)});
  readFails.failsAtEnd = true;
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool loggedIn;
  };
  for (const Case& k : {Case{"no connection", noConnection, false}, Case{"not sent", notSent, true},
                        Case{"status 404", status404, false}, Case{"read fails", readFails, true}}) {
    SCOPED_TRACE(k.name);
    lost.clear();
    c.SetLoggedIn(k.loggedIn);
    CPacketField sid;
    sid.InitBytes(2, "SID", 3);
    c.TakeSessionId(sid);
    link.Script({k.reply});
    EXPECT_EQ(0, Exchange());
    EXPECT_EQ(std::vector<GatewayLostReason>{GatewayLostReason::kExchangeFailed}, Lost(k.loggedIn ? main : notify));
    EXPECT_TRUE(Lost(k.loggedIn ? notify : main).empty());
    EXPECT_FALSE(c.IsLoggedIn());
    EXPECT_TRUE(c.SessionId().IsEmpty());  // the next login starts at the root
  }
  // The failed read dropped the cut packet it kept: nothing is completed.
  link.Script({Body({Wire(PKT_OK, 1).substr(4)})});
  EXPECT_EQ(0, Exchange());  // the rest alone is not a packet
  EXPECT_TRUE(routed.empty());
}

// What one session left cut at the end of a reply is never put in front of
// another session's reply: neither a login nor an exchange that failed
// before its reply was read carries it over. Its bytes are logged as they go.
TEST_F(GatewayConnectionTest, ACutPacketDoesNotOutliveItsSession) {
  const std::string cut = Wire(PKT_MESSAGE, 0, "left from the last session").substr(0, 10);
  ScriptedReply notSent;
  notSent.sends = false;
  ScriptedReply status404;
  status404.ok = false;
  struct Case {
    const char* name;
    std::vector<ScriptedReply> between;  // what ends the old session
    short next;                          // the request that follows
    const char* logged;                  // why the kept bytes went
  };
  for (const Case& k : {Case{"a new login", {}, PKT_LOGIN, "a packet cut short by the last session"},
                        Case{"not sent", {notSent}, PKT_GET_HELP, "the exchange failed with a packet cut short"},
                        Case{"status 404", {status404}, PKT_GET_HELP, "the exchange failed with a packet cut short"}}) {
    SCOPED_TRACE(k.name);
    test_support::TempDeviceRoot root;
    routed.clear();
    std::vector<ScriptedReply> script{Body({cut})};
    script.insert(script.end(), k.between.begin(), k.between.end());
    script.push_back(Body({Wire(PKT_OK, 1, "fresh")}));
    link.Script(script);
    EXPECT_EQ(1, Exchange());
    for (std::size_t i = 0; i < k.between.size(); ++i) EXPECT_EQ(0, Exchange());
    EXPECT_EQ(1, Exchange(k.next));
    ASSERT_EQ(1u, routed.size());
    EXPECT_EQ(PKT_OK, routed[0].type);
    EXPECT_EQ(1, routed[0].id);
    const std::string log = test_support::ReadFileText(root.path() / "bugfile.txt");
    EXPECT_NE(std::string::npos, log.find(std::string("Gateway stream (HTTP): 10 bytes dropped: ") + k.logged + "."))
        << log;
  }
}

TEST_F(GatewayConnectionTest, GarbageEndsTheExchangeQuietlyAndARefusedReplyIsALoss) {
  link.Script({Body({"\x03garbage"}), Body({Wire(PKT_LOGIN_CHALLENGE, 1) + Wire(PKT_OK, 1)})});
  EXPECT_EQ(0, Exchange());
  EXPECT_TRUE(Lost(notify).empty());
  // The routing refuses the first packet: nothing after it is routed.
  onRoute = [this](const CPacket&) { c.RefuseReply(); };
  EXPECT_EQ(0, Exchange());
  EXPECT_EQ(1u, routed.size());
  EXPECT_EQ(std::vector<GatewayLostReason>{GatewayLostReason::kMalformed}, Lost(notify));
}

TEST_F(GatewayConnectionTest, TheTcpStreamIsCutAnywhereAndBadStreamsAreDropped) {
  const std::string stream = Wire(PKT_OK, 1, "x") + Wire(PKT_MESSAGE, 0, "hi") + Wire(PKT_ALERT, 0);
  // One byte at a time gives the same packets as the whole block.
  for (char b : stream) c.DeliverReceived(reinterpret_cast<const BYTE*>(&b), 1);
  ASSERT_EQ(3u, routed.size());
  EXPECT_TRUE(routed[0].tcp);
  EXPECT_EQ(PKT_ALERT, routed[2].type);

  // A read that does not start a packet is dropped whole; the next starts clean.
  const std::string bad = std::string("\x05zz") + stream;
  c.DeliverReceived(reinterpret_cast<const BYTE*>(bad.data()), bad.size());
  EXPECT_EQ(3u, routed.size());
  c.DeliverReceived(reinterpret_cast<const BYTE*>(stream.data()), stream.size());
  EXPECT_EQ(6u, routed.size());
  EXPECT_TRUE(Lost(notify).empty());

  // A packet over the limit drops the connection: reported, the wait ends.
  const int before = waitsEnded;
  const std::string big = Wire(PKT_MESSAGE, 0, std::string(300, 'b'));
  c.DeliverReceived(reinterpret_cast<const BYTE*>(big.data()), 20);
  EXPECT_EQ(std::vector<GatewayLostReason>{GatewayLostReason::kTooLarge}, Lost(notify));
  EXPECT_GT(waitsEnded, before);
  EXPECT_TRUE(c.IsClosed());
}

TEST_F(GatewayConnectionTest, TheChallengeAnswerHashesSignedBytesOfAJoinCutAt259) {
  ASSERT_EQ(1, c.SetLoginPassword(u"b"));
  const BYTE a[] = {'a'};
  EXPECT_EQ(31 * 'a' + 'b', c.ChallengeAnswer(a, 1));
  const BYTE e9[] = {0xE9, 0, 'z'};  // read up to its first zero; 0xE9 counts as -23
  ASSERT_EQ(1, c.SetLoginPassword(u""));
  EXPECT_EQ(-23, c.ChallengeAnswer(e9, 3));
  // A long challenge leaves no room for the password: nothing past 259 bytes.
  const std::vector<BYTE> longChallenge(300, 'c');
  ASSERT_EQ(1, c.SetLoginPassword(u"pw"));
  const std::int32_t cut = c.ChallengeAnswer(longChallenge.data(), 259);
  EXPECT_EQ(cut, c.ChallengeAnswer(longChallenge.data(), longChallenge.size()));
  EXPECT_EQ(0, c.SetLoginPassword(std::u16string(260, u'x').c_str()));
}

TEST_F(GatewayConnectionTest, ASessionIdThatCannotTravelInAHeaderIsRefused) {
  CPacketField f;
  f.InitBytes(2, "ok\r\nX: 1", 8);
  EXPECT_FALSE(c.TakeSessionId(f));
  EXPECT_TRUE(c.SessionId().IsEmpty());
  f.InitBytes(2, "good\0tail", 9);
  EXPECT_TRUE(c.TakeSessionId(f));
  EXPECT_EQ(CString(u"good"), c.SessionId());
}

TEST_F(GatewayConnectionTest, ALostDataConnectionEndsTheWaitAndIsReported) {
  c.SetLoggedIn(true);
  const int before = waitsEnded;
  c.DropForLostDataConnection();
  EXPECT_EQ(std::vector<GatewayLostReason>{GatewayLostReason::kRefused}, Lost(main));
  EXPECT_FALSE(c.IsLoggedIn());
  EXPECT_TRUE(c.IsClosed());
  EXPECT_EQ(before + 1, waitsEnded);
}

}  // namespace

namespace {

// Every way a stream breaks leaves its line in the debug log: the bytes
// dropped and why. Over TCP junk is dropped and the session goes on, a
// packet too large ends it; over HTTP a reply that is junk from its start
// ends its exchange only, while a cut packet the next reply does not go on
// with, and a header announcing a packet too large, end the session at once
// (a login waiting for its reply is told, not left to its time-out).
struct BrokenStream {
  const char* name;
  bool http;
  std::vector<std::string> reads;  // TCP reads, or one HTTP reply body each
  std::size_t routedPackets;
  const char* logged;  // the drop's line, after "Gateway stream (TCP|HTTP): "
  std::vector<GatewayLostReason> lost;
};

class BrokenStreamTest : public GatewayConnectionTest, public ::testing::WithParamInterface<BrokenStream> {
 protected:
  std::string Log() const { return test_support::ReadFileText(root.path() / "bugfile.txt"); }
  test_support::TempDeviceRoot root;
};

void PrintTo(const BrokenStream& c, std::ostream* os) { *os << c.name; }

TEST_P(BrokenStreamTest, IsLoggedWithItsByteCountAndReason) {
  const BrokenStream& k = GetParam();
  if (k.http) {
    std::vector<ScriptedReply> bodies;
    for (const std::string& body : k.reads) bodies.push_back(Body({body}));
    link.Script(bodies);
    for (std::size_t i = 0; i < k.reads.size(); ++i) Exchange();
  } else {
    for (const std::string& read : k.reads) c.DeliverReceived(reinterpret_cast<const BYTE*>(read.data()), read.size());
  }
  EXPECT_EQ(k.routedPackets, routed.size());
  const std::string line = std::string("Gateway stream (") + (k.http ? "HTTP" : "TCP") + "): " + k.logged + ".";
  EXPECT_NE(std::string::npos, Log().find(line)) << Log();
  EXPECT_EQ(k.lost, Lost(notify));
}

const std::string kHeaderTooLarge("\x02\x00\x01\x00\x00\x7F\xFF\xFF\xFF", 9);
// A header announcing 6 bytes of payload, its fields still to come.
const std::string kCutHeader("\x02\x00\x64\x00\x00\x00\x00\x00\x06", 9);

INSTANTIATE_TEST_SUITE_P(
    Streams, BrokenStreamTest,
    ::testing::Values(
        BrokenStream{"TcpWrongMarker",
                     false,
                     {"\x41\x42zz"},
                     0,
                     "4 bytes dropped: not a packet (byte 0x41 where a packet starts)",
                     {}},
        BrokenStream{"TcpJunkInsideARead",
                     false,
                     {Wire(PKT_OK, 1, "x") + "\x05junk" + Wire(PKT_OK, 1)},
                     1,
                     "14 bytes dropped: not a packet (byte 0x05 where a packet starts)",
                     {}},
        BrokenStream{"TcpJunkAfterAPacketCompletedAcrossReads",
                     false,
                     {Wire(PKT_OK, 1, "abc").substr(0, 7), Wire(PKT_OK, 1, "abc").substr(7) + "\x07zz"},
                     1,
                     "3 bytes dropped: not a packet (byte 0x07 where a packet starts)",
                     {}},
        BrokenStream{"TcpHeaderTooLarge",
                     false,
                     {kHeaderTooLarge},
                     0,
                     "9 bytes dropped: a packet of at least 2147483656 bytes announced, at most 200 taken",
                     {GatewayLostReason::kTooLarge}},
        BrokenStream{"HttpJunkFromTheStart",
                     true,
                     {"\x03garbage"},
                     0,
                     "8 bytes dropped: not a packet (byte 0x03 where a packet starts)",
                     {}},
        // The next reply completes the cut packet (its first bytes read as
        // a field head) and holds junk after it: as junk after any packet,
        // the exchange ends and the session goes on, whether or not a packet
        // was cut before.
        BrokenStream{"HttpCutPacketCompletedThenJunk",
                     true,
                     {Wire(PKT_OK, 1) + kCutHeader, Wire(PKT_ERROR, 0) + Wire(PKT_OK, 1)},
                     2,
                     "12 bytes dropped: not a packet (byte 0x00 where a packet starts)",
                     {}},
        // The next reply does not continue the cut packet: read as its field
        // head, its first bytes announce more than any packet holds. The
        // packet was cut, not too large: the stream is broken.
        BrokenStream{"HttpCutPacketNotContinued",
                     true,
                     {Wire(PKT_OK, 1) + kCutHeader, Wire(PKT_OK, 1, "abc")},
                     1,
                     "27 bytes dropped: a packet of at least 16777487 bytes announced, at most 200 taken",
                     {GatewayLostReason::kStreamBroken}},

        BrokenStream{"HttpHeaderTooLarge",
                     true,
                     {kHeaderTooLarge},
                     0,
                     "9 bytes dropped: a packet of at least 2147483656 bytes announced, at most 200 taken",
                     {GatewayLostReason::kTooLarge}}),
    [](const ::testing::TestParamInfo<BrokenStream>& info) { return std::string(info.param.name); });

}  // namespace
