// The activation and code resending screens, headless, with keys only. A
// real login as the demo account that is not activated opens them over
// loopback TCP against the test gateway's demo mode (the right code there
// is "1234"); time-outs move in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "accounts/authen_acc_dlg.h"
#include "accounts/login_dialog.h"
#include "accounts/resend_dlg.h"
#include "app/main_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/contact_list_probe.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/edit_dialog.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"

namespace {

using namespace test_support;

// The activation screen in front and waiting for a choice. A screen that
// just ended leaves the stack before its window goes, so keys are safe only
// once the screen is the active window again.
bool ActivationWaiting() {
  CAuthenAccDlg* dialog = Top<CAuthenAccDlg>();
  return dialog && !dialog->IsBusy() && ::GetActiveWindow() == dialog->m_hWnd;
}

bool ResendWaiting() {
  CReSendDlg* dialog = Top<CReSendDlg>();
  return dialog && !dialog->IsBusy() && ::GetActiveWindow() == dialog->m_hWnd;
}

CString AnnouncementTitle() { return res::LoadStringResource(IDS_ANNOUNCEMENT); }

// The requests of one type the gateway read, field 1 of each.
std::vector<std::string> FieldOnes(const gateway::TcpGateway& gw, short type) {
  std::vector<std::string> out;
  for (const CPacket& p : gw.Received()) {
    if (p.GetType() == type) out.push_back(p.GetField(1).GetString().ToUtf8());
  }
  return out;
}

class ActivationTest : public SessionFixture {
 protected:
  // Signs in as the account that is not activated, waits for the
  // activation screen, then runs the steps.
  void Run(std::vector<Step> steps) {
    std::vector<Step> all = {Splash()};
    Append(all, SignIn(u"anna", u"anna1"));
    all.push_back({"the activation screen", [] { return ActivationWaiting(); }, nullptr});
    Append(all, std::move(steps));
    RunApplication(std::move(all));
  }

  // From the activation screen: the announcement, then the contact list.
  static std::vector<Step> OnToTheList(int* postponedAtAnnouncement = nullptr) {
    return {
        {"the announcement", [] { return BoxShown(AnnouncementTitle()); },
         [=] {
           if (postponedAtAnnouncement) *postponedAtAnnouncement = GetMainDlg()->Session().ActivationPostponed();
           Press(VK_TSOFT1);
         }},
        {"the contact list", [] { return accounts_test::ContactListShown(); }, nullptr},
    };
  }

  // Enter Code from the activation screen, then `code` sent.
  static std::vector<Step> EnterCode(const char16_t* code) {
    return {
        {"Enter Code focused", [] { return ActivationWaiting() && Top<CAuthenAccDlg>()->GetFocusIndex() == 1; },
         [] { Press(VK_RETURN); }},
        {"the text entry", [] { return Top<CEditDialog>() != nullptr; },
         [=] {
           EXPECT_EQ(CString(u"Enter Code"), Top<CEditDialog>()->GetTitle());
           EXPECT_EQ(EDIT_MODE_DIGITS, Top<CEditDialog>()->GetMode());
           Type(code);
         }},
        {"Send", nullptr, [] { Press(VK_TSOFT2); }},
    };
  }

  // Focus moved to the activation screen's row `item`.
  static std::vector<Step> FocusRow(int item) {
    return {
        {"move the focus", [] { return ActivationWaiting(); },
         [=] {
           const int delta = item - Top<CAuthenAccDlg>()->GetFocusIndex();
           for (int i = 0; i < std::abs(delta); ++i) Press(delta > 0 ? VK_DOWN : VK_UP);
         }},
        {"row " + std::to_string(item) + " focused",
         [=] { return ActivationWaiting() && Top<CAuthenAccDlg>()->GetFocusIndex() == item; }, nullptr},
    };
  }

