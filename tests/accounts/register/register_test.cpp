// The registration and forgotten-details screens, headless, with keys only,
// against the test gateway's demo mode over real loopback TCP. The whole
// application runs: splash, login screen, then the screen under test from
// the login screen's Register or Forgot Details button.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "accounts/connect_type_dlg.h"
#include "accounts/forgot_detail_dlg.h"
#include "accounts/login_dialog.h"
#include "accounts/login_welcome_dlg.h"
#include "accounts/register_dialog.h"
#include "app/main_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "core/input.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "inet/net_resolver.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/help_dlg.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using namespace test_support;

// Null while another kind of window is on top. RegisterIdle and ForgotIdle test for that; steps
// that call through the pointer without a test rely on an earlier step having waited for the form
// to be back.
CRegisterDialog* Register() { return Active<CRegisterDialog>(); }
CForgotDetailDlg* Forgot() { return Active<CForgotDetailDlg>(); }
// Being on top and waiting for nothing is the state in which the form can take keys. A box or
// progress window over the form makes this false, so steps that follow one wait for it before they
// press anything.
bool RegisterIdle() { return Register() && !Register()->IsBusy(); }
bool ForgotIdle() { return Forgot() && !Forgot()->IsBusy(); }

// The login screen is the active window and waits for nothing.
bool LoginActive() { return Login() && Active<CLoginDialog>() == Login() && !Login()->IsBusy(); }

// The qualified call matters: this overload hides the one that the using directive brings in, so a
// plain BoxShown(Text(...)) would find the UINT version again instead of the one that takes a
// text.
bool BoxShown(UINT titleId) { return test_support::BoxShown(Text(titleId)); }

// Reads the error box's text into `out` and closes it with Back.
Step TakeError(std::string name, CString* out) {
  // Nothing is read when the step is built. The write through `out` happens while the application
  // runs, so the string must outlive Run and is compared after Run returns. The text is copied
  // before the key press, because that press closes the box it comes from.
  return Expect(
      std::move(name), [] { return BoxShown(IDS_ERROR); },
      [out] {
        *out = TopBox()->GetText();
        Press(VK_TSOFT1);
      });
}

gateway::ScriptedReply ReplyFromText(const char* text) {
  // The text names a packet and then its fields by number, so PKT_ERROR 2="No account has this
  // number." yields a PKT_ERROR whose field 2 holds that sentence. It must be a well-formed packet
  // text, since the result is dereferenced at once.
  return {*gateway::BuildPacketFromText(text), gateway::ReplyId::kRequest};
}

// One fixture serves both screens, and the `item` given to Run decides which one is opened.
// RegisterTest and ForgotDetailsTest are aliases of it that only give the suites separate names.
// Settings and gateway scripts belong before Run, results after it, because the application lives
// within that call.
class AccountScreenTest : public SessionFixture {
 protected:
  // Runs the application from the splash to the login screen, then `item`'s
  // button (Register or Forgot Details) with Continue, then the steps.
  void Run(int item, std::vector<Step> steps) {
    // The press count below starts from the user name: 4 presses reach Login, and each item after
    // Login adds one, so the item right behind Login takes 5. This holds as long as the ITEM_
    // values follow the order in which Down moves the focus.
    std::vector<Step> all = {Splash()};
    // From the user name (1): password, two check boxes, Login, Register, ...
    all.push_back(Expect(
        "the login screen", [] { return LoginActive(); },
        [item] { PressTimes(VK_DOWN, item - CLoginDialog::ITEM_LOGIN + 4); }));
    // Waits until the focus has arrived before pressing Continue. A wrong press count therefore
    // stops the run here instead of opening some other screen.
    all.push_back(Expect(
        "the button focused", [item] { return Login()->GetFocusIndex() == item; }, [] { Press(VK_TSOFT2); }));
    // Any item other than ITEM_REGISTER is taken to lead to the forgotten-details screen, so a
    // third kind of button needs its own branch here.
    if (item == CLoginDialog::ITEM_REGISTER) {
      all.push_back(Expect("the registration screen", [] { return RegisterIdle(); }));
    } else {
      all.push_back(Expect("the forgotten-details screen", [] { return ForgotIdle(); }));
    }
    // The caller's steps come after the wait for an idle screen. That is why a test's first step
    // may have no condition, or one that just returns true, and still call Register() or Forgot()
    // directly.
    for (auto& s : steps) all.push_back(std::move(s));
    RunAll(std::move(all));
  }

