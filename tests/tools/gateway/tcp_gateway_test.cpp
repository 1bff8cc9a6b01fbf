// The gateway's own behaviour, seen from a plain socket client: the login
// check, the script, and each misbehaviour.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "net/packet.h"
#include "net/packet_stream.h"
#include "net/packet_types.h"
#include "tcp_gateway.h"

namespace {

// A blocking loopback socket owned by the object and closed with it. The constructor does not fail
// a test itself; it records the outcome of connect for Connected.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool Connected() const { return connected_; }

  void Send(const CPacket& p) {
    std::string bytes(p.GetTotalSize(), '\0');
    p.Serialize(reinterpret_cast<BYTE*>(bytes.data()), bytes.size());
    // MSG_NOSIGNAL turns a send to a closed peer into an error the assertion reports, instead of a
    // SIGPIPE that would end the test program.
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }
  // Everything that arrives within capMs, or until the peer closes.
  std::string ReadFor(int capMs, std::size_t enough = SIZE_MAX, int* reads = nullptr) {
    // The cap restarts with each wait, so a steady trickle can last longer than capMs in total.
    // `enough` is a lower bound: the last read may bring more than was asked for.
    std::string out;
    while (out.size() < enough) {
      pollfd p{fd_, POLLIN, 0};
      // A timeout leaves closed_ unset, which lets a test tell silence from a closed connection.
      if (::poll(&p, 1, capMs) != 1) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      if (reads) ++*reads;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  bool Closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

std::vector<CPacket> Cut(const std::string& bytes, bool* malformed = nullptr) {
  CPacketStream s;
  s.Append(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  std::vector<CPacket> out;
  for (;;) {
    CPacket p;
    auto r = s.Next(p);
    if (r == CPacketStream::Result::kPacket) {
      out.push_back(p);
      continue;
    }
    // The loop ends on malformed data and on a mere lack of bytes alike; this flag tells the two
    // apart.
    if (malformed) *malformed = r == CPacketStream::Result::kMalformed;
    return out;
  }
}

CPacket Request(short type, short id) {
  CPacket p(type, nullptr);
  p.SetId(id);
  return p;
}

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gw.Start()); }
  gateway::TcpGateway gw;
};

TEST_F(GatewayTest, LoginChallengeAndAnswerCheck) {
  gw.SetPassword("pw");
  gw.SetChallenge("abc");
  gw.SetSessionId("S1");
  RawClient c(gw.Port());
  ASSERT_TRUE(c.Connected());
  c.Send(Request(PKT_LOGIN, 1));
  // The sum is 26 bytes: 9 for a packet without fields, then 6 plus the text for each field, 3 for
  // "abc" and 2 for "S1". Knowing the size lets the read return at once instead of waiting out the
  // cap.
  auto replies = Cut(c.ReadFor(5000, 9 + 6 + 3 + 6 + 2));
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(PKT_LOGIN_CHALLENGE, replies[0].GetType());
  EXPECT_EQ(1, replies[0].GetId());
  EXPECT_EQ(CString(u"abc"), replies[0].GetField(1).GetString());
  EXPECT_EQ(CString(u"S1"), replies[0].GetField(2).GetString());

  CPacket answer = Request(PKT_LOGIN_RESPONSE, 2);
  CPacketField f;
  f.InitInt(1, gateway::ChallengeAnswer("abc", "pw"));
  answer.AddField(f);
  c.Send(answer);
  replies = Cut(c.ReadFor(5000, 9));
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(PKT_LOGIN_OK, replies[0].GetType());
  EXPECT_EQ(2, replies[0].GetId());
  ASSERT_EQ(1u, gw.LoginChecks().size());
  EXPECT_TRUE(gw.LoginChecks()[0].ok);
}

TEST_F(GatewayTest, ScriptRepliesWithRequestOrFixedIds) {
  CPacket row(PKT_ROOM, nullptr);
  CPacket end(PKT_ROOM_PAGES, nullptr);
  CPacket note(PKT_ALERT, nullptr);
  // The first two entries name no id mode and take the request's 9; the unsolicited one goes out
  // with id 0.
  gw.Script(PKT_GET_ROOMS, {{row}, {end}, {note, gateway::ReplyId::kUnsolicited}});
  RawClient c(gw.Port());
  c.Send(Request(PKT_GET_ROOMS, 9));
  // Three packets without fields at 9 bytes each make 27.
  auto replies = Cut(c.ReadFor(5000, 27));
  ASSERT_EQ(3u, replies.size());
  EXPECT_EQ(9, replies[0].GetId());
  EXPECT_EQ(9, replies[1].GetId());
  EXPECT_EQ(0, replies[2].GetId());
  EXPECT_EQ(PKT_ALERT, replies[2].GetType());
}

// One connection goes through the modes in turn. The closing mode has to be last, because it ends
// the connection the others use.
TEST_F(GatewayTest, Misbehaviours) {
  RawClient c(gw.Port());
  ASSERT_TRUE(gw.WaitForConnections(1));

  gw.SetMisbehaviour(gateway::Misbehaviour::kSilent);
  c.Send(Request(PKT_PING, 1));
  // Waits until the ping has arrived, so the silence that follows means a withheld reply and not a
  // request still on its way. It also keeps the next mode from applying to this ping.
  ASSERT_TRUE(gw.WaitForReceived(1));
  EXPECT_TRUE(c.ReadFor(50).empty());

  gw.SetMisbehaviour(gateway::Misbehaviour::kTrickle);
  c.Send(Request(PKT_PING, 2));
  int reads = 0;
  auto replies = Cut(c.ReadFor(5000, 9, &reads));
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(PKT_PING_REPLY, replies[0].GetType());
  EXPECT_GT(reads, 1);  // it came in pieces

  gw.SetMisbehaviour(gateway::Misbehaviour::kGarbage);
  c.Send(Request(PKT_PING, 3));
  bool malformed = false;
  // The length of the garbage is not known here, so the read goes on until 200 ms pass without
  // data.
  replies = Cut(c.ReadFor(200), &malformed);
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(malformed);

  gw.SetMisbehaviour(gateway::Misbehaviour::kCloseMidPacket);
  EXPECT_FALSE(gw.SendUnsolicited(CPacket(PKT_ALERT, nullptr)));  // not delivered whole
  const std::string half = c.ReadFor(5000);
  EXPECT_TRUE(c.Closed());
  EXPECT_GT(half.size(), 0u);
  // The whole packet would be 9 bytes, so a cut one has between 1 and 8.
  EXPECT_LT(half.size(), 9u);
  EXPECT_TRUE(gw.WaitForDisconnect());
}

}  // namespace