  // Opens the resend screen from the activation screen.
  static std::vector<Step> OpenResend() {
    auto steps = FocusRow(CAuthenAccDlg::ITEM_RESEND);
    steps.push_back({"Continue ", nullptr, [] { Press(VK_TSOFT1); }});
    steps.push_back({"the resend screen", [] { return ResendWaiting(); }, nullptr});
    return steps;
  }
};

gateway::ScriptedReply ErrorReply(const char* text) {
  return {*gateway::BuildPacketFromText(std::string("PKT_ERROR 2=\"") + text + "\""), gateway::ReplyId::kRequest};
}

// The screen as it opens: the text in lines, three buttons, Enter Code
// focused, the single "Continue " soft key.
TEST_F(ActivationTest, ScreenOpensWithEnterCodeFocused) {
  std::vector<Step> steps = {
      {"look", nullptr,
       [] {
         CAuthenAccDlg* dialog = Top<CAuthenAccDlg>();
         EXPECT_EQ(CAuthenAccDlg::ITEM_ENTER_CODE, dialog->GetFocusIndex());
         EXPECT_GT(dialog->GetTextLabel()->GetLineCount(), 1);
         EXPECT_EQ(CAuthenAccDlg::kRemindLaterId,
                   static_cast<UINT>(dialog->GetItemControl(CAuthenAccDlg::ITEM_REMIND_LATER)->GetDlgCtrlID()));
         EXPECT_FALSE(GetMainDlg()->Session().ActivationPostponed());
         EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "activation_screen.png"));
       }},
  };
  Append(steps, FocusRow(CAuthenAccDlg::ITEM_REMIND_LATER));
  Append(steps, FocusRow(CAuthenAccDlg::ITEM_ENTER_CODE));
  // Up from the first button stays there: the text above takes no focus.
  steps.push_back({"Up at the top", nullptr, [] { Press(VK_UP); }});
  Append(steps, FocusRow(CAuthenAccDlg::ITEM_ENTER_CODE));
  steps.push_back({"Remind me later", nullptr, [] {
                     Press(VK_DOWN);
                     Press(VK_DOWN);
                     Press(VK_RETURN);
                   }});
  int postponed = -1;
  Append(steps, OnToTheList(&postponed));
  Run(std::move(steps));
  EXPECT_EQ(1, postponed);
}

// The right code: "Success" with the gateway's text, the screen ends and
// the login goes on to the announcement and the list.
TEST_F(ActivationTest, RightCodeActivatesAndTheLoginGoesOn) {
  auto steps = EnterCode(u"1234");
  steps.push_back({"the progress window or the answer", [] { return BoxShown(res::LoadStringResource(IDS_SUCCESS)); },
                   [] {
                     EXPECT_EQ(CString(u"Your account is activated."), Top<CPopupMsgDlg>()->GetText());
                     Press(VK_TSOFT1);
                   }});
  int postponed = -1;
  bool activationGone = false;
  steps.push_back({"the activation screen ends", [] { return OnStack<CAuthenAccDlg>() == nullptr; },
                   [&] { activationGone = true; }});
  Append(steps, OnToTheList(&postponed));
  Run(std::move(steps));
  EXPECT_TRUE(activationGone);
  EXPECT_EQ(0, postponed);
  EXPECT_EQ(std::vector<std::string>{"1234"}, FieldOnes(gw, PKT_AUTH_CODE));
}