  // Runs the application from its start with these steps.
  void RunAll(std::vector<Step> all) { RunApplication(std::move(all), idleHook); }

  // Handed to the application run by RunAll, so a test must set it before calling Run. It stays
  // empty except where a test needs the clock moved between steps, as the HTTP registration does.
  std::function<void()> idleHook;
};

using RegisterTest = AccountScreenTest;
using ForgotDetailsTest = AccountScreenTest;

// Keys only: the three texts, down past the agreement box to Submit.
std::vector<Step> FillRegistration(const char16_t* user, const char16_t* password, const char16_t* mobile) {
  // The lambdas capture the pointers, not the characters, so the three texts must live until Run
  // returns; literals do, and so does a local string of the test. Each later step waits for the
  // focus to reach its field, so no text lands in the field before. The last step stops on Submit
  // without pressing it, leaving each test to choose how to submit.
  return {
      {"type the user name", nullptr,
       [=] {
         Type(user);
         Press(VK_DOWN);
       }},
      Expect(
          "the password", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_PASSWORD; },
          [=] {
            Type(password);
            Press(VK_DOWN);
          }),
      Expect(
          "the mobile number", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_MOBILE; },
          [=] {
            Type(mobile);
            PressTimes(VK_DOWN, 2);
          }),
      Expect(
          "Submit, with Back and Continue", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_SUBMIT; },
          [] { EXPECT_FALSE(Register()->IsBackOnlyBar()); }),
  };
}

// ---- Registration -------------------------------------------------------------------

struct SuccessCase {
  // Becomes the last part of the test's name through the generator below, so it must be unique and
  // consist of letters, digits or underscores.
  const char* name;
  int savePasswordBefore;
  // Depends on the setting as it was before registering: with 0 the password is sent to the
  // gateway but an empty one is stored, with 1 "pw1" is stored. The setting itself ends up as 1 in
  // both cases.
  const char16_t* savedPassword;  // what "Password" holds afterwards
};

class RegisterSuccessTest : public RegisterTest, public ::testing::WithParamInterface<SuccessCase> {};

// The new account becomes the login screen's; the gateway options are all
// switched off and Save Password on, whatever they were.
TEST_P(RegisterSuccessTest, SavesTheAccountForTheLoginScreen) {
  const SuccessCase& c = GetParam();
  WritePasswordSetting(c.savePasswordBefore);
  // These three start at 1, the opposite of what is expected at the end, so the zeros read back
  // prove that registering wrote them.
  WriteMsnSetting(1);
  WriteSignIn(1);
  WriteShowOffline(1);
  CString success;
  auto steps = FillRegistration(u"Newbie", u"pw1", u"447700900123");
  steps.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "the success box", [] { return BoxShown(IDS_SUCCESS); },
      [&] {
        // Copied before the key press below closes the box. Capturing by reference works because
        // `success` belongs to this function, which does not return before Run does.
        success = TopBox()->GetText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the login screen again", [] { return LoginActive(); },
      [] {
        EXPECT_EQ(CString(u"Newbie"), Login()->GetItemText(CLoginDialog::ITEM_USERNAME));
        EXPECT_TRUE(Login()->IsItemChecked(CLoginDialog::ITEM_SAVE_PASSWORD));
        EXPECT_FALSE(Login()->IsItemChecked(CLoginDialog::ITEM_MSN));
        EXPECT_EQ(CLoginDialog::ITEM_LOGIN, Login()->GetFocusIndex());
      }));
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  EXPECT_EQ(CString(u"Welcome, Newbie. Your account is ready."), success);
  auto requests = Requests(gw, PKT_REGISTER);
  // ASSERT rather than EXPECT: with no request recorded the test must stop here, because the lines
  // below index the first element.
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(1, requests[0].GetField(1).GetByte());
  EXPECT_EQ(CString(u"Newbie"), requests[0].GetField(2).GetString()) << "no lower-casing here";
  EXPECT_EQ(CString(u"pw1"), requests[0].GetField(3).GetString());
  EXPECT_EQ(CString(u"447700900123"), requests[0].GetField(4).GetString());
  EXPECT_EQ(CString(u"Newbie"), ReadUsername());
  EXPECT_EQ(CString(c.savedPassword), ReadPassword());
  EXPECT_EQ(1, ReadPasswordSetting());
  EXPECT_EQ(1, ReadLoginSuccessRecord());
  EXPECT_EQ(0, ReadMsnSetting());
  EXPECT_EQ(0, ReadSignIn());
  EXPECT_EQ(0, ReadShowOffline());
}

