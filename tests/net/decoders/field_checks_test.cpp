// The checks every decoder shares: the rules of a packet's number fields,
// and the names it may keep. Each says the first rule broken, in the order
// the decoder lists them.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "net/field_readers.h"
#include "net/packet_types.h"
#include "packet_rows.h"

namespace {

using namespace decoder_test;
using fields::CheckFields;
using fields::CheckNames;
using fields::IfPresent;
using fields::Required;

// Two shared checks are run directly, without a decoder around them. CheckFields tests a packet
// against a list of presence and width rules, and CheckNames tests texts against one length limit.
// Both return nothing when all is kept, or a Refused that names the reason, the field and, where
// there is one, the bound. They stop at the first rule broken, so the order of the list decides
// what is reported. DescribeRefused turns that result into a line of text.
TEST(FieldChecks, TheFirstRuleBrokenInTheOrderGiven) {
  struct Case {
    const char* what;
    std::vector<CPacketField> fields;
    std::optional<Refused> want;  // nothing: every rule kept
  };
  const Case cases[] = {
      {"every rule kept", {Int(1, 7), Byte(2, 1)}, std::nullopt},
      {"an optional field absent", {Int(1, 7)}, std::nullopt},
      {"the required field absent", {Byte(2, 1)}, Refused(DecodeRefusal::kMissing, 1)},
      {"the required field cut short", {Short(1, 7), Byte(2, 1)}, Refused(DecodeRefusal::kBadWidth, 1, 4)},
      {"an optional field padded", {Int(1, 7), Short(2, 1)}, Refused(DecodeRefusal::kBadWidth, 2, 1)},
      {"both broken: the first rule's reason", {Short(2, 1)}, Refused(DecodeRefusal::kMissing, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Field 1 is needed with 4 bytes, and field 2 may be absent but has 1 byte if sent. A lone
    // Short(2, 1) breaks both rules, and the missing field 1 is reported because its rule comes
    // first.
    EXPECT_EQ(CheckFields(Received(PKT_GROUP, c.fields), {Required(1, 4), IfPresent(2, 1)}), c.want);
  }
  // The same packet with the rules exchanged now reports the width of field 2. The order of the
  // rules decides, not the order or number of the fields.
  EXPECT_EQ(CheckFields(Received(PKT_GROUP, {Short(2, 1)}), {IfPresent(2, 1), Required(1, 4)}),
            Refused(DecodeRefusal::kBadWidth, 2, 1));
}

TEST(FieldChecks, NamesAreRefusedOnlyForLengthOrAControlCharacter) {
  const CString four(u"abcd");
  const CString blanks(u"a b;c");
  const CString tab(u"a\tb");
  const CString separator(u"a\u2028b");
  // "a b;c" has five characters, so it just fits a limit of 5. At 4 the shorter "abcd" still fits,
  // and the refusal names field 2 with the bound 4.
  EXPECT_EQ(CheckNames({{1, four}, {2, blanks}}, 5), std::nullopt);
  EXPECT_EQ(CheckNames({{1, four}, {2, blanks}}, 4), Refused(DecodeRefusal::kTooLong, 2, 4));
  EXPECT_EQ(CheckNames({{1, four}, {3, tab}}, 4), Refused(DecodeRefusal::kControlCharacter, 3));
  // U+2028, the line separator, lies far above the ASCII control characters but is refused like
  // one, since it too breaks a line.
  EXPECT_EQ(CheckNames({{7, separator}}, 10), Refused(DecodeRefusal::kControlCharacter, 7));
  // Five characters exceed the limit of 3, so field 1 is reported and the tab in field 2 does not
  // matter.
  EXPECT_EQ(CheckNames({{1, blanks}, {2, tab}}, 3), Refused(DecodeRefusal::kTooLong, 1, 3))
      << "the first name's reason";
  const CString none;
  // An empty name is kept even with a limit of 0. Whether a name must be there is a matter for
  // CheckFields.
  EXPECT_EQ(CheckNames({{1, none}}, 0), std::nullopt);
}

// The debug log's line says which field broke which bound.
TEST(FieldChecks, ARefusalIsDescribedWithItsFieldAndBound) {
  // The bound is worded to suit the reason: "not 4 bytes" for a width, "over 64 characters" for a
  // length, "below 1" for a range.
  EXPECT_EQ(DescribeRefused(Refused(DecodeRefusal::kBadWidth, 3, 4)),
            "field 3: a number field of the wrong width (not 4 bytes)");
  EXPECT_EQ(DescribeRefused(Refused(DecodeRefusal::kTooLong, 2, 64)), "field 2: a text too long (over 64 characters)");
  EXPECT_EQ(DescribeRefused(Refused(DecodeRefusal::kOutOfRange, 1, 1)), "field 1: a number out of range (below 1)");
  EXPECT_EQ(DescribeRefused(Refused(DecodeRefusal::kMissing, 5)), "field 5: a field it needs is missing");
  // A wrong type concerns the whole packet, so the text has no field number in front.
  EXPECT_EQ(DescribeRefused(DecodeRefusal::kWrongType), "not of the type read");
}

}  // namespace
