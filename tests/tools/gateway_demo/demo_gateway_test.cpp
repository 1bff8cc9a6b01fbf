// The demo mode of the test gateway, seen from a plain socket client: the
// per-account login check, the contact list on every network, the IM
// gateway replies and the emoticon pictures.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalogue.h"
#include "demo_data.h"
#include "emoticons/gif_to_bmp.h"
#include "net/packet.h"
#include "net/packet_stream.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "tcp_gateway.h"

namespace {

using gateway::demo::DemoAccount;

// A socket client that keeps its packet stream between calls: bytes that arrive beyond the packets
// asked for stay in stream_ and are served by the next Read.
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
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }
  // Packets until `count` have arrived or 5 s of silence.
  std::vector<CPacket> Read(std::size_t count) {
    std::vector<CPacket> out;
    while (out.size() < count) {
      CPacket p;
      // The stream is drained before the socket is polled. One recv can bring several packets, and
      // waiting for new data while one is already held would cost the full 5 seconds.
      if (stream_.Next(p) == CPacketStream::Result::kPacket) {
        out.push_back(p);
        continue;
      }
      pollfd pf{fd_, POLLIN, 0};
      if (::poll(&pf, 1, 5000) != 1) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // A closed or failing connection ends the read early with fewer packets than asked for, so
      // callers check the size before they index the result.
      if (n <= 0) break;
      stream_.Append(reinterpret_cast<const BYTE*>(buf), static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  CPacketStream stream_;
};

// Builds the packet through the gateway's catalogue, by the name that belongs to the type. When
// that fails the test is marked as failed, and a bare packet of the type is returned so that the
// caller can go on.
CPacket Request(short type, short id, std::vector<gateway::FieldValue> fields = {}) {
  auto p = gateway::BuildPacket(gateway::TypeName(type), fields, id, nullptr, gateway::Direction::kToGateway);
  EXPECT_TRUE(p) << gateway::TypeName(type);
  return p ? *p : CPacket(type, nullptr);
}

// Each test has its own gateway, demo state and connected client. The state is shared with the
// gateway, so a test can inspect what a request changed, or call Handle on it directly and skip
// the socket.
class DemoGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gw.Start());
    state = gateway::demo::Install(gw);
    client = std::make_unique<RawClient>(gw.Port());
    ASSERT_TRUE(client->Connected());
  }

  // The whole login exchange; returns the reply to the challenge answer.
  CPacket Login(const std::string& user, const std::string& password) {
    client->Send(Request(PKT_LOGIN, 1, {{5, user}}));
    auto challenge = client->Read(1);
    EXPECT_EQ(1u, challenge.size());
    // An empty packet makes the caller's check of the reply type fail, where indexing the missing
    // challenge would be undefined.
    if (challenge.empty()) return {};
    EXPECT_EQ(PKT_LOGIN_CHALLENGE, challenge[0].GetType());
    const CPacketField f = challenge[0].GetField(1);
    // The challenge is taken as raw bytes with the field's own length, so it does not depend on a
    // terminator.
    const std::string text(reinterpret_cast<const char*>(f.GetData()), f.GetLength());
    // The answer depends on this exchange's challenge as well as on the password. It goes out with
    // id 2, which is the id the reply is checked for.
    client->Send(Request(PKT_LOGIN_RESPONSE, 2, {{1, gateway::ChallengeAnswer(text, password)}}));
    auto reply = client->Read(1);
    EXPECT_EQ(1u, reply.size());
    return reply.empty() ? CPacket() : reply[0];
  }

  gateway::TcpGateway gw;
  std::shared_ptr<gateway::demo::DemoState> state;
  std::unique_ptr<RawClient> client;
};

