// The call-back form, headless, with keys only. The whole application runs
// against the test gateway's demo mode over loopback TCP: after the demo
// login the form is opened from a message handler, as the contact menus
// open it, and every request it makes is read back from the gateway. The
// gateway holds each answer until the test has seen the progress window.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "calls/make_call_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/screen.h"
#include "demo_data.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/contact_list_probe.h"
#include "support/opener_window.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/app_messages.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/help_dlg.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using namespace test_support;

constexpr const char16_t* kDestination = u"8613900001111";

CString BoxText() { return Top<CPopupMsgDlg>() ? Top<CPopupMsgDlg>()->GetText() : CString(); }

// The form, wherever it is on the stack.
MakeCallDlg* Form() {
  MakeCallDlg* form = OnStack<MakeCallDlg>();
  return form && form->m_hWnd ? form : nullptr;
}

// The form is in front and waits for the user.
bool FormReady() {
  MakeCallDlg* form = Form();
  return form && form == TopOfStack() && !form->IsBusy() && ::IsWindowVisible(form->m_hWnd);
}

CProgressDlg* FormProgress() {
  MakeCallDlg* form = Form();
  return ShownProgress(form ? form->GetProgress() : nullptr);
}

class CallBackTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Every call-back request waits for the test to answer it.
    gw.Script(PKT_CALL_BACK, {});
    gw.Script(PKT_GET_HELP, {});
  }

  // Answers the last request of this type with a packet written as text.
  void Answer(short type, const std::string& replyText) {
    const auto requests = Requests(gw, type);
    ASSERT_FALSE(requests.empty());
    std::string error;
    auto reply = gateway::BuildPacketFromText(replyText, requests.back().GetId(), &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_TRUE(gw.SendUnsolicited(*reply));
  }

  // The progress window of the form is up with this text, and the gateway
  // has the n-th request of this type.
  Step Waiting(std::string name, UINT textId, short type, std::size_t n, std::function<void()> act) {
    return Expect(
        std::move(name),
        [this, textId, type, n] {
          return FormProgress() && FormProgress()->GetText() == Text(textId) && Requests(gw, type).size() >= n;
        },
        std::move(act));
  }

  // Splash, the demo login by keys, the contact list, then the
  // form over it with `destination` preset and `mobile` as the own number.
  void Run(std::vector<Step> steps, const CString& destination = kDestination,
           std::optional<CString> mobile = std::nullopt) {
    result = -1;
    // Opened as the contact menus open it: from a message handler, modally,
    // over the running session.
    std::vector<Step> all = LoggedInSession([this, destination, mobile] {
      if (mobile) {
        CSession& session = GetMainDlg()->Session();
        LoginReply reply = session.Account();
        reply.mobileNumber = *mobile;
        session.SignIn(session.UserName(), session.UserPassword(), reply);
      }
      ownMobile = GetMainDlg()->Session().Account().mobileNumber;
      opener = std::make_unique<OpenerWindow>();
      opener->Post([this, destination] {
        MakeCallDlg form(GetMainDlg());
        form.SetDestination(destination);
        result = form.DoModal();
      });
    });
    all.push_back(Expect("the form", [] { return FormReady(); }));
    Append(all, std::move(steps));
    RunApplication(std::move(all));
    opener.reset();
  }

  // Presses Down until the focus is on `item` (rows 1, 3, 4, 5 take it).
  std::vector<Step> FocusDownTo(int item) {
    return {
        {"move the focus down", nullptr,
         [item] {
           static const int kOrder[] = {MakeCallDlg::ITEM_DESTINATION, MakeCallDlg::ITEM_ORIGIN,
                                        MakeCallDlg::ITEM_CALL_NOW, MakeCallDlg::ITEM_HELP};
           auto position = [](int index) {
             for (int i = 0; i < 4; ++i)
               if (kOrder[i] == index) return i;
             return 0;
           };
           const int delta = position(item) - position(Form()->GetFocusIndex());
           for (int i = 0; i < std::abs(delta); ++i) Press(delta > 0 ? VK_DOWN : VK_UP);
         }},
        {"focus on row " + std::to_string(item), [item] { return Form()->GetFocusIndex() == item; }, nullptr},
    };
  }

  std::unique_ptr<OpenerWindow> opener;
  CString ownMobile;
  INT_PTR result = -1;
};

// ---- The two stages -------------------------------------------------------------------------