// The generator gives readable names that end in /Off and /On instead of the numbers 0 and 1.
INSTANTIATE_TEST_SUITE_P(SavePassword, RegisterSuccessTest,
                         ::testing::Values(SuccessCase{"Off", 0, u""}, SuccessCase{"On", 1, u"pw1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterTest, GatewaysRefusalIsShownUnderErrorAndTheFormStays) {
  CString error;
  // No reply is scripted: the gateway's demo mode refuses this name by itself. The test depends on
  // "demo" being an account that already exists there.
  auto steps = FillRegistration(u"demo", u"pw1", u"1234");
  steps.push_back({"Enter on Submit", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(TakeError("the error box", &error));
  steps.push_back(Expect(
      "the form again", [] { return RegisterIdle(); },
      [] {
        EXPECT_EQ(CString(u"demo"), Register()->GetItemText(CRegisterDialog::ITEM_USERNAME));
        EXPECT_EQ(CString(u"1234"), Register()->GetItemText(CRegisterDialog::ITEM_MOBILE));
        // The refusal must also stop the request timer. Left running, it would later put a
        // connection error over a form that already has its answer.
        EXPECT_FALSE(Register()->IsTimerRunning());
        Press(VK_TSOFT1);  // Back
      }));
  steps.push_back(Expect("the login screen", [] { return LoginActive(); }));
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  EXPECT_EQ(CString(u"That username is taken."), error);
  EXPECT_EQ(CString(), ReadUsername()) << "nothing saved";
}

// Each check in turn, each answered by its own text and nothing sent. The
// agreement box starts checked; Enter on it flips it.
TEST_F(RegisterTest, RequiredFieldsAndTheAgreementAreCheckedInOrder) {
  // Each round fills in just one more field, so the next error shows which check comes next: user
  // name, password, mobile number, agreement. The focus is still on Submit when a box closes,
  // which explains the Up presses: 4 back to the user name, 3 to the password, 2 to the number.
  // The same count of Down presses returns to Submit, except in the last round, which halts on the
  // agreement box to uncheck it.
  CString texts[4];
  std::vector<Step> steps = {
      Expect(
          "the agreement starts checked", [] { return true; },
          [] {
            EXPECT_TRUE(Register()->IsAgreementChecked());
            EXPECT_TRUE(Register()->IsBackOnlyBar());
            PressTimes(VK_DOWN, 4);
          }),
      Expect(
          "Submit", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_SUBMIT; },
          [] { Press(VK_RETURN); }),
      TakeError("no user name", &texts[0]),
      Expect(
          "up to the user name", [] { return RegisterIdle(); }, [] { PressTimes(VK_UP, 4); }),
      Expect(
          "user name", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_USERNAME; },
          [] {
            Type(u"fresh");
            PressTimes(VK_DOWN, 4);
          }),
      Expect(
          "Submit again", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_SUBMIT; },
          [] { Press(VK_TSOFT2); }),
      TakeError("no password", &texts[1]),
      Expect(
          "up to the password", [] { return RegisterIdle(); }, [] { PressTimes(VK_UP, 3); }),
      Expect(
          "password", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_PASSWORD; },
          [] {
            Type(u"pw");
            PressTimes(VK_DOWN, 3);
          }),
      Expect(
          "Submit a third time", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_SUBMIT; },
          [] { Press(VK_RETURN); }),
      TakeError("no mobile number", &texts[2]),
      Expect(
          "up to the number", [] { return RegisterIdle(); }, [] { PressTimes(VK_UP, 2); }),
      Expect(
          "number", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_MOBILE; },
          [] {
            Type(u"55");
            Press(VK_DOWN);
          }),
      Expect(
          "the agreement box", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_AGREEMENT; },
          [] {
            EXPECT_TRUE(Register()->IsBackOnlyBar());
            Press(VK_RETURN);  // flips the box, submits nothing
          }),
      Expect(
          "unchecked", [] { return !Register()->IsAgreementChecked(); }, [] { Press(VK_DOWN); }),
      Expect(
          "Submit the last time", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_SUBMIT; },
          [] { Press(VK_RETURN); }),
      TakeError("no agreement", &texts[3]),
      Expect("the form", [] { return RegisterIdle(); }),
  };
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  EXPECT_EQ(CString(u"Username is required"), texts[0]);
  EXPECT_EQ(CString(u"Password is required"), texts[1]);
  EXPECT_EQ(CString(u"Mobile Number is required"), texts[2]);
  EXPECT_EQ(CString(u"You must agree to the terms and conditions"), texts[3]);
  // The four refusals came from the form itself; the gateway never saw a registration.
  EXPECT_TRUE(Requests(gw, PKT_REGISTER).empty());
}