// A wrong code shows the gateway's own error and the screen stays; an entry
// left with Back sends nothing; the second, right code succeeds.
TEST_F(ActivationTest, WrongCodeShowsTheGatewaysErrorAndStays) {
  auto steps = EnterCode(u"9999");
  steps.push_back(
      {"the gateway's error", [] { return BoxShown(ErrorTitle(), u"Wrong code."); }, [] { Press(VK_TSOFT1); }});
  steps.push_back({"still on the activation screen", [] { return ActivationWaiting(); }, nullptr});
  steps.push_back({"Enter Code again", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back({"the text entry", [] { return Top<CEditDialog>() != nullptr; },
                   [] {
                     Type(u"55");
                     Press(VK_TSOFT1);  // Back: no text
                   }});
  Append(steps, EnterCode(u"1234"));
  steps.push_back({"success", [] { return BoxShown(res::LoadStringResource(IDS_SUCCESS)); }, [] { Press(VK_TSOFT1); }});
  Append(steps, OnToTheList());
  Run(std::move(steps));
  EXPECT_EQ((std::vector<std::string>{"9999", "1234"}), FieldOnes(gw, PKT_AUTH_CODE));
}

// While the code is being checked, taps on the form do nothing; Back on
// the progress window gives the form back, and the gateway's late answer
// still ends the screen with "Success".
TEST_F(ActivationTest, BusyIgnoresTapsAndCancelledProgressReturnsToWaiting) {
  gw.Script(PKT_AUTH_CODE, {});
  auto steps = EnterCode(u"1234");
  steps.push_back({"checking",
                   [this] {
                     CAuthenAccDlg* dialog = OnStack<CAuthenAccDlg>();
                     return dialog && dialog->IsBusy() && Top<CProgressDlg>() != nullptr &&
                            gw.WaitForRequest(PKT_AUTH_CODE, 0);
                   },
                   [] {
                     CAuthenAccDlg* dialog = OnStack<CAuthenAccDlg>();
                     EXPECT_EQ(CString(u"Authenticate Account"), Top<CProgressDlg>()->GetTitle());
                     // A tap on "Remind me later" while busy: nothing.
                     ::SendMessage(dialog->m_hWnd, WM_FIELD_ACTIVATED, CAuthenAccDlg::kRemindLaterId, 0);
                     EXPECT_FALSE(GetMainDlg()->Session().ActivationPostponed());
                     EXPECT_NE(nullptr, OnStack<CAuthenAccDlg>());
                     Press(VK_TSOFT1);  // Back on the progress window
                   }});
  steps.push_back(
      {"waiting again", [] { return ActivationWaiting(); },
       [this] {
         // The answer to the request, late.
         short id = 0;
         for (const CPacket& p : gw.Received()) {
           if (p.GetType() == PKT_AUTH_CODE) id = p.GetId();
         }
         ASSERT_TRUE(gw.SendUnsolicited(*gateway::BuildPacketFromText("PKT_OK 1=\"Your account is activated.\"", id)));
       }});
  steps.push_back({"success", [] { return BoxShown(res::LoadStringResource(IDS_SUCCESS)); }, [] { Press(VK_TSOFT1); }});
  Append(steps, OnToTheList());
  Run(std::move(steps));
}

// The hardware Back key on the activation screen puts activation off, as
// "Remind me later" does, rather than leaving it unrecorded.
TEST_F(ActivationTest, BackKeyPostponesActivation) {
  std::vector<Step> steps = {{"Back", nullptr, [] { Press(VK_TBACK); }}};
  int postponed = -1;
  Append(steps, OnToTheList(&postponed));
  Run(std::move(steps));
  EXPECT_EQ(1, postponed);
  EXPECT_TRUE(FieldOnes(gw, PKT_AUTH_CODE).empty());
}

// Resend: the account's number prefilled and Continue focused; an emptied
// number is refused without a request; a corrected number is sent and the
// gateway's OK ends the resend screen silently, back on activation.
TEST_F(ActivationTest, ResendWithTheAccountsNumberThenACorrectedOne) {
  auto steps = OpenResend();
  steps.push_back({"prefilled, Continue focused", nullptr, [] {
                     CReSendDlg* dialog = Top<CReSendDlg>();
                     EXPECT_EQ(CString(u"+15550200"), dialog->GetMobileText());
                     EXPECT_EQ(CReSendDlg::ITEM_CONTINUE, dialog->GetFocusIndex());
                     EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "resend_screen.png"));
                     Press(VK_TSOFT2);
                   }});
  steps.push_back({"back on activation, resend still focused",
                   [] { return ActivationWaiting() && OnStack<CReSendDlg>() == nullptr; },
                   [] { EXPECT_EQ(CAuthenAccDlg::ITEM_RESEND, Top<CAuthenAccDlg>()->GetFocusIndex()); }});
  steps.push_back({"Continue  again", nullptr, [] { Press(VK_TSOFT1); }});
  steps.push_back({"the resend screen again", [] { return ResendWaiting(); }, [] { Press(VK_UP); }});
  steps.push_back({"the number focused", [] { return Top<CReSendDlg>()->GetFocusIndex() == CReSendDlg::ITEM_MOBILE; },
                   [] {
                     for (int i = 0; i < 9; ++i) Press(VK_TBACK);  // erases, does not close
                   }});
  steps.push_back({"emptied", [] { return ResendWaiting() && Top<CReSendDlg>()->GetMobileText().IsEmpty(); },
                   [] {
                     Press(VK_DOWN);
                     Press(VK_RETURN);
                   }});
  steps.push_back(
      {"refused", [] { return BoxShown(ErrorTitle(), u"Mobile Number is required."); }, [] { Press(VK_TSOFT1); }});
  steps.push_back({"still on resend", [] { return ResendWaiting(); }, [] { Press(VK_UP); }});
  steps.push_back({"type a number",
                   [] { return ResendWaiting() && Top<CReSendDlg>()->GetFocusIndex() == CReSendDlg::ITEM_MOBILE; },
                   [] { Type(u"5551234"); }});
  steps.push_back({"typed", [] { return Top<CReSendDlg>()->GetMobileText() == CString(u"5551234"); },
                   [] {
                     // Continue only acts with its button focused.
                     Press(VK_TSOFT2);
                     Press(VK_DOWN);
                   }});
  steps.push_back({"Continue focused",
                   [] { return ResendWaiting() && Top<CReSendDlg>()->GetFocusIndex() == CReSendDlg::ITEM_CONTINUE; },
                   [] { Press(VK_TSOFT2); }});
  steps.push_back({"back on activation", [] { return ActivationWaiting() && OnStack<CReSendDlg>() == nullptr; },
                   [] { Press(VK_TBACK); }});
  Append(steps, OnToTheList());
  Run(std::move(steps));
  EXPECT_EQ((std::vector<std::string>{"+15550200", "5551234"}), FieldOnes(gw, PKT_RESEND_AUTH_CODE));
}