TEST_F(DemoGatewayTest, EveryAccountSignsInWithItsOwnPasswordOnly) {
  for (const DemoAccount& a : gateway::demo::Accounts()) {
    SCOPED_TRACE(a.user);
    client = std::make_unique<RawClient>(gw.Port());
    ASSERT_TRUE(gw.WaitForConnections(1));
    const CPacket ok = Login(a.user, a.password);
    ASSERT_EQ(PKT_LOGIN_OK, ok.GetType());
    EXPECT_EQ(2, ok.GetId());
    EXPECT_EQ(a.user, state->CurrentUser());
    EXPECT_EQ(CString::FromUtf8(a.mobile), ok.GetField(1).GetString());
    EXPECT_EQ(a.activated ? 1 : 0, ok.GetField(2).GetByte());
    EXPECT_EQ(a.showAnnouncement, ok.GetField(4).GetByte());
    // Fields 6, 7, 8 and 17 tell whether an IM account is stored, but they do not follow the order
    // of imUser: they stand for its entries 0, 3, 1 and 2.
    EXPECT_EQ(a.imUser[0].empty() ? 0 : 1, ok.GetField(6).GetByte());
    EXPECT_EQ(a.imUser[3].empty() ? 0 : 1, ok.GetField(7).GetByte());
    EXPECT_EQ(a.imUser[1].empty() ? 0 : 1, ok.GetField(8).GetByte());
    EXPECT_EQ(a.imUser[2].empty() ? 0 : 1, ok.GetField(17).GetByte());
  }
  // Another account's password, an unknown user: refused with the text.
  struct Case {
    std::string user, password;
  } refused[] = {{"demo", "anna1"}, {"demo", ""}, {"nobody", "demo"}, {"", ""}};
  // These logins share the connection left by the last account, so a refusal must leave it usable
  // for another attempt. The first case pairs demo with the password that belongs to anna.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.user + "/" + c.password);
    const CPacket e = Login(c.user, c.password);
    ASSERT_EQ(PKT_ERROR, e.GetType());
    EXPECT_EQ(CString(u"Wrong user name or password."), e.GetField(2).GetString());
  }
  // The user name is matched without regard to case.
  EXPECT_EQ(PKT_LOGIN_OK, Login("DeMo", "demo").GetType());
}

TEST_F(DemoGatewayTest, ContactListCoversEveryNetworkThenTheEmoticonCodes) {
  ASSERT_EQ(PKT_LOGIN_OK, Login("demo", "demo").GetType());
  const DemoAccount& a = *gateway::demo::FindAccount("demo");
  client->Send(Request(PKT_GET_CONTACT_LIST, 7));
  // One row per group and per contact plus the end marker. With 3 groups and 10 contacts that
  // would be 14 rows, and 15 packets with the emoticon list.
  const std::size_t rows = a.groups.size() + a.contacts.size() + 1;
  auto got = client->Read(rows + 1);
  ASSERT_EQ(rows + 1, got.size());
  std::set<int> groups;
  std::set<short> networksOnline;
  for (std::size_t i = 0; i < rows; ++i) {
    EXPECT_EQ(7, got[i].GetId()) << "rows answer the request";
    // Ids are collected as the rows come in, so the contact check below tests the order too: a
    // group sent after its contact would not be in the set yet.
    if (got[i].GetType() == PKT_GROUP) groups.insert(got[i].GetField(1).GetInt());
    if (got[i].GetType() != PKT_CONTACT) continue;
    EXPECT_TRUE(groups.count(got[i].GetField(2).GetInt())) << "group rows come before their contacts";
    // The fields that hold a contact's identity and presence depend on the network. A network goes
    // into the set when some contact has an identity there and is online, so a size of 5 means
    // that none was left out.
    for (int net : {NET_OWN, NET_MSN, NET_AIM, NET_YAHOO, NET_GTALK}) {
      if (got[i].FindField(IdentityFieldOf(net)) && got[i].GetField(PresenceFieldOf(net)).GetByte() == PRESENCE_ONLINE)
        networksOnline.insert(static_cast<short>(net));
    }
  }
  EXPECT_EQ(a.groups.size(), groups.size());
  EXPECT_EQ(5u, networksOnline.size()) << "someone is online on every network";
  EXPECT_EQ(PKT_CONTACT_LIST_END, got[rows - 1].GetType());
  // The list end at rows - 1 closes the answer to request 7; the emoticon codes follow it as a
  // packet of their own.
  EXPECT_EQ(PKT_EMOTICON_LIST, got[rows].GetType());
  EXPECT_EQ(0, got[rows].GetId()) << "the emoticon codes come unsolicited";
  EXPECT_EQ(CString(u":) ;)"), got[rows].GetField(1).GetString());
}