// Back erases in the focused edit; the Back soft key leaves with nothing
// saved and no connection made.
TEST_F(RegisterTest, BackKeyErasesAndBackSoftKeyLeaves) {
  std::vector<Step> steps = {
      {"type, then the Back key", nullptr,
       [] {
         // VK_TBACK is the erasing key and VK_TSOFT1 the Back soft key. In an edit the first turns
         // "abc" into "ab" and leaves the screen open, while the second closes it.
         Type(u"abc");
         Press(VK_TBACK);
       }},
      Expect(
          "one character gone",
          [] { return Register()->GetItemText(CRegisterDialog::ITEM_USERNAME) == CString(u"ab"); },
          [] { Press(VK_TSOFT1); }),
      Expect(
          "the login screen", [] { return LoginActive(); },
          [] { EXPECT_EQ(CLoginDialog::ITEM_REGISTER, Login()->GetFocusIndex()) << "IDOK moves nothing"; }),
  };
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  // Opening the login and registration screens does not connect by itself, so leaving without
  // submitting leaves the count at 0.
  EXPECT_EQ(0, gw.Connections());
  EXPECT_EQ(CString(), ReadUsername());
}

TEST_F(RegisterTest, HelpShowsTheGatewaysTextAndLeavesTheForm) {
  // Must be in place before Run, since the request is answered while the application runs. Field 1
  // of the reply is the text that the help window shows.
  gw.Script(PKT_GET_HELP, {ReplyFromText("PKT_HELP_TEXT 1=\"Pick a name and a password.\"")});
  CString title, text;
  std::vector<Step> steps = {
      {"type, then down to Help?", nullptr,
       [] {
         Type(u"kept");
         // Five presses from the user name: password, mobile number, agreement, Submit, Help?.
         PressTimes(VK_DOWN, 5);
       }},
      Expect(
          "Help? focused", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_HELP; },
          [] { Press(VK_TSOFT2); }),
      Expect(
          "the help text", [] { return Active<CHelpDlg>() != nullptr; },
          [&] {
            // Title and text are taken while the help window is still on top; after the key press
            // Active<CHelpDlg>() would be null.
            title = Active<CHelpDlg>()->GetTitle();
            text = Active<CHelpDlg>()->GetText();
            Press(VK_TSOFT1);
          }),
      Expect(
          "the form as it was", [] { return RegisterIdle(); },
          [] {
            EXPECT_EQ(CString(u"kept"), Register()->GetItemText(CRegisterDialog::ITEM_USERNAME));
            EXPECT_FALSE(Register()->IsTimerRunning());
          }),
  };
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  EXPECT_EQ(CString(u"Registration Help?"), title);
  EXPECT_EQ(CString(u"Pick a name and a password."), text);
  auto requests = Requests(gw, PKT_GET_HELP);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(HELP_TOPIC_REGISTRATION, requests[0].GetField(1).GetInt());
}

// A gateway that never answers: 30 s after the request the connection
// error, even when the progress window was given up before.
TEST_F(RegisterTest, NoReplyWithinThirtySecondsIsAConnectionError) {
  // An empty script makes the gateway take the request and send nothing back.
  gw.Script(PKT_REGISTER, {});
  CString error;
  auto steps = FillRegistration(u"quiet", u"pw", u"99");
  steps.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "the progress window",
      [] {
        // The progress window is recognised as the top entry of the dialog stack. The empty test
        // has to come first, because back() on an empty list is undefined; the cast gives null for
        // any other kind of dialog.
        CMainDlg* main = GetMainDlg();
        auto entries = main->GetDialogStack().Snapshot();
        return !entries.empty() && dynamic_cast<CProgressDlg*>(entries.back().dialog);
      },
      [] { Press(VK_TSOFT1); }));  // give the wait up
  steps.push_back(Expect(
      "the form, the timer still running", [] { return RegisterIdle(); },
      [this] {
        // Giving up the wait closes the progress window but not the request, so the timer must
        // still run here. Advancing the test clock by the whole time-out makes it expire without
        // thirty real seconds passing.
        EXPECT_TRUE(Register()->IsTimerRunning());
        clock->Advance(CRegisterDialog::kRequestTimeoutMs);
      }));
  steps.push_back(TakeError("the connection error", &error));
  steps.push_back(Expect("the form", [] { return RegisterIdle(); }));
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  EXPECT_EQ(Text(IDS_CONNECTION_ERROR), error);
}

