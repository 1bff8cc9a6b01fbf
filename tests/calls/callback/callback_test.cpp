// The paid call-back on both forms that run it (see call_back_fixture.h),
// and what only the call-back form has: its layout, focus and rotation.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "call_back_fixture.h"
#include "core/input.h"
#include "core/screen.h"
#include "shell/menu_bar.h"
#include "ui/help_dlg.h"
#include "ui/message_box.h"
#include "ui/popup_answer.h"

namespace call_back_test {
namespace {

template <class Form>
class CallBackTest : public CallBackFixture<Form> {
 protected:
  using F = CallBackFixture<Form>;

  // A missing number is refused with its own box and nothing is sent; the
  // destination is looked at first.
  void RunMissingNumber(const char16_t* destination, const char16_t* mobile, const char16_t* message) {
    CString shown;
    std::vector<Step> steps;
    Append(steps, F::FocusTo(Form::kCallNow));
    steps.push_back({"Enter on Call Now", nullptr, [] { Press(VK_RETURN); }});
    steps.push_back(Expect(
        "the error", [] { return BoxShown(Text(IDS_ERROR)); },
        [&] {
          shown = BoxText();
          Press(VK_TSOFT1);
        }));
    steps.push_back(Expect(
        "the form again", [] { return F::Ready(); }, [] { Press(VK_TSOFT1); }));
    steps.push_back(Expect("the form ended", [this] { return this->result != -1; }));
    this->Run(std::move(steps), destination, CString(mobile));
    EXPECT_EQ(CString(message), shown);
    EXPECT_TRUE(Requests(this->gw, PKT_CALL_BACK).empty());
    EXPECT_EQ(IDCANCEL, this->result);
  }
};

using Forms = ::testing::Types<OnCallBackForm, OnVoipCallForm>;
class FormNames {
 public:
  template <class Form>
  static std::string GetName(int) {
    return std::is_same_v<Form, OnCallBackForm> ? "CallBackForm" : "VoipCallForm";
  }
};
TYPED_TEST_SUITE(CallBackTest, Forms, FormNames);

// ---- The two stages -------------------------------------------------------------------------

// Call Now asks for the terms (field 4 = 1), the "Confirm" box shows them,
// Continue places the call (field 4 = 0) for the same numbers, "Success"
// shows the gateway's text and the form ends with IDOK.
TYPED_TEST(CallBackTest, TermsThenConfirmedCallEndWithSuccess) {
  using F = TestFixture;
  std::vector<Step> steps = {
      Expect(
          "the form, ready for the call-back", [] { return F::Ready(); },
          [this] {
            auto* form = F::Get();
            EXPECT_EQ(CString(kDestination), form->GetDestinationText());
            EXPECT_FALSE(this->ownMobile.IsEmpty());
            EXPECT_EQ(this->ownMobile, form->GetOriginText());
          }),
  };
  Append(steps, F::FocusTo(TypeParam::kCallNow));
  steps.push_back({"Continue on Call Now", nullptr, [] {
                     EXPECT_FALSE(F::Get()->IsBackOnlyBar()) << "Back and Continue on a button";
                     Press(VK_TSOFT2);
                   }});
  steps.push_back(this->Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1, [this] {
    EXPECT_EQ(Text(IDS_MAKE_CALL), F::Progress()->GetTitle());
    EXPECT_TRUE(F::Get()->IsBusy());
    EXPECT_TRUE(F::Get()->IsTimerRunning());
    this->Answer(PKT_CALL_BACK, "PKT_OK 1=\"The call costs 0.10 a minute.\"");
  }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); },
      [] {
        EXPECT_EQ(CString(u"The call costs 0.10 a minute."), BoxText());
        EXPECT_EQ(nullptr, F::Progress());
        EXPECT_FALSE(F::Get()->IsTimerRunning());
        Press(VK_TSOFT2);  // Continue
      }));
  steps.push_back(this->Waiting("requesting the call", IDS_REQUEST_CALL_BACK, PKT_CALL_BACK, 2, [this] {
    EXPECT_EQ(Text(IDS_MAKE_CALL), F::Progress()->GetTitle());
    EXPECT_EQ(CallBackSequence::STAGE_REQUEST_CALL, F::Get()->GetStage());
    EXPECT_TRUE(F::Get()->IsTimerRunning());
    this->Answer(PKT_CALL_BACK, "PKT_OK 1=\"We are calling you now.\"");
  }));
  steps.push_back(Expect(
      "success", [] { return BoxShown(Text(IDS_SUCCESS)); },
      [] {
        EXPECT_EQ(CString(u"We are calling you now."), BoxText());
        Press(VK_TSOFT1);  // its only key, Continue
      }));
  steps.push_back(Expect(
      "the form ended", [this] { return this->result != -1; }, [] { EXPECT_EQ(nullptr, F::Get()); }));
  this->Run(std::move(steps));

  EXPECT_EQ(IDOK, this->result);
  const auto calls = Requests(this->gw, PKT_CALL_BACK);
  ASSERT_EQ(2u, calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ((std::set<short>{1, 2, 4}), FieldNumbers(calls[i]));
    EXPECT_EQ(this->ownMobile, calls[i].GetField(1).GetString());
    EXPECT_EQ(CString(kDestination), calls[i].GetField(2).GetString());
  }
  EXPECT_EQ(CALL_BACK_ASK_TERMS, calls[0].GetField(4).GetByte());
  EXPECT_EQ(CALL_BACK_PLACE, calls[1].GetField(4).GetByte());
}

