// Adding contacts, headless and with keys only, over the demo session: the
// chooser by kind with its four gateway rows, the mobile-number form and
// the own-network form, each through to the gateway's PKT_CONTACT in the
// store; and what is refused before anything is sent.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/main_dlg.h"
#include "contacts/add_contact_dlg.h"
#include "contacts/add_mobile_contact_dlg.h"
#include "contacts/add_zintu_contact_dlg.h"
#include "contacts/contact_checks.h"
#include "contacts/contact_dialogs.h"
#include "contacts/group_chooser.h"
#include "dialogs_session.h"
#include "net/packet_types.h"
#include "tcp_gateway.h"
#include "ui/edit_dialog.h"
#include "ui/list_menu_dlg.h"
#include "ui/message_box_dlg.h"

namespace {

using namespace test_support;
using dialogs_test::DialogSessionTest;

// Plays the add-contact screens as scripts of steps, each pairing a condition to wait for with the
// keys to press once it holds. A test builds its steps first, then Run opens the screen and plays
// them, and the dialog result and the requests the gateway received are checked afterwards. Ready
// is the usual condition: the wanted screen is on top and not busy, so keys are not sent into a
// pending operation. Lambdas that capture locals by reference rely on those locals outliving Run.
template <class T>
bool Ready() {
  T* screen = Top<T>();
  return screen && !screen->IsBusy();
}

// Presses Down until the screen's focus is on `row`.
template <class T>
std::vector<Step> FocusDown(int row) {
  // The focus is read when the step runs, not when the script is built, so this works from
  // wherever earlier keys left it. From row 1 to row 3 it presses Down twice; at or below the
  // target it presses nothing, and the second step then holds only if the focus is exactly on the
  // row.
  return {
      {"move down", nullptr,
       [row] {
         const int from = Top<T>()->GetFocusIndex();
         for (int i = from; i < row; ++i) Press(VK_DOWN);
       }},
      Expect("focus on row " + std::to_string(row), [row] { return Top<T>()->GetFocusIndex() == row; }),
  };
}

// The group chooser is up: the first group (selected at start) is taken.
Step TakeFirstGroup() {
  // Enter takes whatever the chooser has selected, so callers depend on the first group being
  // preselected.
  return Expect(
      "the group chooser", [] { return Top<CListMenuDlg>() != nullptr; }, [] { Press(VK_RETURN); });
}

// Finds the contact through the session's note of the last addition. The && keeps a missing note
// from being dereferenced. The check is an EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failure the caller gets a default contact and its own comparisons fail
// too.
CContact Added() {
  CContact contact;
  EXPECT_TRUE(
      GetMainDlg()->Session().AddedContactNote() &&
      GetMainDlg()->Session().Contacts().FindById(GetMainDlg()->Session().AddedContactNote()->contactId, &contact));
  return contact;
}

class AddContactTest : public DialogSessionTest {};

// ---- The gateway rows ---------------------------------------------------------------------------------

struct GatewayRow {
  int row;
  const char16_t* prompt;
  // Number of the PKT_ADD_CONTACT field that must carry the user name, which is how the request
  // tells the networks apart.
  short field;
  const char16_t* user;
};

class GatewayRowTest : public AddContactTest, public ::testing::WithParamInterface<GatewayRow> {};

// The row asks for the user name, sends it alone with group 0, and the
// gateway's PKT_CONTACT is stored and recorded as the last added contact.
TEST_P(GatewayRowTest, NameTypedInThePromptIsAddedOnThatNetwork) {
  const GatewayRow c = GetParam();
  std::vector<Step> steps = {Expect("the chooser", [] { return Ready<CAddContactDlg>(); })};
  Append(steps, FocusDown<CAddContactDlg>(c.row));
  steps.push_back({"Enter", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Expect(
      "the prompt", [c] { return Top<CEditDialog>() && Top<CEditDialog>()->GetTitle() == CString(c.prompt); },
      [c] {
        Type(c.user);
        Press(VK_TSOFT2);  // Send
      }));
  steps.push_back(Ended([c] {
    const CContact contact = Added();
    // Any of the four ids may match here; that the right network was used is settled by the field
    // number in the request below.
    const CString ids[] = {contact.m_msnId, contact.m_aimId, contact.m_yahooId, contact.m_gtalkId};
    bool found = false;
    for (const CString& id : ids) found = found || id == CString(c.user);
    EXPECT_TRUE(found);
    EXPECT_TRUE(GetMainDlg()->Session().AddedContactNote());
  }));
  Run([] { return OpenAddContact(GetMainDlg()); }, std::move(steps));

  // A successful add ends the opening call with IDCANCEL, while leaving a form with Back gives
  // IDOK in the tests further down. Do not swap them by habit.
  EXPECT_EQ(IDCANCEL, result);
  const auto adds = Requests(gw, PKT_ADD_CONTACT);
  ASSERT_EQ(1u, adds.size());
  // The set must match exactly: the Yahoo row sends {2, 18} and nothing else, so a stray name or
  // number field fails the test. Field 2 is the group, 0 here because no chooser was shown.
  EXPECT_EQ((std::set<short>{2, c.field}), FieldNumbers(adds[0]));
  EXPECT_EQ(0, adds[0].GetField(2).GetInt());
  EXPECT_EQ(CString(c.user), adds[0].GetField(c.field).GetString());
}

INSTANTIATE_TEST_SUITE_P(
    Networks, GatewayRowTest,
    ::testing::Values(GatewayRow{CAddContactDlg::ITEM_MSN, u"MSN Username", 14, u"pal@msn.example"},
                      GatewayRow{CAddContactDlg::ITEM_YAHOO, u"Yahoo! ID", 18, u"pal_y"},
                      GatewayRow{CAddContactDlg::ITEM_GTALK, u"GoogleTalk Username", 22, u"pal@gtalk.example"},
                      GatewayRow{CAddContactDlg::ITEM_AIM, u"AIM Username", 16, u"pal_aim"}));

// ---- The two forms --------------------------------------------------------------------------------------

// Mobile Number: number (its "+" kept), name, a group from the chooser; both
// screens close.
TEST_F(AddContactTest, MobileNumberContactGoesIntoTheChosenGroup) {
  // Filled in while the script runs and compared in its last step; -1 stands until then.
  int firstGroup = -1;
  std::vector<Step> steps = {Expect("the chooser", [] { return Ready<CAddContactDlg>(); })};
  Append(steps, FocusDown<CAddContactDlg>(CAddContactDlg::ITEM_MOBILE));
  steps.push_back({"Enter", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Expect(
      "the mobile form", [] { return Ready<AddConMPDlg>(); },
      [&] {
        // The number field has the focus from the start, so typing needs no key before it.
        EXPECT_EQ(AddConMPDlg::ITEM_MOBILE, Top<AddConMPDlg>()->GetFocusIndex());
        firstGroup = StoreGroups().front().groupId;
        Type(u"+15551234");
        Press(VK_DOWN);
        Type(u"Pat");
      }));
  // The focus is already on the name after the Down above, and FocusDown counts from there.
  Append(steps, FocusDown<AddConMPDlg>(AddConMPDlg::ITEM_CONTINUE));
  steps.push_back({"Continue", nullptr, [] {
                     EXPECT_FALSE(Top<AddConMPDlg>()->IsPlainBar());
                     Press(VK_TSOFT2);
                   }});
  steps.push_back(TakeFirstGroup());
  steps.push_back(Ended([&] {
    const CContact contact = Added();
    EXPECT_EQ(CString(u"Pat"), contact.m_displayName);
    EXPECT_EQ(CString(u"+15551234"), contact.m_mobileNumber);
    EXPECT_EQ(firstGroup, contact.m_groupId);
    // The form must be gone from the whole stack, not merely covered by another screen.
    EXPECT_EQ(nullptr, OnStack<AddConMPDlg>());
  }));
  Run([] { return OpenAddContact(GetMainDlg()); }, std::move(steps));

  EXPECT_EQ(IDCANCEL, result);
  const auto adds = Requests(gw, PKT_ADD_CONTACT);
  ASSERT_EQ(1u, adds.size());
  // Exactly these three fields go out, with the group in 2 and the number in 8. The leading "+"
  // has to survive both in the store and in the request.
  EXPECT_EQ((std::set<short>{2, 3, 8}), FieldNumbers(adds[0]));
  EXPECT_EQ(CString(u"+15551234"), adds[0].GetField(8).GetString());
}

// Own network: the user name, the share box ticked with Enter, a group.
TEST_F(AddContactTest, OwnNetworkContactCarriesTheShareFlag) {
  std::vector<Step> steps = {Expect(
      "the form", [] { return Ready<CAddZintuConDlg>(); },
      [] {
        EXPECT_EQ(CString(u"preset"), Top<CAddZintuConDlg>()->GetUserText());
        // Enter must neither move the focus nor submit the form. If it did, the suffix would miss
        // the field and the name would not come out as "preset" + "_pal" = "preset_pal".
        Press(VK_RETURN);  // nothing on the edit
        Type(u"_pal");
      })};
  Append(steps, FocusDown<CAddZintuConDlg>(CAddZintuConDlg::ITEM_SHARE));
  steps.push_back({"tick share", nullptr, [] {
                     EXPECT_FALSE(Top<CAddZintuConDlg>()->IsShareChecked());
                     Press(VK_RETURN);
                   }});
  // The tick is awaited before Down is pressed, so the toggle is proved on its own and the move to
  // Continue is checked in the next step.
  steps.push_back(Expect(
      "ticked", [] { return Top<CAddZintuConDlg>()->IsShareChecked(); }, [] { Press(VK_DOWN); }));
  steps.push_back(Expect(
      "on Continue", [] { return Top<CAddZintuConDlg>()->GetFocusIndex() == CAddZintuConDlg::ITEM_CONTINUE; },
      [] { Press(VK_RETURN); }));
  steps.push_back(TakeFirstGroup());
  steps.push_back(Ended([] { EXPECT_EQ(CString(u"preset_pal"), Added().m_userName); }));
  Run([] { return OpenAddZintuContact(GetMainDlg(), u"preset"); }, std::move(steps));

  EXPECT_EQ(IDCANCEL, result);
  const auto adds = Requests(gw, PKT_ADD_CONTACT);
  ASSERT_EQ(1u, adds.size());
  // Field 12 holds the user name and 24 the share flag, sent as a byte of 1 when ticked; 2 is the
  // group.
  EXPECT_EQ((std::set<short>{2, 12, 24}), FieldNumbers(adds[0]));
  EXPECT_EQ(1, adds[0].GetField(24).GetByte());
}

// ---- The Back key ------------------------------------------------------------------------------------

struct BackOnRow {
  // Becomes part of the generated test name, so it must be unique and made of letters and digits
  // only.
  const char* name;
  int row;
  bool leaves;  // the form ends as with its Back soft key; else Back erased in the field
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const BackOnRow& c, std::ostream* os) { *os << c.name; }

class BackKeyTest : public AddContactTest, public ::testing::WithParamInterface<BackOnRow> {};

// Back erases in the user-name field; on the check box or the Continue
// button it leaves the form as the Back soft key does, sending nothing.
TEST_P(BackKeyTest, ErasesInTheFieldAndLeavesFromAnyOtherRow) {
  const BackOnRow c = GetParam();
  // Two letters are typed so that one erased letter leaves "a", which differs both from an
  // untouched field and from a cleared one.
  std::vector<Step> steps = {Expect(
      "the form", [] { return Ready<CAddZintuConDlg>(); }, [] { Type(u"ab"); })};
  Append(steps, FocusDown<CAddZintuConDlg>(c.row));
  steps.push_back({"Back", nullptr, [] { Press(VK_TBACK); }});
  if (c.leaves) {
    steps.push_back(Ended());
  } else {
    // In the field, Back takes "ab" to "a" and the form stays ready, so the script has to leave
    // with the soft key. Both branches therefore end with the same result and no request.
    steps.push_back(Expect(
        "erased", [] { return Ready<CAddZintuConDlg>() && Top<CAddZintuConDlg>()->GetUserText() == u"a"; },
        [] { Press(VK_TSOFT1); }));
    steps.push_back(Ended());
  }
  Run([] { return OpenAddZintuContact(GetMainDlg(), CString()); }, std::move(steps));
  EXPECT_EQ(IDOK, result);
  EXPECT_TRUE(Requests(gw, PKT_ADD_CONTACT).empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BackKeyTest,
                         ::testing::Values(BackOnRow{"UserName", CAddZintuConDlg::ITEM_USER, false},
                                           BackOnRow{"ShareBox", CAddZintuConDlg::ITEM_SHARE, true},
                                           BackOnRow{"Continue", CAddZintuConDlg::ITEM_CONTINUE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refusals -----------------------------------------------------------------------------------------------

struct MobileInput {
  const char16_t* number;
  const char16_t* name;
  // Expected text of the error box, compared together with the error title.
  const char16_t* error;
};

class MobileRefusalTest : public AddContactTest, public ::testing::WithParamInterface<MobileInput> {};

// Each input is refused with its message and nothing reaches the gateway;
// the form keeps what was typed.
TEST_P(MobileRefusalTest, RefusedWithItsMessageAndNothingSent) {
  const MobileInput c = GetParam();
  std::vector<Step> steps = {Expect(
      "the form", [] { return Ready<AddConMPDlg>(); },
      [c] {
        Type(c.number);
        Press(VK_DOWN);
        Type(c.name);
      })};
  // Continue is reached with the focus on the name field, even when the typed name is empty,
  // because the Down key was pressed regardless.
  Append(steps, FocusDown<AddConMPDlg>(AddConMPDlg::ITEM_CONTINUE));
  steps.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "the error", [c] { return BoxShown(ErrorTitle(), c.error); }, [] { Press(VK_TSOFT1); }));
  // The form has to be on top and idle again before its text is read, as the error box covered it
  // until the soft key closed it.
  steps.push_back(Expect(
      "the form again", [] { return Ready<AddConMPDlg>(); },
      [c] {
        EXPECT_EQ(CString(c.name), Top<AddConMPDlg>()->GetItemText(AddConMPDlg::ITEM_NAME));
        Press(VK_TSOFT1);  // Back
      }));
  steps.push_back(Ended());
  Run([] { return OpenAddMobileContact(GetMainDlg()); }, std::move(steps));
  EXPECT_EQ(IDOK, result);
  EXPECT_TRUE(Requests(gw, PKT_ADD_CONTACT).empty());
}

// The order of the checks shows in the inputs: with both fields empty the missing number is
// reported, and the missing name only once a number is there. The last number has 21 digits and is
// refused although the name is filled in.
INSTANTIATE_TEST_SUITE_P(Inputs, MobileRefusalTest,
                         ::testing::Values(MobileInput{u"", u"", u"Mobile Number is required"},
                                           MobileInput{u"5551234", u"", u"Display Name is required"},
                                           MobileInput{u"", u"Pat", u"Mobile Number is required"},
                                           MobileInput{u"123456789012345678901", u"Pat",
                                                       contact_checks::kBadMobileNumber}));

// A user name with a blank never leaves the phone.
TEST_F(AddContactTest, UserNameWithABlankIsRefusedUnsent) {
  std::vector<Step> steps = {Expect(
      "the form", [] { return Ready<CAddZintuConDlg>(); }, [] { Type(u"two words"); })};
  Append(steps, FocusDown<CAddZintuConDlg>(CAddZintuConDlg::ITEM_CONTINUE));
  steps.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  // The error has to follow Continue directly. The group chooser that a valid name leads to is not
  // expected in between.
  steps.push_back(Expect(
      "refused", [] { return BoxShown(ErrorTitle(), contact_checks::kBadUserName); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the form again", [] { return Ready<CAddZintuConDlg>(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Ended());
  Run([] { return OpenAddZintuContact(GetMainDlg(), CString()); }, std::move(steps));
  EXPECT_EQ(IDOK, result);
  EXPECT_TRUE(Requests(gw, PKT_ADD_CONTACT).empty());
}

// A gateway error is shown and the form stays for another try.
TEST_F(AddContactTest, GatewayErrorKeepsTheForm) {
  // With an empty script for this packet, the reply comes from the Answer step below, which leaves
  // time to observe the waiting state.
  gw.Script(PKT_ADD_CONTACT, {});
  std::vector<Step> steps = {Expect(
      "the form", [] { return Ready<CAddZintuConDlg>(); }, [] { Type(u"taken"); })};
  Append(steps, FocusDown<CAddZintuConDlg>(CAddZintuConDlg::ITEM_CONTINUE));
  steps.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(TakeFirstGroup());
  // Two things must hold before the reply is given: the request has reached the gateway, and the
  // form is no longer the top screen.
  steps.push_back(Expect(
      "waiting", [this] { return Asked(PKT_ADD_CONTACT) && Top<CAddZintuConDlg>() == nullptr; },
      [this] { Answer(PKT_ADD_CONTACT, "PKT_ERROR 2=\"No such user.\""); }));
  // The box shows field 2 of the error packet word for word.
  steps.push_back(Expect(
      "the gateway's text", [] { return BoxShown(ErrorTitle(), u"No such user."); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the form stays", [] { return Ready<CAddZintuConDlg>(); },
      [] {
        EXPECT_EQ(CString(u"taken"), Top<CAddZintuConDlg>()->GetUserText());
        // A failed add must leave no note behind, since Added() takes the note as proof of a
        // stored contact.
        EXPECT_FALSE(GetMainDlg()->Session().AddedContactNote());
      }));
  Run([] { return OpenAddZintuContact(GetMainDlg(), CString()); }, std::move(steps));
  const auto adds = Requests(gw, PKT_ADD_CONTACT);
  // One request in all: the error does not make the form send again by itself.
  ASSERT_EQ(1u, adds.size());
  EXPECT_EQ(CString(u"taken"), adds[0].GetField(12).GetString());
}

}  // namespace