// A Help? the gateway never answers: one connection error at 30 s and none
// when the transport gives the connection up later; the form keeps what was
// typed and has the keys again.
TEST_F(RegisterTest, UnansweredHelpGivesOneErrorAndTheFormKeepsTheKeys) {
  // The two clock moves test different limits. The first waits until the request has reached the
  // gateway and then runs out the form's own timer, which gives the one error box. The second runs
  // out the transport's reply wait, which closes the connection. Requiring RegisterIdle together
  // with IsClosed catches a second box, because the form would then not be on top.
  gw.Script(PKT_GET_HELP, {});
  CString error;
  std::vector<Step> steps = {
      {"type, then down to Help?", nullptr,
       [] {
         Type(u"kept");
         PressTimes(VK_DOWN, 5);
       }},
      Expect(
          "Help? focused", [] { return Register()->GetFocusIndex() == CRegisterDialog::ITEM_HELP; },
          [] { Press(VK_TSOFT2); }),
      Expect(
          "the request at the gateway", [this] { return Requests(gw, PKT_GET_HELP).size() == 1; },
          [this] { clock->Advance(CRegisterDialog::kRequestTimeoutMs); }),
      TakeError("the connection error", &error),
      Expect(
          "the form", [] { return RegisterIdle(); }, [this] { clock->Advance(CTransport::kReplyWaitMs); }),
      Expect(
          "the connection given up without a second box", [] { return GetTransport()->IsClosed() && RegisterIdle(); },
          [] {
            // The focus is still on Help?, five items below the user name. The typed "!" has to
            // follow the text that was there, giving "kept!", which shows both that the form kept
            // its text and that it receives keys.
            PressTimes(VK_UP, 5);
            Type(u"!");
          }),
      Expect("the keys reach the form",
             [] { return Register()->GetItemText(CRegisterDialog::ITEM_USERNAME) == CString(u"kept!"); }),
  };
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  EXPECT_EQ(Text(IDS_CONNECTION_ERROR), error);
}

TEST_F(RegisterTest, AgreementCaptionWrapsAndTheButtonsFollowIt) {
  std::vector<Step> steps = {
      Expect(
          "the form", [] { return true; },
          [] {
            CRegisterDialog* r = Register();
            const int lines = r->GetAgreementLineCount();
            EXPECT_GT(lines, 1) << "the caption does not fit one line at 240 pixels";
            const FormItem& box = r->GetItem(CRegisterDialog::ITEM_AGREEMENT);
            // The row grows with the wrapped caption, one line height for each line, and Submit
            // starts 3 pixels below its bottom edge. A longer caption therefore pushes the buttons
            // down rather than running into them.
            EXPECT_EQ(CRegisterDialog::kAgreementLineHeight * lines, box.bottom - box.top);
            EXPECT_EQ(box.bottom + 3, r->GetItem(CRegisterDialog::ITEM_SUBMIT).top);
            // In whole numbers 240 * 9 / 10 is 216, so the number field ends at 212 and the
            // country hint at 216.
            EXPECT_EQ(240 * 9 / 10 - 4, r->GetItem(CRegisterDialog::ITEM_MOBILE).right);
            EXPECT_EQ(240 * 9 / 10, r->GetItem(CRegisterDialog::ITEM_COUNTRY_HINT).right);
            EXPECT_EQ(55, r->GetItem(CRegisterDialog::ITEM_HELP).right);
            // Find gives the position of the match, so a result above 0 means that the text occurs
            // and is not at the very start of the caption.
            EXPECT_TRUE(CRegisterDialog::AgreementCaption().Find(u"(see www.") > 0);
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "register_screen.png"));
          }),
  };
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
}

