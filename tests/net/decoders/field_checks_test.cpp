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

TEST(FieldChecks, TheFirstRuleBrokenInTheOrderGiven) {
  struct Case {
    const char* what;
    std::vector<CPacketField> fields;
    std::optional<DecodeRefusal> want;  // nothing: every rule kept
  };
  const Case cases[] = {
      {"every rule kept", {Int(1, 7), Byte(2, 1)}, std::nullopt},
      {"an optional field absent", {Int(1, 7)}, std::nullopt},
      {"the required field absent", {Byte(2, 1)}, DecodeRefusal::kMissing},
      {"the required field cut short", {Short(1, 7), Byte(2, 1)}, DecodeRefusal::kBadWidth},
      {"an optional field padded", {Int(1, 7), Short(2, 1)}, DecodeRefusal::kBadWidth},
      {"both broken: the first rule's reason", {Short(2, 1)}, DecodeRefusal::kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckFields(Received(PKT_GROUP, c.fields), {Required(1, 4), IfPresent(2, 1)}), c.want);
  }
  EXPECT_EQ(CheckFields(Received(PKT_GROUP, {Short(2, 1)}), {IfPresent(2, 1), Required(1, 4)}),
            DecodeRefusal::kBadWidth);
}

TEST(FieldChecks, NamesAreRefusedOnlyForLengthOrAControlCharacter) {
  const CString four(u"abcd");
  const CString blanks(u"a b;c");
  const CString tab(u"a\tb");
  const CString separator(u"a\u2028b");
  EXPECT_EQ(CheckNames({four, blanks}, 5), std::nullopt);
  EXPECT_EQ(CheckNames({four, blanks}, 4), DecodeRefusal::kTooLong);
  EXPECT_EQ(CheckNames({four, tab}, 4), DecodeRefusal::kControlCharacter);
  EXPECT_EQ(CheckNames({separator}, 10), DecodeRefusal::kControlCharacter);
  EXPECT_EQ(CheckNames({blanks, tab}, 3), DecodeRefusal::kTooLong) << "the first name's reason";
  const CString none;
  EXPECT_EQ(CheckNames({none}, 0), std::nullopt);
}

}  // namespace