// The paid call is placed only on the answer of the form's own "Confirm"
// box: another box shown over the form and confirmed with Continue (a
// gateway notice, say), or a confirmation with another id while the terms
// are up, places nothing.
// Back in the "Confirm" box leaves the form at stage 1 with nothing sent.
TYPED_TEST(CallBackTest, OnlyItsOwnConfirmBoxPlacesThePaidCall) {
  using F = TestFixture;
  std::vector<Step> steps = {
      Expect(
          "the form", [] { return F::Ready(); },
          [this] {
            // Somebody else's box over the form, as a gateway alert puts it.
            this->opener->Post([] {
              ShowMessageBox(F::Get(), u"Notice", u"A message from the service.", MESSAGE_BOX_INFO,
                             IDR_MENU_BACK_CONTINUE);
            });
          }),
      Expect(
          "a notice over the form", [] { return BoxShown(u"Notice"); },
          [] { Press(VK_TSOFT2); }),  // Continue on the notice
      Expect(
          "the form again, nothing asked", [] { return F::Ready(); },
          [this] { EXPECT_TRUE(Requests(this->gw, PKT_CALL_BACK).empty()); }),
  };
  Append(steps, F::FocusTo(TypeParam::kCallNow));
  steps.push_back({"Enter on Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(this->Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1,
                                [this] { this->Answer(PKT_CALL_BACK, "PKT_OK 1=\"Terms.\""); }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); },
      [] {
        // Confirmations that do not carry the box's id.
        F::Get()->SendMessage(WM_POPUP_CONFIRMED, 0, 0);
        F::Get()->SendMessage(WM_POPUP_CONFIRMED, NewPopupBoxId(), 0);
        Press(VK_TSOFT1);  // Back on the terms
      }));
  steps.push_back(Expect(
      "the form, usable, at stage 1", [] { return F::Ready(); },
      [] {
        EXPECT_EQ(CallBackSequence::STAGE_ASK_TERMS, F::Get()->GetStage());
        EXPECT_EQ(TypeParam::kCallNow, F::Get()->GetFocusIndex());
        EXPECT_EQ(CString(kDestination), F::Get()->GetDestinationText());
        Press(VK_TSOFT1);  // Back
      }));
  steps.push_back(Expect("the form ended", [this] { return this->result != -1; }));
  this->Run(std::move(steps));

  EXPECT_EQ(IDCANCEL, this->result);
  const auto calls = Requests(this->gw, PKT_CALL_BACK);
  ASSERT_EQ(1u, calls.size()) << "no call placed";
  EXPECT_EQ(CALL_BACK_ASK_TERMS, calls[0].GetField(4).GetByte());
}

// ---- Errors -----------------------------------------------------------------------------------

TYPED_TEST(CallBackTest, MissingDestinationIsRefusedWithoutARequest) {
  this->RunMissingNumber(u"", u"13800000000", u"Destination Number is required.");
}

TYPED_TEST(CallBackTest, MissingBothNumbersNamesTheDestination) {
  this->RunMissingNumber(u"", u"", u"Destination Number is required.");
}

TYPED_TEST(CallBackTest, MissingOriginIsRefusedWithoutARequest) {
  this->RunMissingNumber(kDestination, u"", u"Origin Number is required.");
}