// Two presses of Submit before the TCP connection is up: one connection,
// one registration. Moving the focus off Submit meanwhile does not lose
// the request.
TEST_F(RegisterTest, SubmitWhileConnectingCountsOnceAndKeepsItsRequest) {
  auto steps = FillRegistration(u"twice", u"pw", u"77");
  // All three keys go out in one step, with no wait between them, so that the second Enter and the
  // Up arrive while the connection is still being made. Split over several steps, the connection
  // could be up in between and the test would no longer cover this case.
  steps.push_back({"Enter twice, then Up", nullptr, [] {
                     PressTimes(VK_RETURN, 2);
                     Press(VK_UP);
                   }});
  steps.push_back(Expect(
      "the success box", [] { return BoxShown(IDS_SUCCESS); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the login screen", [] { return LoginActive(); }));
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  EXPECT_EQ(1u, Requests(gw, PKT_REGISTER).size());
  EXPECT_EQ(1, gw.Connections());
}

// HTTP mode: the data connection comes up at once and the request follows
// without a TCP connection.
TEST_F(RegisterTest, RegistersOverHttp) {
  ASSERT_TRUE(StartHttpFront(gw));
  // Server, port and connection type are read by the application when it runs, so they are written
  // before Run, like the idle hook below.
  WriteServerAndPort(u"gw.test", u"80");
  WriteConnectType(TRANSPORT_HTTP);
  // Short waits pass, and nothing longer (no polls, no time-outs).
  idleHook = PassShortWaits(**clock);
  auto steps = FillRegistration(u"webby", u"pw", u"66");
  steps.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "the success box", [] { return BoxShown(IDS_SUCCESS); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("the login screen", [] { return LoginActive(); }));
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  // Left until Run has returned, because the application has to resolve gw.test while it is
  // running.
  NetResolverReset();
  EXPECT_EQ(1u, Requests(gw, PKT_REGISTER).size());
  EXPECT_EQ(0, gw.Connections()) << "no TCP connection";
  EXPECT_EQ(CString(u"webby"), ReadUsername());
}

// First run: the wizard's TCP test, the welcome screen's Registration, a
// registration, then the login screen with the new account.
// The user name field takes no more than a stored user name holds, so the
// login screen shows exactly the name that was registered.
TEST_F(RegisterTest, AVeryLongUserNameIsRegisteredAsTheLoginScreenReadsItBack) {
  // The 320 characters must stay above kSettingTextMaxChars. With a limit of 320 nothing would be
  // cut and the test would prove nothing; with a higher one `kept` would be longer than what was
  // typed. The string is a local because FillRegistration keeps only a pointer to it.
  const std::u16string typed(320, u'u');
  const CString kept(std::u16string(kSettingTextMaxChars, u'u'));
  auto steps = FillRegistration(typed.c_str(), u"pw1", u"447700900123");
  steps.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "the success box", [] { return BoxShown(IDS_SUCCESS); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the login screen again", [] { return LoginIdle(); },
      [&] { EXPECT_EQ(kept, Login()->GetItemText(CLoginDialog::ITEM_USERNAME)); }));
  Run(CLoginDialog::ITEM_REGISTER, std::move(steps));
  auto requests = Requests(gw, PKT_REGISTER);
  ASSERT_EQ(1u, requests.size());
  // The cut takes place in the input field, so the gateway, the stored setting and the login
  // screen all hold the same name. Cutting only on saving would register a longer name than the
  // login screen later offers.
  EXPECT_EQ(kept, requests[0].GetField(2).GetString());
  EXPECT_EQ(kept, ReadUsername());
}

TEST_F(RegisterTest, WelcomeScreenRegistrationLeadsToTheLoginScreen) {
  // A record of 0 makes the application start as a first run, with the message, the wizard and the
  // welcome screen. The login screen does not come first here, so the test builds the whole list
  // itself and calls RunAll instead of Run. The successful registration sets the record to 1.
  WriteLoginSuccessRecord(0);
  auto fill = FillRegistration(u"first", u"pw", u"55");
  std::vector<Step> all = {
      Splash(),
      Expect(
          "the first-run message", [] { return BoxShown(IDS_APP_NAME); }, [] { Press(VK_TSOFT2); }),
      Expect(
          "the wizard", [] { return Active<CConnectTypeDlg>() && !Active<CConnectTypeDlg>()->IsBusy(); },
          [] { Press(VK_TSOFT2); }),  // TCP
      Expect(
          "the welcome screen", [] { return Active<CLoginWelcomeDlg>() != nullptr; }, [] { Press(VK_DOWN); }),
      Expect(
          "Registration focused",
          [] {
            // The pointer is tested first because the condition may be evaluated while another
            // window is on top.
            return Active<CLoginWelcomeDlg>() &&
                   Active<CLoginWelcomeDlg>()->GetFocusIndex() == CLoginWelcomeDlg::ITEM_REGISTRATION;
          },
          [] { Press(VK_TSOFT2); }),
      Expect("the registration screen", [] { return RegisterIdle(); }),
  };
  for (auto& s : fill) all.push_back(std::move(s));
  all.push_back({"Continue", nullptr, [] { Press(VK_TSOFT2); }});
  all.push_back(Expect(
      "the success box", [] { return BoxShown(IDS_SUCCESS); }, [] { Press(VK_TSOFT1); }));
  all.push_back(Expect(
      "the login screen with the new account", [] { return LoginActive(); },
      [] {
        EXPECT_EQ(CString(u"first"), Login()->GetItemText(CLoginDialog::ITEM_USERNAME));
        EXPECT_FALSE(GetMainDlg()->Session().FirstRun());
      }));
  RunAll(std::move(all));
  EXPECT_EQ(1, ReadLoginSuccessRecord());
}

// ---- Forgotten details --------------------------------------------------------------------

TEST_F(ForgotDetailsTest, ContinueSendsTheNumberAndEndsQuietlyOnOk) {
  bool boxSeen = false;
  std::vector<Step> steps = {
      Expect(
          "the number focused, Back alone", [] { return true; },
          [] {
            EXPECT_EQ(CForgotDetailDlg::ITEM_MOBILE, Forgot()->GetFocusIndex());
            EXPECT_TRUE(Forgot()->IsBackOnlyBar());
            // The explanation takes three lines at 240 pixels; its row
            // must hold them all, and the number's label follows it.
            const FormItem& hint = Forgot()->GetItem(CForgotDetailDlg::ITEM_TEXT);
            // Three lines of 17 pixels need at least 51. The label's top is measured from the
            // bottom of this row, so it moves along if the row gets taller.
            EXPECT_GE(hint.bottom - hint.top, 3 * 17);
            EXPECT_EQ(hint.bottom + 3, Forgot()->GetItem(CForgotDetailDlg::ITEM_MOBILE_LABEL).top);
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "forgot_details_screen.png"));
            Type(u"447700900123");
            Press(VK_RETURN);  // in the edit: nothing
          }),
      Expect(
          "still editing", [] { return ForgotIdle(); }, [] { Press(VK_DOWN); }),
      Expect(
          "Continue focused", [] { return Forgot()->GetFocusIndex() == CForgotDetailDlg::ITEM_CONTINUE; },
          [this] {
            // This proves that the Enter pressed in the edit did nothing. It is checked only now,
            // after the form has also handled a later Down, so a request started by that Enter had
            // time to show.
            EXPECT_EQ(0, gw.Connections()) << "Enter in the edit sent nothing";
            EXPECT_FALSE(Forgot()->IsBackOnlyBar());
            Press(VK_RETURN);
          }),
      Expect(
          "the login screen again",
          [&] {
            // The condition is evaluated repeatedly until it holds, so it also serves to watch for
            // boxes. `boxSeen` stays true once a box has been seen, even if that box is gone by
            // the time the login screen is back.
            boxSeen = boxSeen || TopBox() != nullptr;
            return LoginActive();
          },
          [] { EXPECT_EQ(CLoginDialog::ITEM_PASSWORD, Login()->GetFocusIndex()) << "IDCANCEL moves the focus"; }),
  };
  Run(CLoginDialog::ITEM_FORGOT, std::move(steps));
  EXPECT_FALSE(boxSeen);
  auto requests = Requests(gw, PKT_FORGOT_DETAILS);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(CString(u"447700900123"), requests[0].GetField(2).GetString());
  // FindField gives null for a field that is not in the packet: this request carries the number in
  // field 2 and has no field 1.
  EXPECT_EQ(nullptr, requests[0].FindField(1));
}