// Call Now asks for the terms (field 4 = 1), the "Confirm" box shows them,
// Continue places the call (field 4 = 0) for the same numbers, "Success"
// shows the gateway's text and the form ends with IDOK.
TEST_F(CallBackTest, TermsThenConfirmedCallEndWithSuccess) {
  std::vector<Step> steps = {
      Expect(
          "the form at start", [] { return FormReady(); },
          [this] {
            MakeCallDlg* form = Form();
            EXPECT_EQ(MakeCallDlg::ITEM_DESTINATION, form->GetFocusIndex());
            EXPECT_TRUE(form->IsBackOnlyBar());
            EXPECT_EQ(CString(kDestination), form->GetDestinationText());
            EXPECT_FALSE(ownMobile.IsEmpty());
            EXPECT_EQ(ownMobile, form->GetOriginText());
            const RECT edit = form->GetItemRect(MakeCallDlg::ITEM_ORIGIN);
            EXPECT_EQ((std::array<LONG, 4>{4, 89, 240 * 9 / 10, 113}),
                      (std::array<LONG, 4>{edit.left, edit.top, edit.right, edit.bottom}));
            const RECT help = form->GetItemRect(MakeCallDlg::ITEM_HELP);
            EXPECT_EQ((std::array<LONG, 4>{6, 141, 44, 159}),
                      (std::array<LONG, 4>{help.left, help.top, help.right, help.bottom}));
            // "Continue" with an edit focused: the bar has no Continue, and
            // the command does nothing.
            form->SendMessage(WM_COMMAND, ID_BACKCONTINUE_CONTINUE, 0);
            EXPECT_FALSE(form->IsBusy());
          }),
  };
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_CALL_NOW));
  steps.push_back({"Continue on Call Now", nullptr, [] {
                     EXPECT_FALSE(Form()->IsBackOnlyBar()) << "Back and Continue on a button";
                     Press(VK_TSOFT2);
                   }});
  steps.push_back(Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1, [this] {
    EXPECT_EQ(Text(IDS_MAKE_CALL), FormProgress()->GetTitle());
    EXPECT_TRUE(Form()->IsBusy());
    EXPECT_TRUE(Form()->IsTimerRunning());
    Answer(PKT_CALL_BACK, "PKT_OK 1=\"The call costs 0.10 a minute.\"");
  }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); },
      [] {
        EXPECT_EQ(CString(u"The call costs 0.10 a minute."), BoxText());
        EXPECT_EQ(nullptr, FormProgress());
        EXPECT_FALSE(Form()->IsTimerRunning());
        Press(VK_TSOFT2);  // Continue
      }));
  steps.push_back(Waiting("requesting the call", IDS_REQUEST_CALL_BACK, PKT_CALL_BACK, 2, [this] {
    EXPECT_EQ(MakeCallDlg::STAGE_REQUEST_CALL, Form()->GetStage());
    EXPECT_TRUE(Form()->IsTimerRunning());
    Answer(PKT_CALL_BACK, "PKT_OK 1=\"We are calling you now.\"");
  }));
  steps.push_back(Expect(
      "success", [] { return BoxShown(Text(IDS_SUCCESS)); },
      [] {
        EXPECT_EQ(CString(u"We are calling you now."), BoxText());
        Press(VK_TSOFT1);  // its only key, Continue
      }));
  steps.push_back(Expect(
      "the form ended", [this] { return result != -1; }, [] { EXPECT_EQ(nullptr, Form()); }));
  Run(std::move(steps));

  EXPECT_EQ(IDOK, result);
  const auto calls = Requests(gw, PKT_CALL_BACK);
  ASSERT_EQ(2u, calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ((std::set<short>{1, 2, 4}), FieldNumbers(calls[i]));
    EXPECT_EQ(ownMobile, calls[i].GetField(1).GetString());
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
TEST_F(CallBackTest, OnlyItsOwnConfirmBoxPlacesThePaidCall) {
  std::vector<Step> steps = {
      Expect(
          "the form", [] { return FormReady(); },
          [this] {
            // Somebody else's box over the form, as a gateway alert puts it.
            opener->Post([] {
              ShowMessageBox(Form(), u"Notice", u"A message from the service.", MESSAGE_BOX_INFO,
                             IDR_MENU_BACK_CONTINUE);
            });
          }),
      Expect(
          "a notice over the form", [] { return BoxShown(u"Notice"); },
          [] { Press(VK_TSOFT2); }),  // Continue on the notice
      Expect(
          "the form again, nothing asked", [] { return FormReady(); },
          [this] { EXPECT_TRUE(Requests(gw, PKT_CALL_BACK).empty()); }),
  };
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_CALL_NOW));
  steps.push_back({"Enter on Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1,
                          [this] { Answer(PKT_CALL_BACK, "PKT_OK 1=\"Terms.\""); }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); },
      [] {
        // Confirmations that do not carry the box's id.
        Form()->SendMessage(WM_POPUP_CONFIRMED, 0, 0);
        Form()->SendMessage(WM_POPUP_CONFIRMED, NewPopupBoxId(), 0);
        Press(VK_TSOFT1);  // Back on the terms
      }));
  steps.push_back(Expect(
      "the form, usable, at stage 1", [] { return FormReady(); },
      [] {
        EXPECT_EQ(MakeCallDlg::STAGE_ASK_TERMS, Form()->GetStage());
        EXPECT_EQ(MakeCallDlg::ITEM_CALL_NOW, Form()->GetFocusIndex());
        EXPECT_EQ(CString(kDestination), Form()->GetDestinationText());
        Press(VK_TSOFT1);  // Back
      }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));

  EXPECT_EQ(IDCANCEL, result);
  const auto calls = Requests(gw, PKT_CALL_BACK);
  ASSERT_EQ(1u, calls.size()) << "no call placed";
  EXPECT_EQ(CALL_BACK_ASK_TERMS, calls[0].GetField(4).GetByte());
}