// The gateway's error stays on the resend screen; Back leaves it for the
// activation screen.
// The explanation's label is tall enough for every line its text breaks
// into, in portrait, in landscape and back.
TEST_F(ActivationTest, ResendShowsItsWholeExplanationInEitherOrientation) {
  auto fits = [](const char* where) {
    SCOPED_TRACE(where);
    auto* label = dynamic_cast<CTextLabel*>(Top<CReSendDlg>()->GetItemControl(CReSendDlg::ITEM_TEXT));
    ASSERT_NE(label, nullptr);
    CRect client;
    label->GetClientRect(&client);
    CClientDC dc(label);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    CRect need(1, 0, client.right, 0);  // the label draws from its second pixel
    dc.DrawText(label->GetText(), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    dc.SelectObject(old);
    EXPECT_GT(need.Height(), 0);
    EXPECT_LE(need.Height(), client.Height()) << "the last line is cut";
  };
  auto steps = OpenResend();
  steps.push_back({"portrait", nullptr, [&] {
                     fits("portrait");
                     core::RotateScreen();
                   }});
  steps.push_back({"landscape", [] { return ResendWaiting() && GetScreenW() == 320; },
                   [&] {
                     display::Settle();
                     fits("landscape");
                     core::RotateScreen();
                   }});
  steps.push_back({"portrait again", [] { return ResendWaiting() && GetScreenW() == 240; },
                   [&] {
                     display::Settle();
                     fits("portrait again");
                     Press(VK_TSOFT1);  // Back
                   }});
  steps.push_back({"back on activation", [] { return ActivationWaiting() && OnStack<CReSendDlg>() == nullptr; },
                   [] { Press(VK_TBACK); }});
  Append(steps, OnToTheList());
  Run(std::move(steps));
}

TEST_F(ActivationTest, ResendErrorStaysAndBackReturnsToActivation) {
  gw.Script(PKT_RESEND_AUTH_CODE, {ErrorReply("Number unknown.")});
  auto steps = OpenResend();
  steps.push_back({"Continue", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(
      {"the gateway's error", [] { return BoxShown(ErrorTitle(), u"Number unknown."); }, [] { Press(VK_TSOFT1); }});
  steps.push_back({"still on resend", [] { return ResendWaiting(); },
                   [] {
                     EXPECT_FALSE(Top<CReSendDlg>()->IsTimerRunning());
                     Press(VK_TSOFT1);  // Back
                   }});
  steps.push_back({"back on activation", [] { return ActivationWaiting() && OnStack<CReSendDlg>() == nullptr; },
                   [] { Press(VK_TBACK); }});
  Append(steps, OnToTheList());
  Run(std::move(steps));
  EXPECT_EQ(1u, FieldOnes(gw, PKT_RESEND_AUTH_CODE).size());
}

// No answer to a resend within 40 seconds: the progress window closes, no
// message, the form is usable again.
TEST_F(ActivationTest, ResendWithoutAnswerClosesTheProgressAfter40Seconds) {
  gw.Script(PKT_RESEND_AUTH_CODE, {});
  auto steps = OpenResend();
  steps.push_back({"Continue", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back({"waiting",
                   [this] {
                     CReSendDlg* dialog = OnStack<CReSendDlg>();
                     CProgressDlg* progress = dialog ? dialog->GetProgress() : nullptr;
                     return progress && progress->m_hWnd && dialog->IsBusy() &&
                            gw.WaitForRequest(PKT_RESEND_AUTH_CODE, 0);
                   },
                   [this] {
                     CProgressDlg* progress = OnStack<CReSendDlg>()->GetProgress();
                     EXPECT_EQ(CString(u"Resend Code"), progress->GetTitle());
                     EXPECT_EQ(res::LoadStringResource(IDS_PROCESSING), progress->GetText());
                     clock->Advance(CReSendDlg::kReplyTimeoutMs - 1);
                   }});
  steps.push_back(
      {"still waiting just before", [] { return OnStack<CReSendDlg>()->IsBusy(); }, [this] { clock->Advance(1); }});
  steps.push_back({"given back", [] { return ResendWaiting(); },
                   [] {
                     CReSendDlg* dialog = Top<CReSendDlg>();
                     EXPECT_FALSE(dialog->IsTimerRunning());
                     EXPECT_FALSE(dialog->GetProgress()->m_hWnd);
                     Press(VK_TSOFT1);
                   }});
  steps.push_back({"back on activation", [] { return ActivationWaiting(); }, [] { Press(VK_TBACK); }});
  Append(steps, OnToTheList());
  Run(std::move(steps));
}

// The session lost while a screen opened from activation is up: every one
// of them closes, the login ends at the login screen with the connection
// error, and neither the announcement nor the list opens.
struct LostCase {
  const char* name;
  bool resend;  // else the code entry
};

class ActivationLostTest : public ActivationTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(ActivationLostTest, SessionLostEndsTheLogin) {
  std::vector<Step> steps;
  if (GetParam().resend) {
    gw.Script(PKT_RESEND_AUTH_CODE, {});
    Append(steps, OpenResend());
    steps.push_back({"Continue", nullptr, [] { Press(VK_RETURN); }});
    steps.push_back(
        {"waiting", [this] { return gw.WaitForRequest(PKT_RESEND_AUTH_CODE, 0); }, [this] { gw.CloseConnection(); }});
  } else {
    steps.push_back({"Enter Code", nullptr, [] { Press(VK_RETURN); }});
    steps.push_back({"the text entry", [] { return Top<CEditDialog>() != nullptr; },
                     [this] {
                       Type(u"1234");
                       gw.CloseConnection();
                     }});
  }
  bool later = false;
  int postponed = -1;
  steps.push_back({"the connection error", [] { return BoxShown(ErrorTitle()); },
                   [&] {
                     postponed = GetMainDlg()->Session().ActivationPostponed();
                     EXPECT_EQ(nullptr, OnStack<CAuthenAccDlg>());
                     EXPECT_EQ(nullptr, OnStack<CReSendDlg>());
                     EXPECT_EQ(nullptr, OnStack<CEditDialog>());
                     Press(VK_TSOFT1);
                   }});
  steps.push_back({"back on the login screen",
                   [&] {
                     later = later || accounts_test::ContactListShown() || BoxShown(AnnouncementTitle()) ||
                             Top<CEditDialog>() != nullptr;
                     return LoginIdle();
                   },
                   nullptr});
  Run(std::move(steps));
  EXPECT_FALSE(later);
  EXPECT_TRUE(FieldOnes(gw, PKT_AUTH_CODE).empty());
  EXPECT_EQ(0, postponed);
}

INSTANTIATE_TEST_SUITE_P(Screens, ActivationLostTest,
                         ::testing::Values(LostCase{"CodeEntry", false}, LostCase{"Resend", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