TEST_F(ForgotDetailsTest, GatewaysRefusalIsShownAndTheScreenStays) {
  // The text in field 2 of the error packet is what the error box must show, word for word.
  gw.Script(PKT_FORGOT_DETAILS, {ReplyFromText("PKT_ERROR 2=\"No account has this number.\"")});
  CString error;
  std::vector<Step> steps = {
      {"number, then Continue", nullptr,
       [] {
         Type(u"123");
         Press(VK_DOWN);
       }},
      Expect(
          "Continue focused", [] { return Forgot()->GetFocusIndex() == CForgotDetailDlg::ITEM_CONTINUE; },
          [] { Press(VK_TSOFT2); }),
      TakeError("the error box", &error),
      Expect(
          "the screen, number kept", [] { return ForgotIdle(); },
          [] {
            EXPECT_EQ(CString(u"123"), Forgot()->GetMobileText());
            // Leaving with Back keeps the login screen's focus on the Forgot Details button,
            // whereas an accepted request moves it to the password.
            Press(VK_TSOFT1);  // Back
          }),
      Expect(
          "the login screen", [] { return LoginActive(); },
          [] { EXPECT_EQ(CLoginDialog::ITEM_FORGOT, Login()->GetFocusIndex()) << "IDOK moves nothing"; }),
  };
  Run(CLoginDialog::ITEM_FORGOT, std::move(steps));
  EXPECT_EQ(CString(u"No account has this number."), error);
}