// ---- Errors -----------------------------------------------------------------------------------

// A missing number is refused with its own box and nothing is sent.
struct MissingCase {
  const char* name;
  const char16_t* destination;
  const char16_t* mobile;
  const char16_t* message;
};

class CallBackMissingTest : public CallBackTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(CallBackMissingTest, MissingNumberIsRefusedWithoutARequest) {
  const MissingCase c = GetParam();
  CString shown;
  std::vector<Step> steps;
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_CALL_NOW));
  steps.push_back({"Enter on Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Expect(
      "the error", [] { return BoxShown(Text(IDS_ERROR)); },
      [&] {
        shown = BoxText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form again", [] { return FormReady(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps), c.destination, CString(c.mobile));
  EXPECT_EQ(CString(c.message), shown);
  EXPECT_TRUE(Requests(gw, PKT_CALL_BACK).empty());
  EXPECT_EQ(IDCANCEL, result);
}

INSTANTIATE_TEST_SUITE_P(
    DestinationThenOrigin, CallBackMissingTest,
    ::testing::Values(MissingCase{"NoDestination", u"", u"13800000000", u"Destination Number is required."},
                      MissingCase{"Neither", u"", u"", u"Destination Number is required."},
                      MissingCase{"NoOrigin", kDestination, u"", u"Origin Number is required."}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// The gateway's refusal is shown as it stands; the form stays, usable, and
// the next Call Now starts at stage 1 again.
TEST_F(CallBackTest, GatewayErrorIsShownAndTheNextTryAsksForTermsAgain) {
  std::vector<Step> steps;
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_CALL_NOW));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1,
                          [this] { Answer(PKT_CALL_BACK, "PKT_OK 1=\"Terms.\""); }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Waiting("requesting the call", IDS_REQUEST_CALL_BACK, PKT_CALL_BACK, 2,
                          [this] { Answer(PKT_CALL_BACK, "PKT_ERROR 2=\"Not enough credit.\""); }));
  steps.push_back(Expect(
      "the gateway's error", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"Not enough credit."), BoxText());
        EXPECT_EQ(nullptr, FormProgress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form again", [] { return FormReady(); },
      [] {
        EXPECT_FALSE(Form()->IsTimerRunning());
        Press(VK_RETURN);  // Call Now again
      }));
  steps.push_back(Waiting("asking for the terms again", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 3,
                          [this] { Answer(PKT_CALL_BACK, "PKT_ERROR 2=\"Unknown destination.\""); }));
  steps.push_back(Expect(
      "the second error", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"Unknown destination."), BoxText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form", [] { return FormReady(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));
  const auto calls = Requests(gw, PKT_CALL_BACK);
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(CALL_BACK_PLACE, calls[1].GetField(4).GetByte());
  EXPECT_EQ(CALL_BACK_ASK_TERMS, calls[2].GetField(4).GetByte());
  EXPECT_EQ(IDCANCEL, result);
}

// No answer within 80 s: the progress window goes and "time out" is shown;
// a late answer after that is still taken and acted on.
TEST_F(CallBackTest, SilentGatewayTimesOutAfterEightySeconds) {
  std::vector<Step> steps;
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_CALL_NOW));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1, [this] {
    // The gateway ends the connection's wait but never answers the form.
    Answer(PKT_CALL_BACK, "PKT_PING_REPLY");
  }));
  steps.push_back(Expect(
      "the connection's wait has ended", [] { return !GetMainDlg()->Session().Transport().IsPending(); },
      [this] { clock->Advance(MakeCallDlg::kReplyTimeoutMs - 1); }));
  steps.push_back(Expect(
      "still waiting a moment before 80 s", [] { return FormProgress() != nullptr; },
      [this] {
        EXPECT_TRUE(Form()->IsBusy());
        clock->Advance(1);
      }));
  steps.push_back(Expect(
      "time out", [] { return BoxShown(Text(IDS_ERROR)); },
      [] {
        EXPECT_EQ(CString(u"time out"), BoxText());
        EXPECT_EQ(nullptr, FormProgress());
        EXPECT_FALSE(Form()->IsBusy());
        EXPECT_FALSE(Form()->IsTimerRunning());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form, usable", [] { return FormReady(); },
      [] {
        EXPECT_EQ(MakeCallDlg::ITEM_CALL_NOW, Form()->GetFocusIndex());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));
  EXPECT_EQ(1u, Requests(gw, PKT_CALL_BACK).size());
  EXPECT_EQ(IDCANCEL, result);
}

// Back on the progress window gives the form back at once: the reply timer
// stops and the edits are unlocked.
TEST_F(CallBackTest, CancelledProgressGivesTheFormBack) {
  std::vector<Step> steps;
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_CALL_NOW));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1, [this] {
    // The gateway ends the connection's wait but never answers the form.
    Answer(PKT_CALL_BACK, "PKT_PING_REPLY");
  }));
  steps.push_back(Expect(
      "the connection's wait has ended", [] { return !GetMainDlg()->Session().Transport().IsPending(); },
      [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the form, usable", [] { return FormReady() && FormProgress() == nullptr; },
      [this] {
        EXPECT_FALSE(Form()->IsTimerRunning());
        // Nothing fires later.
        clock->Advance(MakeCallDlg::kReplyTimeoutMs);
      }));
  steps.push_back(Expect(
      "still no box", [] { return FormReady() && Top<CPopupMsgDlg>() == nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));
  EXPECT_EQ(IDCANCEL, result);
}

// A paid call requested and then given up on the progress window: when
// Call Now asks for the terms again, the late answer to the given-up call
// is not taken for the new terms; only the new request's own answer is
// shown in "Confirm", and no second call is placed.
TEST_F(CallBackTest, LateReplyToACancelledCallIsNotTakenForTheNewTerms) {
  std::vector<Step> steps;
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_CALL_NOW));
  steps.push_back({"Call Now", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Waiting("asking for the terms", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 1,
                          [this] { Answer(PKT_CALL_BACK, "PKT_OK 1=\"First terms.\""); }));
  steps.push_back(Expect(
      "the terms", [] { return BoxShown(Text(IDS_CONFIRM)); }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Waiting("requesting the call", IDS_REQUEST_CALL_BACK, PKT_CALL_BACK, 2,
                          [] { Press(VK_TSOFT1); }));  // give the wait up
  steps.push_back(Expect(
      "the form", [] { return FormReady(); }, [] { Press(VK_RETURN); }));
  steps.push_back(Waiting("asking for the terms again", IDS_RETRIEVING_INFO, PKT_CALL_BACK, 2,
                          [this] { Answer(PKT_CALL_BACK, "PKT_OK 1=\"We are calling you now.\""); }));
  steps.push_back(Expect(
      "the late answer dropped, the new request at the gateway",
      [this] {
        return Requests(gw, PKT_CALL_BACK).size() == 3 && FormProgress() &&
               FormProgress()->GetText() == Text(IDS_RETRIEVING_INFO) && Top<CPopupMsgDlg>() == nullptr;
      },
      [this] { Answer(PKT_CALL_BACK, "PKT_OK 1=\"Second terms.\""); }));
  steps.push_back(Expect(
      "the new terms", [] { return BoxShown(Text(IDS_CONFIRM)); },
      [] {
        EXPECT_EQ(CString(u"Second terms."), BoxText());
        Press(VK_TSOFT1);  // Back: no call
      }));
  steps.push_back(Expect(
      "the form at stage 1", [] { return FormReady(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));
  const auto calls = Requests(gw, PKT_CALL_BACK);
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(CALL_BACK_ASK_TERMS, calls[2].GetField(4).GetByte());
}

// ---- Help, keys while busy, Back ------------------------------------------------------------

// Help? asks for topic 4; while it is out, keys do nothing (no second
// request, the focus stays); the answer opens the help viewer "Make Call".
TEST_F(CallBackTest, HelpShowsTopicFourAndKeysWaitWhileBusy) {
  std::vector<Step> steps;
  Append(steps, FocusDownTo(MakeCallDlg::ITEM_HELP));
  steps.push_back({"Continue on Help?", nullptr, [] {
                     EXPECT_FALSE(Form()->IsBackOnlyBar());
                     Press(VK_TSOFT2);
                   }});
  steps.push_back(Waiting("asking for help", IDS_RETRIEVING_HELP, PKT_GET_HELP, 1, [] {
    MakeCallDlg* form = Form();
    // Keys that reach the busy form, and a tap on Call Now.
    form->SendMessage(WM_KEYDOWN, VK_UP, 0);
    form->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    form->SendMessage(WM_FIELD_ACTIVATED, MakeCallDlg::kCallNowId, 0);
    EXPECT_EQ(MakeCallDlg::ITEM_HELP, form->GetFocusIndex());
  }));
  steps.push_back(Expect(
      "no other request went", [this] { return FormProgress() != nullptr && gw.ReceivedCount() > 0; },
      [this] {
        EXPECT_TRUE(Requests(gw, PKT_CALL_BACK).empty());
        EXPECT_EQ(1u, Requests(gw, PKT_GET_HELP).size());
        Answer(PKT_GET_HELP, "PKT_HELP_TEXT 1=\"We call both phones and connect them.\"");
      }));
  steps.push_back(Expect(
      "the help viewer", [] { return Top<CHelpDlg>() != nullptr; },
      [] {
        EXPECT_EQ(Text(IDS_MAKE_CALL), Top<CHelpDlg>()->GetTitle());
        EXPECT_EQ(CString(u"We call both phones and connect them."), Top<CHelpDlg>()->GetText());
        EXPECT_EQ(nullptr, FormProgress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form again", [] { return FormReady(); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));
  const auto help = Requests(gw, PKT_GET_HELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(MakeCallDlg::kHelpTopic, help.front().GetField(1).GetInt());
  EXPECT_TRUE(Requests(gw, PKT_CALL_BACK).empty());
  EXPECT_EQ(IDCANCEL, result);
}

// The focus walks the four rows without wrapping; the bar follows it; the
// up and down arrows move it too. Back ends the form with IDCANCEL and
// nothing sent. Turning the phone re-lays the rows and keeps the texts.
TEST_F(CallBackTest, FocusSoftKeysRotationAndBack) {
  auto width = [](int item) {
    RECT r{};
    ::GetWindowRect(Form()->GetItemControl(item)->m_hWnd, &r);
    return r.right - r.left;
  };
  std::vector<Step> steps = {
      Expect(
          "the form", [] { return FormReady(); },
          [] {
            Press(VK_UP);  // no wrap to Help?
          }),
      Expect(
          "still on the destination", [] { return Form()->GetFocusIndex() == MakeCallDlg::ITEM_DESTINATION; },
          [] { Form()->SendMessage(WM_FIELD_ACTIVATED, MakeCallDlg::kDownArrowId, 0); }),
      Expect(
          "the down arrow moved to the origin", [] { return Form()->GetFocusIndex() == MakeCallDlg::ITEM_ORIGIN; },
          [] {
            EXPECT_TRUE(Form()->IsBackOnlyBar());
            Press(VK_DOWN);
            Press(VK_DOWN);
            Press(VK_DOWN);  // no wrap past Help?
          }),
      Expect(
          "on Help?", [] { return Form()->GetFocusIndex() == MakeCallDlg::ITEM_HELP; },
          [&] {
            EXPECT_FALSE(Form()->IsBackOnlyBar());
            Form()->SendMessage(WM_FIELD_ACTIVATED, MakeCallDlg::kOriginEditId, 0);
            EXPECT_EQ(MakeCallDlg::ITEM_ORIGIN, Form()->GetFocusIndex());
            EXPECT_TRUE(Form()->IsBackOnlyBar());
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
            EXPECT_EQ(CString(kDestination), Form()->GetDestinationText());
            EXPECT_EQ(ownMobile, Form()->GetOriginText());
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
