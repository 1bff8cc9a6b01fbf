// The check of the far end's session descriptions, on the text as the SIP
// stack reads it, and on the addresses the stack made of it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "rtc/re_include.h"
#include "rtc/sip_request_check.h"

namespace {

struct DescriptionCase {
  const char* name;
  std::string_view sdp;
  const char* why;  // part of the refusal, or empty when taken
};

// A failing case is named by its name, not by its bytes.
void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << c.name; }

// The lines around the one each case is about.
constexpr std::string_view kHead = "v=0\r\no=far 1 1 IN IP4 127.0.0.1\r\ns=-\r\n";

class SessionDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(SessionDescriptionTest, IsJudgedAsTheStackReadsIt) {
  const DescriptionCase& c = GetParam();
  const std::string why = rtc::CheckSessionDescription(std::string(kHead) + std::string(c.sdp));
  if (std::string_view(c.why).empty()) {
    EXPECT_EQ(why, "");
  } else {
    EXPECT_NE(why.find(c.why), std::string::npos) << "refused for: \"" << why << "\"";
  }
}

const DescriptionCase kDescriptions[] = {
    {"Plain", "c=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n", ""},
    {"LineFeedsOnly", "c=IN IP4 127.0.0.1\nt=0 0\nm=audio 5000 RTP/AVP 0\n", ""},
    {"CarriageReturnsOnly", "c=IN IP4 127.0.0.1\rt=0 0\rm=audio 5000 RTP/AVP 0\r", ""},
    {"AddressInEachStream",
     "t=0 0\r\nm=audio 5000 RTP/AVP 0\r\nc=IN IP4 127.0.0.1\r\nm=video 5002 RTP/AVP 31\r\n"
     "c=IN IP4 127.0.0.2\r\n",
     ""},
    {"MappedUnicast", "c=IN IP6 ::ffff:127.0.0.1\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n", ""},
    {"StreamRemoved", "c=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 0 RTP/AVP 0\r\n", ""},
    // A lone CR ends a line for the stack: what follows it is a line.
    {"PortBehindALoneCr",
     "c=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\na=x-hide\rm=audio 99999 RTP/AVP 0\r\n",
     "a media port beyond 65535"},
    {"MulticastBehindALoneCr",
     "c=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\na=x-hide\rc=IN IP4 224.0.0.1\r\n",
     "a multicast connection address"},
    {"AllLinesEndingInCr", "c=IN IP4 127.0.0.1\rt=0 0\rm=audio 99999 RTP/AVP 0\r", "a media port beyond 65535"},
    // The port the stack's own pattern finds (here "AVP 99999 0"), not only
    // the second word.
    {"PortTheStackFindsElsewhere", "c=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio1 5000 RTP/AVP 99999 0\r\n",
     "a media port beyond 65535"},
    // An IPv4-mapped IPv6 address is the IPv4 address it maps.
    {"MappedMulticast", "c=IN IP6 ::ffff:224.0.0.1\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n",
     "a multicast connection address"},
    {"MappedBroadcast", "c=IN IP6 ::ffff:255.255.255.255\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n",
     "the broadcast address"},
    {"MappedLoopbackBroadcast", "c=IN IP6 ::ffff:127.255.255.255\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n",
     "a network's broadcast address"},
    // Every stream needs an address, its own or the session's.
    {"NoAddress", "t=0 0\r\nm=audio 5000 RTP/AVP 0\r\n", "a media stream without a connection address"},
    {"SecondStreamWithoutAddress",
     "t=0 0\r\nm=audio 5000 RTP/AVP 0\r\nc=IN IP4 127.0.0.1\r\nm=video 5002 RTP/AVP 31\r\n",
     "a media stream without a connection address"},
    {"AddressOnlyBehindTheStreams",
     "t=0 0\r\nm=audio 5000 RTP/AVP 0\r\na=x\r\nm=video 5002 RTP/AVP 31\r\nc=IN IP4 127.0.0.1\r\n",
     "a media stream without a connection address"},
};

INSTANTIATE_TEST_SUITE_P(Descriptions, SessionDescriptionTest, ::testing::ValuesIn(kDescriptions),
                         [](const ::testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });

// The addresses as the stack holds them after reading a description.
TEST(RemoteAddressTest, MediaGoesOnlyToAUnicastAddress) {
  struct Case {
    const char* address;
    bool taken;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"::1", true},
      {"0.0.0.0", true},
      {"::ffff:127.0.0.1", true},
      {"224.0.0.1", false},
      {"255.255.255.255", false},
      {"127.255.255.255", false},
      {"ff02::1", false},
      {"::ffff:224.0.0.1", false},
      {"::ffff:255.255.255.255", false},
      {"::ffff:127.255.255.255", false},
  };
  for (const Case& c : cases) {
    sa address;
    ASSERT_EQ(sa_set_str(&address, c.address, 5000), 0) << c.address;
    EXPECT_EQ(rtc::CheckRemoteAddress(&address).empty(), c.taken) << c.address;
  }
}

}  // namespace
