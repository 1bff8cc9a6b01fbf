// The gateway's HTTP mode, seen from the platform's HTTP client: packets in
// POST bodies, replies and queued packets in the response, the session
// path, and the request log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inet/wininet.h"
#include "net/packet.h"
#include "net/packet_stream.h"
#include "net/packet_types.h"
#include "tcp_gateway.h"

namespace {

// Widens byte by byte, which is right for ASCII verbs and paths but would split a UTF-8 character
// into several units.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Both strings stay empty when the request could not be sent, so a comparison with a status such
// as "200" then fails.
struct Answer {
  std::string status;
  std::string body;
};

// Opens a session, connection and request of its own for one exchange, so what carries over
// between calls is the gateway's state.
Answer Exchange(std::uint16_t port, const std::string& verb, const std::string& path, const std::string& body = "") {
  Answer out;
  HINTERNET session = InternetOpen(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnect(session, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequest(connection, U(verb).c_str(), U(path).c_str(), u"HTTP/1.1", nullptr, nullptr,
                                      INTERNET_FLAG_RELOAD, 0);
  if (HttpSendRequest(request, nullptr, 0, body.empty() ? nullptr : const_cast<char*>(body.data()),
                      static_cast<DWORD>(body.size()))) {
    TCHAR status[8] = {};
    // The length goes in as the buffer's size in bytes, not in characters.
    DWORD length = sizeof status;
    HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, status, &length, nullptr);
    out.status = CString(status).ToUtf8();
    char buffer[4096];
    DWORD got = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0) out.body.append(buffer, got);
  }
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
  return out;
}

std::string Bytes(const CPacket& p) {
  std::string out(p.GetTotalSize(), '\0');
  p.Serialize(reinterpret_cast<BYTE*>(out.data()), out.size());
  return out;
}

// Stops at the first result that is not a whole packet; a partial or malformed tail is dropped
// without notice, so the tests check the packet count.
std::vector<CPacket> Cut(const std::string& bytes) {
  CPacketStream s;
  s.Append(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  std::vector<CPacket> out;
  CPacket p;
  while (s.Next(p) == CPacketStream::Result::kPacket) out.push_back(p);
  return out;
}

CPacket Request(short type, short id) {
  CPacket p(type, nullptr);
  p.SetId(id);
  return p;
}

class HttpFrontTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gw.StartHttp()); }
  gateway::TcpGateway gw;
};

// The login takes two POSTs: the challenge is asked for at "/", and the answer goes to "/S1", the
// path named after the session id set here.
TEST_F(HttpFrontTest, LoginOverHttpThenTheSessionPath) {
  gw.SetPassword("pw");
  gw.SetChallenge("abc");
  gw.SetSessionId("S1");
  Answer a = Exchange(gw.HttpPort(), "POST", "/", Bytes(Request(PKT_LOGIN, 1)));
  ASSERT_EQ("200", a.status);
  auto replies = Cut(a.body);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(PKT_LOGIN_CHALLENGE, replies[0].GetType());
  EXPECT_EQ(1, replies[0].GetId());

  CPacket answer = Request(PKT_LOGIN_RESPONSE, 2);
  CPacketField f;
  // Field 1 carries the value computed from the challenge text and the password, so both must
  // match what the gateway was given above.
  f.InitInt(1, gateway::ChallengeAnswer("abc", "pw"));
  answer.AddField(f);
  a = Exchange(gw.HttpPort(), "POST", "/S1", Bytes(answer));
  ASSERT_EQ("200", a.status);
  replies = Cut(a.body);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(PKT_LOGIN_OK, replies[0].GetType());
  EXPECT_TRUE(gw.LoginChecks().at(0).ok);

  // Another session's path, a body that is no packet, another verb.
  EXPECT_EQ("404", Exchange(gw.HttpPort(), "POST", "/S2", Bytes(Request(PKT_PING, 3))).status);
  EXPECT_EQ("400", Exchange(gw.HttpPort(), "POST", "/S1", "not a packet").status);
  EXPECT_EQ("405", Exchange(gw.HttpPort(), "PUT", "/S1", "x").status);

  // Each packet read was logged as the catalogue describes it.
  const auto log = gw.LogLines();
  // Five exchanges were made, but the three refused ones left no line: the log holds the two login
  // packets.
  ASSERT_EQ(2u, log.size());
  // A find result of 0 means the line begins with this text, so the path of the exchange is
  // checked along with its place in the log.
  EXPECT_EQ(0u, log[0].find("http / "));
  EXPECT_EQ(0u, log[1].find("http /S1 "));
  EXPECT_NE(log[0], log[1]);
}

// Both packets are queued before a client has made contact; with the HTTP front running, that
// counts as accepted.
TEST_F(HttpFrontTest, QueuedPacketsWaitForTheNextExchange) {
  ASSERT_TRUE(gw.SendUnsolicited(Request(PKT_ALERT, 0)));
  ASSERT_TRUE(gw.SendRaw(Bytes(Request(PKT_PRESENCE, 0))));
  gw.Script(PKT_GET_HELP, {{CPacket(PKT_HELP_TEXT, nullptr)}});
  // A request gets its reply first, then what was queued.
  const Answer a = Exchange(gw.HttpPort(), "POST", "/", Bytes(Request(PKT_GET_HELP, 4)));
  const auto replies = Cut(a.body);
  // One scripted reply and two queued packets, the latter in the order they were sent. The reply
  // was scripted without an id and takes the request's 4.
  ASSERT_EQ(3u, replies.size());
  EXPECT_EQ(PKT_HELP_TEXT, replies[0].GetType());
  EXPECT_EQ(4, replies[0].GetId());
  EXPECT_EQ(PKT_ALERT, replies[1].GetType());
  EXPECT_EQ(PKT_PRESENCE, replies[2].GetType());
  // A poll (GET) gets only what is queued: nothing now.
  const Answer poll = Exchange(gw.HttpPort(), "GET", "/");
  EXPECT_EQ("200", poll.status);
  EXPECT_TRUE(poll.body.empty());
  ASSERT_TRUE(gw.SendUnsolicited(Request(PKT_ALERT, 0)));
  // The earlier empty poll did not use up anything: a packet queued after it comes with the next
  // GET.
  EXPECT_EQ(1u, Cut(Exchange(gw.HttpPort(), "GET", "/").body).size());
}

// The counterpart of the test above: with Start instead of StartHttp and no client connected there
// is nobody to queue for, so both calls report failure.
TEST(HttpFrontOff, UnsolicitedPacketsNeedAClientOrTheHttpFront) {
  gateway::TcpGateway gw;
  ASSERT_TRUE(gw.Start());
  EXPECT_FALSE(gw.SendUnsolicited(Request(PKT_ALERT, 0)));
  EXPECT_FALSE(gw.SendRaw("x"));
}

}  // namespace
