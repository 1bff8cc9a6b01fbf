// A form's query built from the page's controls: which fields go, in which
// order, and how names and values are encoded.

#include "pages/form_query.h"
#include "net/packet_builders.h"
#include "net/transport.h"
#include "pages/layout/layout_fixture.h"
#include "pages/photo_upload.h"
#include "ui/check_box.h"
#include "ui/input_box.h"

namespace layout_test {
namespace {

TEST(FormQueryEncoding, NamesAndValuesArePercentEncodedAsUtf8) {
  const struct {
    const char16_t* text;
    const char16_t* encoded;
  } cases[] = {
      {u"abcXYZ019-._~", u"abcXYZ019-._~"},
      {u"a b", u"a%20b"},
      {u"&=+%", u"%26%3D%2B%25"},
      {u"\u00fc", u"%C3%BC"},
      {u"\u4e2d", u"%E4%B8%AD"},
      {u"a\nb", u"a%0Ab"},
      {u"", u""},
  };
  // Wrapping the expected text in CString compares contents rather than pointers, and the streamed
  // text names the failing row.
  for (const auto& c : cases) EXPECT_EQ(EncodeFormText(c.text), CString(c.encoded)) << CString(c.text).ToUtf8();
}

TEST(FormQueryEncoding, MethodsCompareWithoutCase) {
  EXPECT_EQ(FormMethodOf(u"GET"), FormMethod::kGet);
  EXPECT_EQ(FormMethodOf(u"get"), FormMethod::kGet);
  EXPECT_EQ(FormMethodOf(u"Post"), FormMethod::kPost);
  EXPECT_EQ(FormMethodOf(u"put"), FormMethod::kOther);
}

class FormQueryTest : public LayoutTest {
 protected:
  // The builder gets the items of the whole layout, not just those of the chosen form. An index
  // past the last form makes at() throw, which fails the test.
  CString Query(int form = 0) {
    return BuildFormQuery(forms.at(static_cast<std::size_t>(form)), layout->Items(), layout->Count());
  }
  // Finds the nth control of a kind in layout order, counting from 0, or returns null if there are
  // too few.
  template <class T>
  T* Field(std::int32_t kind, int nth = 0) {
    for (int i = 0; i < layout->Count(); ++i) {
      // The && lets nth drop only on a matching kind: with nth = 1 the first match lowers it to 0
      // and the second is returned.
      if (layout->At(i).kind == kind && nth-- == 0) return layout->ControlAt<T>(i);
    }
    return nullptr;
  }
};

TEST_F(FormQueryTest, HiddenPairsComeFirstThenTheFieldsThatHoldSomething) {
  Lay("<form action=\"s\"><input type=\"hidden\" name=\"sid\" value=\"5\"><input type=\"hidden\" name=\"e\" value=\"\">"
      "<input type=\"text\" name=\"q\"><input type=\"checkbox\" name=\"c\">Tick</form>\n");
  Field<CInputBox>(FORM_EDIT)->SetText(u"a b", ALIGN_LEFT, 1);
  // The hidden e has an empty value and the box is not ticked, so neither appears.
  EXPECT_EQ(Query(), CString(u"sid=5&q=a%20b"));
  Field<CCheckBox>(FORM_CHECKBOX)->SetCheck(TRUE);
  // A ticked box without a value attribute is sent as "on".
  EXPECT_EQ(Query(), CString(u"sid=5&q=a%20b&c=on"));
}

TEST_F(FormQueryTest, EveryNamedButtonGoesAndOptionsGoByTheirValue) {
  Lay("<form action=\"s\"><select name=\"m\">\n<option value=\"\" selected>None</option>\n<option "
      "value=\"2\">Two</option>\n"
      "</select><input type=\"submit\" name=\"a\" value=\"Save\"><input type=\"submit\" name=\"b\" value=\"Drop\">"
      "<input type=\"submit\" value=\"Plain\"></form>\n");
  // The selected option has no value: it is left out.
  EXPECT_EQ(Query(), CString(u"a=Save&b=Drop"));
  auto* select = Field<CInputBox>(FORM_DROPDOWN);
  select->SetSelectedOption(1);
  EXPECT_EQ(Query(), CString(u"m=2&a=Save&b=Drop"));
  // Only indexes 0 and 1 exist, so m drops out while the named buttons stay.
  select->SetSelectedOption(7);  // past the options: nothing
  EXPECT_EQ(Query(), CString(u"a=Save&b=Drop"));
}

TEST_F(FormQueryTest, AFormWithoutFieldsGivesAnEmptyQuery) {
  Lay("<form action=\"s\"><input type=\"submit\" value=\"Go\"></form>\n");
  // The only button has no name, so it adds nothing.
  EXPECT_EQ(Query(), CString());
}

TEST(PhotoUploadLimit, TheLargestPhotoIsTheLargestUploadTheTransportSends) {
  const std::size_t limit = photo_upload::MaxPhotoBytes();
  ASSERT_GT(limit, 150000u);
  // One byte beyond the limit, so that both packets below can be built from this buffer without
  // reading past its end.
  std::vector<BYTE> bytes(limit + 1, 0x55);
  const auto fits = BuildUploadPhoto(nullptr, 1, bytes.data(), static_cast<int>(limit), 1);
  const auto over = BuildUploadPhoto(nullptr, 1, bytes.data(), static_cast<int>(limit + 1), 1);
  // Equality pins the limit exactly: a full-size photo plus the packet's other bytes fills the
  // send buffer, and one more byte overflows it.
  EXPECT_EQ(fits->GetTotalSize(), CTransport::kSendBufferSize);
  EXPECT_GT(over->GetTotalSize(), CTransport::kSendBufferSize);
}

}  // namespace
}  // namespace layout_test