// The gateway's refusal is shown as it stands; the form stays, usable, and
// the next Call Now starts at stage 1 again.
TYPED_TEST(CallBackTest, GatewayErrorIsShownAndTheNextTryAsksForTermsAgain) {
  using F = TestFixture;
  std::vector<Step> steps;
  Append(steps, F::FocusTo(TypeParam::kCallNow));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(this->Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1,
                                [this] { this->Answer(PKT_CALL_BACK, "PKT_OK 1=\"Terms.\""); }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); }, [] { Press(VK_TSOFT2); }));
  steps.push_back(this->Waiting("requesting the call", IDS_REQUEST_CALL_BACK, PKT_CALL_BACK, 2,
                                [this] { this->Answer(PKT_CALL_BACK, "PKT_ERROR 2=\"Not enough credit.\""); }));
  steps.push_back(Expect(
      "the gateway's error", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"Not enough credit."), BoxText());
        EXPECT_EQ(nullptr, F::Progress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form again", [] { return F::Ready(); },
      [] {
        EXPECT_FALSE(F::Get()->IsTimerRunning());
        Press(VK_RETURN);  // Call Now again
      }));
  steps.push_back(this->Waiting("asking for the terms again", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 3,
                                [this] { this->Answer(PKT_CALL_BACK, "PKT_ERROR 2=\"Unknown destination.\""); }));
  steps.push_back(Expect(
      "the second error", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"Unknown destination."), BoxText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form", [] { return F::Ready(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return this->result != -1; }));
  this->Run(std::move(steps));
  const auto calls = Requests(this->gw, PKT_CALL_BACK);
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(CALL_BACK_PLACE, calls[1].GetField(4).GetByte());
  EXPECT_EQ(CALL_BACK_ASK_TERMS, calls[2].GetField(4).GetByte());
  EXPECT_EQ(IDCANCEL, this->result);
}

// No answer within 80 s: the progress window goes and "time out" is shown.
TYPED_TEST(CallBackTest, SilentGatewayTimesOutAfterEightySeconds) {
  using F = TestFixture;
  std::vector<Step> steps;
  Append(steps, F::FocusTo(TypeParam::kCallNow));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(this->Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1, [this] {
    // The gateway ends the connection's wait but never answers the form.
    this->Answer(PKT_CALL_BACK, "PKT_PING_REPLY");
  }));
  steps.push_back(Expect(
      "the connection's wait has ended", [] { return !GetMainDlg()->Session().Transport().IsPending(); },
      [this] { this->clock->Advance(CallBackSequence::kReplyTimeoutMs - 1); }));
  steps.push_back(Expect(
      "still waiting a moment before 80 s", [] { return F::Progress() != nullptr; },
      [this] {
        EXPECT_TRUE(F::Get()->IsBusy());
        this->clock->Advance(1);
      }));
  steps.push_back(Expect(
      "time out", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"time out"), BoxText());
        EXPECT_EQ(nullptr, F::Progress());
        EXPECT_FALSE(F::Get()->IsBusy());
        EXPECT_FALSE(F::Get()->IsTimerRunning());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form, usable", [] { return F::Ready(); },
      [] {
        EXPECT_EQ(TypeParam::kCallNow, F::Get()->GetFocusIndex());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the form ended", [this] { return this->result != -1; }));
  this->Run(std::move(steps));
  EXPECT_EQ(1u, Requests(this->gw, PKT_CALL_BACK).size());
  EXPECT_EQ(IDCANCEL, this->result);
}

// Back on the progress window gives the form back at once: the reply timer
// stops and the edits are unlocked.
TYPED_TEST(CallBackTest, CancelledProgressGivesTheFormBack) {
  using F = TestFixture;
  std::vector<Step> steps;
  Append(steps, F::FocusTo(TypeParam::kCallNow));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(this->Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1, [this] {
    // The gateway ends the connection's wait but never answers the form.
    this->Answer(PKT_CALL_BACK, "PKT_PING_REPLY");
  }));
  steps.push_back(Expect(
      "the connection's wait has ended", [] { return !GetMainDlg()->Session().Transport().IsPending(); },
      [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the form, usable", [] { return F::Ready() && F::Progress() == nullptr; },
      [this] {
        EXPECT_FALSE(F::Get()->IsTimerRunning());
        // Nothing fires later.
        this->clock->Advance(CallBackSequence::kReplyTimeoutMs);
      }));
  steps.push_back(Expect(
      "still no box", [] { return F::Ready() && Top<CPopupMsgDlg>() == nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return this->result != -1; }));
  this->Run(std::move(steps));
  EXPECT_EQ(IDCANCEL, this->result);
}