TEST_F(ForgotDetailsTest, EmptyNumberIsRefusedBeforeAnyConnection) {
  CString error;
  std::vector<Step> steps = {
      {"straight to Continue", nullptr, [] { Press(VK_DOWN); }},
      Expect(
          "Continue focused", [] { return Forgot()->GetFocusIndex() == CForgotDetailDlg::ITEM_CONTINUE; },
          [] { Press(VK_RETURN); }),
      TakeError("the error box", &error),
      Expect("the screen", [] { return ForgotIdle(); }),
  };
  Run(CLoginDialog::ITEM_FORGOT, std::move(steps));
  // This screen's text ends with a full stop and the registration screen's does not, so the two
  // expectations are not interchangeable.
  EXPECT_EQ(CString(u"Mobile Number is required."), error);
  EXPECT_EQ(0, gw.Connections());
}

// A connection that cannot be made ends in the connection error and the
// screen stays.
TEST_F(ForgotDetailsTest, RefusedConnectionShowsTheConnectionError) {
  WriteServerAndPort(u"127.0.0.1", u"1");  // nothing listens there: refused
  CString error;
  std::vector<Step> steps = {
      {"number, then Continue", nullptr,
       [] {
         Type(u"42");
         Press(VK_DOWN);
         // Down and Enter share one step and depend on the keys being handled in order: an Enter
         // that still reached the edit would send nothing, and the error box would never come.
         Press(VK_RETURN);
       }},
      TakeError("the connection error", &error),
      Expect("the screen", [] { return ForgotIdle(); }),
  };
  Run(CLoginDialog::ITEM_FORGOT, std::move(steps));
  EXPECT_EQ(Text(IDS_CONNECTION_ERROR), error);
}

}  // namespace

// ---- Both screens --------------------------------------------------------------------------

// Back while the form itself has the focus (not one of its fields) does
// what the screen's Back does instead of being passed back to the form
// for ever.
class BackOnTheFormTest : public AccountScreenTest, public ::testing::WithParamInterface<int> {};

// The parameter is the login screen's button and goes straight to Run, so one body covers both
// screens. With the focus on the window itself there is no edit to erase in, and VK_TBACK has to
// act like the Back soft key.
TEST_P(BackOnTheFormTest, BackWithTheFormItselfFocusedLeavesForTheLoginScreen) {
  std::vector<Step> steps = {
      {"the form itself focused, then Back", nullptr,
       [] {
         ::SetFocus(::GetActiveWindow());
         Press(VK_TBACK);
       }},
      Expect("the login screen", [] { return LoginActive(); }),
  };
  Run(GetParam(), std::move(steps));
  EXPECT_EQ(0, gw.Connections());
}

// Without a name generator the cases are numbered: 0 is registration, 1 is forgotten details. A
// value added here must be an item that Run knows how to open.
INSTANTIATE_TEST_SUITE_P(AccountScreens, BackOnTheFormTest,
                         ::testing::Values(CLoginDialog::ITEM_REGISTER, CLoginDialog::ITEM_FORGOT));