// --contacts N: the demo account's list grows by N contacts in 20 more
// groups, every row with distinct ids, each contact's group sent before it.
TEST_F(DemoGatewayTest, GeneratedContactsJoinTheDemoList) {
  // The contacts are added to the state before the login and the list request, so that the list
  // already includes them.
  state->AddGeneratedContacts(1000);
  ASSERT_EQ(PKT_LOGIN_OK, Login("demo", "demo").GetType());
  const DemoAccount& a = *gateway::demo::FindAccount("demo");
  client->Send(Request(PKT_GET_CONTACT_LIST, 7));
  // The 20 groups and 1000 contacts are added by hand because the account record counts its own
  // entries without the generated ones. The last 1 is the end marker; the emoticon list after it
  // is left unread.
  const std::size_t rows = a.groups.size() + 20 + a.contacts.size() + 1000 + 1;
  auto got = client->Read(rows);
  ASSERT_EQ(rows, got.size());
  std::set<int> groups, ids;
  int online = 0;
  for (const CPacket& p : got) {
    if (p.GetType() == PKT_GROUP) groups.insert(p.GetField(1).GetInt());
    if (p.GetType() != PKT_CONTACT) continue;
    // The insert reports false for an id already in the set, which is how a duplicate shows.
    EXPECT_TRUE(ids.insert(p.GetField(1).GetInt()).second) << "ids are distinct";
    EXPECT_TRUE(groups.count(p.GetField(2).GetInt())) << "group rows come before their contacts";
    EXPECT_FALSE(p.GetField(3).GetString().IsEmpty());
    // Field 13 may be missing, and such a contact is not counted as online.
    if (p.FindField(13) && p.GetField(13).GetByte() != PRESENCE_OFFLINE) ++online;
  }
  EXPECT_EQ(a.groups.size() + 20, groups.size());
  EXPECT_EQ(a.contacts.size() + 1000, ids.size());
  EXPECT_GT(online, 100) << "some are online";
  EXPECT_EQ(PKT_CONTACT_LIST_END, got.back().GetType());
}