// A paid call requested and then given up on the progress window: when
// Call Now asks for the terms again, the late answer to the given-up call
// is not taken for the new terms; only the new request's own answer is
// shown in "Confirm", and no second call is placed.
TYPED_TEST(CallBackTest, LateReplyToACancelledCallIsNotTakenForTheNewTerms) {
  using F = TestFixture;
  std::vector<Step> steps;
  Append(steps, F::FocusTo(TypeParam::kCallNow));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(this->Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1,
                                [this] { this->Answer(PKT_CALL_BACK, "PKT_OK 1=\"First terms.\""); }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); }, [] { Press(VK_TSOFT2); }));
  steps.push_back(this->Waiting("requesting the call", IDS_REQUEST_CALL_BACK, PKT_CALL_BACK, 2,
                                [] { Press(VK_TSOFT1); }));  // give the wait up
  steps.push_back(Expect(
      "the form", [] { return F::Ready(); }, [] { Press(VK_RETURN); }));
  steps.push_back(this->Waiting("asking for the terms again", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 2,
                                [this] { this->Answer(PKT_CALL_BACK, "PKT_OK 1=\"We are calling you now.\""); }));
  steps.push_back(Expect(
      "the late answer dropped, the new request at the gateway",
      [this] {
        return Requests(this->gw, PKT_CALL_BACK).size() == 3 && F::Progress() &&
               F::Progress()->GetText() == Text(IDS_RETRIEVING_INFO) && Top<CPopupMsgDlg>() == nullptr;
      },
      [this] { this->Answer(PKT_CALL_BACK, "PKT_OK 1=\"Second terms.\""); }));
  steps.push_back(Expect(
      "the new terms", [] { return BoxShown(Text(IDS_CONFIRM)); },
      [] {
        EXPECT_EQ(CString(u"Second terms."), BoxText());
        Press(VK_TSOFT1);  // Back: no call
      }));
  steps.push_back(Expect(
      "the form at stage 1", [] { return F::Ready(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return this->result != -1; }));
  this->Run(std::move(steps));
  const auto calls = Requests(this->gw, PKT_CALL_BACK);
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(CALL_BACK_ASK_TERMS, calls[2].GetField(4).GetByte());
}

// ---- Help and keys while busy ---------------------------------------------------------------

