// The provisioning profile as the stack reads it: what a profile gives, and
// the texts it refuses.

#include <gtest/gtest.h>

#include "rtc/sip_profile.h"

namespace {

// Both servers share one address and differ in role, and the proxy wraps a child element while the
// registrar closes itself, so the reader meets both forms of the tag.
const char* kProfile =
    "<provision key='0001a2b3' name='zintu' ><user account='bob' password='p&amp;&apos;w' uri='sip:bob@10.0.0.5:5099' "
    "name='bob' allowedauth='digest' /><sipsrv addr='10.0.0.5:5099' protocol='udp' role='proxy'><session "
    "party='First' type='pc2pc' /> </sipsrv><sipsrv addr='10.0.0.5:5099' protocol='udp' role='registrar' "
    "/></provision>";

TEST(SipProfileTest, ReadsTheUserAndTheRegistrarWithEscapesUndone) {
  const auto profile = rtc::ParseSipProfile(kProfile);
  // An assertion that ends the test here, since the lines below dereference the result.
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->key, "0001a2b3");
  EXPECT_EQ(profile->account, "bob");
  // The attribute is quoted with apostrophes, so one inside the password has to be escaped:
  // `p&amp;&apos;w` is read as the four characters p&'w.
  EXPECT_EQ(profile->password, "p&'w");
  EXPECT_EQ(profile->uri, "sip:bob@10.0.0.5:5099");
  EXPECT_EQ(profile->registrarHost, "10.0.0.5");
  EXPECT_EQ(profile->registrarPort, 5099);
}

TEST(SipProfileTest, RefusesBrokenOrIncompleteProfiles) {
  // Port 0 names no destination and 70000 exceeds 65535, the most a 16-bit port holds. The last
  // text gives x twice in one element, which XML forbids.
  const char* cases[] = {
      "",
      "<provision",
      "<provision key='1'><user uri='sip:a@h' /></provision>",  // no server
      "<provision><user uri='sip:a@h' /><sipsrv addr='h:0' protocol='udp' role='registrar'/></provision>",
      "<provision><user uri='sip:a@h' /><sipsrv addr='h:70000' protocol='udp' role='registrar'/></provision>",
      "<provision><user uri='sip:a@h' /><sipsrv addr='h' protocol='tcp' role='registrar'/></provision>",
      "<provision><user /><sipsrv addr='h' protocol='udp' role='registrar'/></provision>",  // no uri
      "<provision><user uri='sip:a@h' /><sipsrv addr='h x' protocol='udp' role='registrar'/></provision>",
      "<provision><user uri='sip:a@h' account='a' x='1' x='2'/></provision>",  // not well-formed
  };
  // A text wrongly accepted is printed, and the loop still tries the rest.
  for (const char* text : cases) EXPECT_FALSE(rtc::ParseSipProfile(text)) << text;
}

}  // namespace