TEST_F(DemoGatewayTest, ImGatewaySignInFollowsTheStoredAccounts) {
  ASSERT_EQ(PKT_LOGIN_OK, Login("demo", "demo").GetType());
  struct Case {
    int network;
    // The expected results follow what is stored for demo: AIM has no account at this point and is
    // refused, and so is network 9.
    short expect;
  } cases[] = {{NET_MSN, PKT_OK}, {NET_YAHOO, PKT_OK}, {NET_GTALK, PKT_OK}, {NET_AIM, PKT_ERROR}, {9, PKT_ERROR}};
  short id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.network);
    // The id is raised before use, so the requests carry 11 to 15 and a reply left over from an
    // earlier case would be noticed.
    client->Send(Request(PKT_IM_SIGN_IN, ++id, {{1, c.network}, {2, 1}, {3, 0}}));
    auto r = client->Read(1);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(c.expect, r[0].GetType());
    EXPECT_EQ(id, r[0].GetId());
  }
  // Storing the AIM account makes its sign-in work; an enabled account
  // without a user name (int 0) stores nothing.
  CPacket set = Request(PKT_SET_IM_ACCOUNTS, 20, {{6, 4}, {12, ""}, {21, "demo_aim"}, {22, "pw"}, {23, 0}});
  client->Send(set);
  auto r = client->Read(1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(PKT_OK, r[0].GetType());
  EXPECT_EQ("demo_aim", state->StoredImUser("demo", gateway::demo::ImNetwork::kAim));
  // The Yahoo name is still there after the request, so storing the AIM account did not wipe the
  // others.
  EXPECT_EQ("demo_yahoo", state->StoredImUser("demo", gateway::demo::ImNetwork::kYahoo));
  // The same sign-in was refused in the loop above; what changed in between is the stored account.
  client->Send(Request(PKT_IM_SIGN_IN, 21, {{1, NET_AIM}, {2, 1}, {3, 0}}));
  r = client->Read(1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(PKT_OK, r[0].GetType());
}

TEST_F(DemoGatewayTest, RequestsBeforeLoginAreRefused) {
  for (short type : {PKT_GET_CONTACT_LIST, PKT_IM_SIGN_IN}) {
    // No login has taken place on this connection. The IM sign-in names a network that demo can
    // use, so the refusal is not due to a missing field.
    client->Send(Request(
        type, 3,
        type == PKT_IM_SIGN_IN ? std::vector<gateway::FieldValue>{{1, NET_MSN}} : std::vector<gateway::FieldValue>{}));
    auto r = client->Read(1);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(PKT_ERROR, r[0].GetType());
  }
}

// The pictures are real GIFs: an independent decoder and our own converter
// both read them, and they show the face drawn in code.
TEST_F(DemoGatewayTest, EmoticonPicturesAreValidGifs) {
  ASSERT_EQ(PKT_LOGIN_OK, Login("demo", "demo").GetType());
  for (const char* code : {":)", ":-)", "(wink)"}) {
    SCOPED_TRACE(code);
    client->Send(Request(PKT_GET_EMOTICON, 30, {{1, code}}));
    auto r = client->Read(1);
    ASSERT_EQ(1u, r.size());
    ASSERT_EQ(PKT_EMOTICON, r[0].GetType());
    const CPacketField gif = r[0].GetField(4);
    int w = 0, h = 0, comp = 0;
    // The last argument asks for three channels, so px holds three bytes per pixel whatever the
    // picture itself has.
    stbi_uc* px = stbi_load_from_memory(gif.GetData(), static_cast<int>(gif.GetLength()), &w, &h, &comp, 3);
    ASSERT_TRUE(px) << "stb_image refused the picture";
    EXPECT_EQ(16, w);
    EXPECT_EQ(16, h);
    auto rgb = [&](int x, int y) {
      // Rows follow each other without padding: pixel (7, 3) of a 16 wide picture is number 3 * 16
      // + 7 = 55 and starts at byte 165.
      const stbi_uc* p = px + (y * w + x) * 3;
      // Red goes into the high byte, so the bytes ff, d6, 00 compare as 0xffd600.
      return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(0xffffff, rgb(0, 0)) << "white corner";
    EXPECT_EQ(0xffd600, rgb(7, 3)) << "yellow face";
    EXPECT_EQ(0x000000, rgb(5, 5)) << "left eye";
    EXPECT_EQ(0xcc0000, rgb(7, 11)) << "red mouth";
    // Must stay after the last use of rgb, which reads px through its capture.
    stbi_image_free(px);
    std::vector<std::uint8_t> bmp;
    EXPECT_EQ(GifResult::kOk, ConvertGifBytesToBmp({gif.GetData(), gif.GetLength()}, &bmp));
    EXPECT_FALSE(bmp.empty());
  }
  // A code without a picture gets an error reply, so the client is not left waiting for one.
  client->Send(Request(PKT_GET_EMOTICON, 31, {{1, ":("}}));
  auto r = client->Read(1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(PKT_ERROR, r[0].GetType());
}

TEST_F(DemoGatewayTest, ActivationCodeAndRegistration) {
  ASSERT_EQ(PKT_LOGIN_OK, Login("anna", "anna1").GetType());
  // The wrong code comes first, which also shows that a failed attempt does not block the right
  // one after it.
  client->Send(Request(PKT_AUTH_CODE, 40, {{1, "0000"}}));
  auto r = client->Read(1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(PKT_ERROR, r[0].GetType());
  client->Send(Request(PKT_AUTH_CODE, 41, {{1, "1234"}}));
  r = client->Read(1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(PKT_OK, r[0].GetType());

  client->Send(Request(PKT_REGISTER, 42, {{1, 1}, {2, "Newbie"}, {3, "pw9"}, {4, "+1555"}}));
  r = client->Read(1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(PKT_OK, r[0].GetType());
  // The name differs from the registered one in case alone and still counts as taken. The other
  // password tells the two requests apart: the login below works with pw9, so the refused request
  // changed nothing.
  client->Send(Request(PKT_REGISTER, 43, {{1, 1}, {2, "newbie"}, {3, "x"}, {4, "+1555"}}));
  r = client->Read(1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(PKT_ERROR, r[0].GetType()) << "the name is taken";
  // Signs in on the connection anna used, so the new account replaces her as the current user.
  const CPacket ok = Login("newbie", "pw9");
  EXPECT_EQ(PKT_LOGIN_OK, ok.GetType());
  EXPECT_EQ(0, ok.GetField(2).GetByte()) << "a new account is not activated";
}

}  // namespace

namespace {

// Every request gets a reply that ends the client's wait for it (the
// transport's final-reply rule), so no screen is left waiting. A logout
// waits for nothing: the client ends on its own timer.
TEST_F(DemoGatewayTest, EveryRequestOfASessionGetsAReplyThatEndsItsWait) {
  ASSERT_EQ(PKT_LOGIN_OK, Login("demo", "demo").GetType());
  std::set<short> seen;
  for (const gateway::PacketSpec& spec : gateway::Catalogue()) {
    // The direction is tested first, so a type enters the set through a request to the gateway and
    // not through a packet of the other direction. A type listed more than once is tried once.
    if (spec.direction != gateway::Direction::kToGateway || !seen.insert(spec.type).second) continue;
    SCOPED_TRACE(spec.name);
    // Some requests need a valid value to be answered in full, and these get one below; the rest
    // are sent without fields.
    std::vector<gateway::FieldValue> fields;
    if (spec.type == PKT_IM_SIGN_IN || spec.type == PKT_IM_SIGN_OUT) fields = {{1, NET_MSN}};
    if (spec.type == PKT_GET_HELP) fields = {{1, HELP_TOPIC_ROOM_SEARCH}};
    if (spec.type == PKT_GET_EMOTICON) fields = {{1, gateway::demo::Emoticons().at(0).code}};
    if (spec.type == PKT_AUTH_CODE) fields = {{1, "1234"}};
    if (spec.type == PKT_ADD_GROUP) fields = {{2, "Gym"}};
    if (spec.type == PKT_REGISTER) fields = {{2, "newcomer"}, {3, "pw12"}, {4, "+15550199"}};
    // Handle is called directly, so replies can be counted without waiting on the socket. The
    // login above went through the gateway and set up the session this relies on.
    const auto replies = state->Handle(Request(spec.type, 9, fields));
    bool ends = false;
    for (const auto& r : replies)
      ends = ends || (r.id == gateway::ReplyId::kRequest && CTransport::IsFinalReply(spec.type, r.packet.GetType()));
    // One final reply is enough, and it must carry the request's id: an unsolicited packet does
    // not end a wait. The four types named here are exempt from the rule.
    EXPECT_TRUE(ends || spec.type == PKT_PING || spec.type == PKT_LOGIN || spec.type == PKT_LOGIN_RESPONSE ||
                spec.type == PKT_LOGOUT)
        << "no final reply";
  }
  // A type the gateway does not know is refused, not ignored.
  const auto unknown = state->Handle(CPacket(4321, nullptr));
  ASSERT_EQ(1u, unknown.size());
  EXPECT_EQ(PKT_ERROR, unknown[0].packet.GetType());
}

TEST_F(DemoGatewayTest, HelpTextsForEveryTopicOfTheClient) {
  // 99 is not among the client's named topics and still has to get a text, so an unknown topic
  // does not leave the help screen empty.
  for (int topic : {HELP_TOPIC_ROOM_SEARCH, HELP_TOPIC_ROOM_CREATE, HELP_TOPIC_CALL_BACK, HELP_TOPIC_REGISTRATION,
                    HELP_TOPIC_VOIP_CALL, 99}) {
    SCOPED_TRACE(topic);
    client->Send(Request(PKT_GET_HELP, 5, {{1, topic}}));
    const auto r = client->Read(1);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(PKT_HELP_TEXT, r[0].GetType());
    EXPECT_EQ(5, r[0].GetId());
    EXPECT_FALSE(r[0].GetField(1).GetString().IsEmpty());
  }
}

}  // namespace

namespace {

// A contact added by a user name alone is named after it, as the service
// names one, and one asked into no group (the IM add) lands in a group the
// account has: the list never shows a row or a group without a name.
TEST_F(DemoGatewayTest, AddedContactsAreNamedAndGrouped) {
  ASSERT_EQ(PKT_LOGIN_OK, Login("demo", "demo").GetType());
  struct Case {
    const char* name;
    std::vector<gateway::FieldValue> fields;
    std::string shown;
  };
  // The name comes from field 3 when it is given, otherwise from the user name in field 12 or 14.
  // The second case asks for group 0 and must end up in a real one.
  const Case cases[] = {
      {"own network, no name", {{2, 20}, {12, "newpal"}, {24, 0}}, "newpal"},
      {"IM into group 0", {{2, 0}, {14, "pal@msn.example"}}, "pal@msn.example"},
      {"named", {{2, 10}, {3, "Pat"}, {8, "+15550199"}}, "Pat"},
  };
  std::set<int> groups;
  // Takes the groups of the first account in the list, so the demo account signed in above has to
  // stay first.
  for (const auto& g : gateway::demo::Accounts().front().groups) groups.insert(g.id);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto replies = state->Handle(Request(PKT_ADD_CONTACT, 9, c.fields));
    ASSERT_EQ(1u, replies.size());
    const CPacket& contact = replies[0].packet;
    ASSERT_EQ(PKT_CONTACT, contact.GetType());
    EXPECT_EQ(c.shown, contact.GetField(3).GetString().ToUtf8());
    // A count of 1 means the id is one of the account's groups. For the case that asked for group
    // 0, this is the check that a group was chosen for it.
    EXPECT_EQ(1u, groups.count(contact.GetField(2).GetInt()));
  }
}

// Every page kind leads to a page of the community site on the page host,
// and the mail address of the login moves there too.
TEST_F(DemoGatewayTest, PageAddressesLeadToTheCommunitySite) {
  // Set before the login, because the login reply already carries an address built on it.
  state->SetPageBase("http://pages.demo/");
  const CPacket ok = Login("demo", "demo");
  ASSERT_EQ(PKT_LOGIN_OK, ok.GetType());
  EXPECT_EQ("http://pages.demo/community/mail.html", ok.GetField(13).GetString().ToUtf8());
  struct Case {
    int kind;
    std::string user;
    std::string address;
  };
  // The profile of the signed-in user is asked for without a name and gets demo filled in. A given
  // name is escaped byte by byte: the two UTF-8 bytes c3 ab of the last letter become %C3%AB.
  const Case cases[] = {
      {PAGE_KIND_COMMUNITY, "", "http://pages.demo/community/index.html"},
      {PAGE_KIND_MY_ACCOUNT, "", "http://pages.demo/community/index.html"},
      {PAGE_KIND_MY_PROFILE, "", "http://pages.demo/community/user.html?name=demo"},
      {PAGE_KIND_USER_PROFILE, "zo\xc3\xab", "http://pages.demo/community/user.html?name=zo%C3%AB"},
      {PAGE_KIND_MY_SCRAPBOOK, "", "http://pages.demo/community/scrapbook.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto replies = state->Handle(Request(PKT_GET_PAGE_URL, 9, {{1, c.kind}, {2, c.user}}));
    ASSERT_EQ(1u, replies.size());
    ASSERT_EQ(PKT_OK, replies[0].packet.GetType());
    EXPECT_EQ(c.address, replies[0].packet.GetField(1).GetString().ToUtf8());
  }
}

}  // namespace