// Help? asks for topic 4 under "Make Call" with the 80-s limit; while it is
// out, keys do nothing (no second request, the focus stays); the answer
// opens the help viewer "Make Call".
TYPED_TEST(CallBackTest, HelpShowsTopicFourAndKeysWaitWhileBusy) {
  using F = TestFixture;
  std::vector<Step> steps;
  Append(steps, F::FocusTo(TypeParam::kHelp));
  steps.push_back({"Continue on Help?", nullptr, [] {
                     EXPECT_FALSE(F::Get()->IsBackOnlyBar());
                     Press(VK_TSOFT2);
                   }});
  steps.push_back(this->Waiting("asking for help", IDS_RETRIEVING_HELP, PKT_GET_HELP, 1, [] {
    auto* form = F::Get();
    EXPECT_EQ(Text(IDS_MAKE_CALL), F::Progress()->GetTitle());
    EXPECT_TRUE(form->IsTimerRunning());
    // Keys that reach the busy form, and a tap on Call Now.
    form->SendMessage(WM_KEYDOWN, VK_UP, 0);
    form->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    form->SendMessage(WM_FIELD_ACTIVATED, TypeParam::kCallNowId, 0);
    EXPECT_EQ(TypeParam::kHelp, form->GetFocusIndex());
  }));
  steps.push_back(Expect(
      "no other request went", [this] { return F::Progress() != nullptr && this->gw.ReceivedCount() > 0; },
      [this] {
        EXPECT_TRUE(Requests(this->gw, PKT_CALL_BACK).empty());
        EXPECT_EQ(1u, Requests(this->gw, PKT_GET_HELP).size());
        this->Answer(PKT_GET_HELP, "PKT_HELP_TEXT 1=\"We call both phones and connect them.\"");
      }));
  steps.push_back(Expect(
      "the help viewer", [] { return Top<CHelpDlg>() != nullptr; },
      [] {
        EXPECT_EQ(Text(IDS_MAKE_CALL), Top<CHelpDlg>()->GetTitle());
        EXPECT_EQ(CString(u"We call both phones and connect them."), Top<CHelpDlg>()->GetText());
        EXPECT_EQ(nullptr, F::Progress());
        EXPECT_FALSE(F::Get()->IsTimerRunning());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form again", [] { return F::Ready(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return this->result != -1; }));
  this->Run(std::move(steps));
  const auto help = Requests(this->gw, PKT_GET_HELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(CallBackSequence::kHelpTopic, help.front().GetField(1).GetInt());
  EXPECT_TRUE(Requests(this->gw, PKT_CALL_BACK).empty());
  EXPECT_EQ(IDCANCEL, this->result);
}

// ---- The call-back form's own rows ------------------------------------------------------------

using CallBackFormTest = CallBackFixture<OnCallBackForm>;

// The rows sit where they always have; the focus walks the four rows
// without wrapping; the bar follows it ("Continue" on an edit does
// nothing); the up and down arrows move it too. Back ends the form with
// IDCANCEL and nothing sent. Turning the phone re-lays the rows and keeps
// the texts.
TEST_F(CallBackFormTest, LayoutFocusSoftKeysRotationAndBack) {
  auto width = [](int item) {
    RECT r{};
    ::GetWindowRect(Get()->GetItemControl(item)->m_hWnd, &r);
    return r.right - r.left;
  };
  auto rect = [](int item) {
    const RECT r = Get()->GetItemRect(item);
    return std::array<LONG, 4>{r.left, r.top, r.right, r.bottom};
  };
  std::vector<Step> steps = {
      Expect(
          "the form", [] { return Ready(); },
          [&] {
            EXPECT_EQ(MakeCallDlg::ITEM_DESTINATION, Get()->GetFocusIndex());
            EXPECT_TRUE(Get()->IsBackOnlyBar());
            EXPECT_EQ((std::array<LONG, 4>{4, 89, 240 * 9 / 10, 113}), rect(MakeCallDlg::ITEM_ORIGIN));
            EXPECT_EQ((std::array<LONG, 4>{6, 141, 44, 159}), rect(MakeCallDlg::ITEM_HELP));
            // "Continue" with an edit focused: the bar has no Continue, and
            // the command does nothing.
            Get()->SendMessage(WM_COMMAND, ID_BACKCONTINUE_CONTINUE, 0);
            EXPECT_FALSE(Get()->IsBusy());
            Press(VK_UP);  // no wrap to Help?
          }),
      Expect(
          "still on the destination", [] { return Get()->GetFocusIndex() == MakeCallDlg::ITEM_DESTINATION; },
          [] { Get()->SendMessage(WM_FIELD_ACTIVATED, MakeCallDlg::kDownArrowId, 0); }),
      Expect(
          "the down arrow moved to the origin", [] { return Get()->GetFocusIndex() == MakeCallDlg::ITEM_ORIGIN; },
          [] {
            EXPECT_TRUE(Get()->IsBackOnlyBar());
            Press(VK_DOWN);
            Press(VK_DOWN);
            Press(VK_DOWN);  // no wrap past Help?
          }),
      Expect(
          "on Help?", [] { return Get()->GetFocusIndex() == MakeCallDlg::ITEM_HELP; },
          [&] {
            EXPECT_FALSE(Get()->IsBackOnlyBar());
            Get()->SendMessage(WM_FIELD_ACTIVATED, MakeCallDlg::kOriginEditId, 0);
            EXPECT_EQ(MakeCallDlg::ITEM_ORIGIN, Get()->GetFocusIndex());
            EXPECT_TRUE(Get()->IsBackOnlyBar());
            EXPECT_EQ(240 * 9 / 10 - 4, width(MakeCallDlg::ITEM_DESTINATION));
            core::RotateScreen();
          }),
      Expect(
          "landscape widths", [&] { return width(MakeCallDlg::ITEM_DESTINATION) == 320 * 9 / 10 - 4; },
          [&] {
            EXPECT_EQ(320 * 9 / 10 - 4, width(MakeCallDlg::ITEM_ORIGIN));
            EXPECT_EQ(320 * 9 / 10 - 5, width(MakeCallDlg::ITEM_ORIGIN_LABEL));
            EXPECT_GE(width(MakeCallDlg::ITEM_CALL_NOW), 62 - 6) << "buttons keep their size";
            // wider only as far as its caption needs in our font
            EXPECT_LT(width(MakeCallDlg::ITEM_CALL_NOW), 62 - 6 + 40);
            EXPECT_EQ(CString(kDestination), Get()->GetDestinationText());
            EXPECT_EQ(ownMobile, Get()->GetOriginText());
            core::RotateScreen();
          }),
      Expect(
          "portrait again", [&] { return width(MakeCallDlg::ITEM_DESTINATION) == 240 * 9 / 10 - 4; },
          [] { Press(VK_TSOFT1); }),
      Expect("the form ended", [this] { return result != -1; }),
  };
  Run(std::move(steps));
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_TRUE(Requests(gw, PKT_CALL_BACK).empty());
  EXPECT_TRUE(Requests(gw, PKT_GET_HELP).empty());
}

}  // namespace
}  // namespace call_back_test
