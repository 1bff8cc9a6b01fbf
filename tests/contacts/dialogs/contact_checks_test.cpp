// What the contact screens accept as a mobile number, a user name, a
// display name and a group id, from the user or the gateway.

#include <gtest/gtest.h>

#include "contacts/contact_checks.h"

namespace {

using namespace contact_checks;

// One text with the verdict expected from each of the three checks, so a row also shows where they
// disagree.
struct Case {
  const char16_t* text;
  bool mobile;
  bool user;
  bool display;
};

TEST(ContactChecksTest, EachTextIsAcceptedOnlyWhereItFits) {
  // Twenty digits pass as a mobile number and twenty-one do not, while a lone plus sign has no
  // digits and fails. A blank or a semicolon rules out a user name but not a display name; a tab
  // or line break fails all three.
  const Case cases[] = {
      {u"", false, false, true},
      {u"5551234", true, true, true},
      {u"+15550101", true, true, true},
      {u"+", false, true, true},
      {u"12345678901234567890", true, true, true},
      {u"123456789012345678901", false, true, true},
      {u"555 1234", false, false, true},
      {u"555-1234", false, true, true},
      {u"pal@msn.example", false, true, true},
      {u"two words", false, false, true},
      {u"semi;colon", false, false, true},
      {u"tab\there", false, false, false},
      {u"line\nbreak", false, false, false},
      {u"Zo\u00eb", false, true, true},
  };
  for (const Case& c : cases) {
    const CString text(c.text);
    EXPECT_EQ(c.mobile, IsMobileNumber(text)) << text.ToUtf8();
    EXPECT_EQ(c.user, IsUserName(text)) << text.ToUtf8();
    EXPECT_EQ(c.display, IsDisplayName(text)) << text.ToUtf8();
  }
  EXPECT_TRUE(IsUserName(CString(std::u16string(kMaxUserNameLength, u'a').c_str())));
  EXPECT_FALSE(IsUserName(CString(std::u16string(kMaxUserNameLength + 1, u'a').c_str())));
  EXPECT_FALSE(IsDisplayName(CString(std::u16string(kMaxDisplayNameLength + 1, u'a').c_str())));
}

TEST(ContactChecksTest, GroupIdsAreWholeNumbersOfZeroOrMore) {
  struct Id {
    const char16_t* text;
    bool ok;
    int value;
  };
  // 2147483647 is the largest 32-bit int, so the next number up must be refused, not wrapped to a
  // negative id.
  const Id ids[] = {{u"0", true, 0},           {u"30", true, 30}, {u"2147483647", true, 2147483647},
                    {u"2147483648", false, 0}, {u"-1", false, 0}, {u"", false, 0},
                    {u"1a", false, 0},         {u" 1", false, 0}, {u"99999999999", false, 0}};
  for (const Id& id : ids) {
    // No row expects -7, so it shows whether the output was written: "1a" must leave it at -7,
    // while "0" must replace it with 0.
    int value = -7;
    EXPECT_EQ(id.ok, ParseGroupId(CString(id.text), &value)) << CString(id.text).ToUtf8();
    EXPECT_EQ(id.ok ? id.value : -7, value) << CString(id.text).ToUtf8();
  }
}

}  // namespace
