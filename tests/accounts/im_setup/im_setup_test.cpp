// The IM gateway account setup, headless, with keys only. The whole
// application runs against the test gateway's demo mode over loopback TCP:
// the login sequence opens the setup for a selected gateway whose account
// the gateway does not have (the demo account has no AIM account), and what
// the user types there must reach the gateway as PKT_SET_IM_ACCOUNTS.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "accounts/login_dialog.h"
#include "accounts/msn_setup_dlg.h"
#include "app/main_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/screen.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/contact_list_probe.h"
#include "support/opener_window.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using namespace test_support;

// The setup screen, wherever it is on the stack.
CMSNSetupDlg* ImSetup() { return ShownOnStack<CMSNSetupDlg>(); }

// The setup for this gateway is in front and waits for the user.
bool SetupReady(const CString& title) {
  CMSNSetupDlg* setup = ImSetup();
  return setup && setup == TopOfStack() && !setup->IsBusy() && setup->GetTitle() == title;
}

CProgressDlg* SetupProgress() {
  CMSNSetupDlg* setup = ImSetup();
  return ShownProgress(setup ? setup->GetProgress() : nullptr);
}

// Presses and a wait until the setup's focus is on `item`.
std::vector<Step> SetupFocus(int item) {
  static const int kOrder[] = {CMSNSetupDlg::ITEM_USERNAME, CMSNSetupDlg::ITEM_PASSWORD, CMSNSetupDlg::ITEM_SAVE};
  auto position = [](int index) { return static_cast<int>(std::find(kOrder, kOrder + 3, index) - kOrder); };
  return {
      {"move the setup's focus", nullptr,
       [=] {
         const int delta = position(item) - position(ImSetup()->GetFocusIndex());
         for (int i = 0; i < std::abs(delta); ++i) Press(delta > 0 ? VK_DOWN : VK_UP);
       }},
      {"setup focus on item " + std::to_string(item), [=] { return ImSetup()->GetFocusIndex() == item; }, nullptr},
  };
}

// Types both fields of the setup in front and saves with Continue.
std::vector<Step> FillAndSave(const CString& title, const char16_t* user, const char16_t* password) {
  std::vector<Step> steps = {
      Expect(
          "the setup " + title.ToUtf8(), [=] { return SetupReady(title); }, [=] { Type(user); }),
  };
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_PASSWORD)) steps.push_back(std::move(s));
  steps.push_back({"type the password", nullptr, [=] { Type(password); }});
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_SAVE)) steps.push_back(std::move(s));
  steps.push_back({"Continue on Save", nullptr, [] {
                     EXPECT_FALSE(ImSetup()->IsBackOnlyBar()) << "Back and Continue while Save is focused";
                     Press(VK_TSOFT2);
                   }});
  return steps;
}

class ImSetupTest : public SessionFixture {
 protected:
  // The demo account logs in without its MSN account as well (the gateway
  // has forgotten it), so both the MSN and the AIM setups come up.
  void ForgetDemoMsnAccount() {
    auto state = demo;
    gw.SetAccountLookup([state](const std::string& user) {
      auto account = state->Lookup(user);
      if (account && user == "demo") {
        gateway::demo::DemoAccount copy = *gateway::demo::FindAccount("demo");
        copy.imUser[static_cast<int>(gateway::demo::ImNetwork::kMsn)].clear();
        account->loginOk = gateway::demo::BuildLoginOk(copy);
      }
      return account;
    });
  }

  // Splash, the login screen, then keys only: demo/demo with the gateways
  // `toggles` switched on, and Login.
  void Run(std::vector<int> toggles, std::vector<Step> steps) {
    std::sort(toggles.begin(), toggles.end());
    std::vector<Step> all = {Splash()};
    Append(all, SignIn(u"demo", u"demo", std::move(toggles)));
    Append(all, std::move(steps));
    RunApplication(std::move(all));
  }
};

// ---- Storing an account --------------------------------------------------------------

TEST_F(ImSetupTest, AimAccountTypedDuringLoginIsStoredOnTheGatewayAndSignedIn) {
  std::vector<Step> steps = {
      Expect(
          "the AIM setup, empty, user name focused", [] { return SetupReady(u"AIM Setup"); },
          [] {
            CMSNSetupDlg* setup = ImSetup();
            EXPECT_EQ(CMSNSetupDlg::ITEM_USERNAME, setup->GetFocusIndex());
            EXPECT_TRUE(setup->IsBackOnlyBar());
            EXPECT_EQ(CString(), setup->GetUserText());
            EXPECT_EQ(CString(), setup->GetPasswordText());
            Press(VK_UP);  // no wrap-around to Save
          }),
      Expect("still on the user name", [] { return ImSetup()->GetFocusIndex() == CMSNSetupDlg::ITEM_USERNAME; }),
  };
  for (auto& s : FillAndSave(u"AIM Setup", u"aim_demo", u"Pa55-aim")) steps.push_back(std::move(s));
  // The gateway holds its answer until the progress window has been seen.
  gw.Script(PKT_SET_IM_ACCOUNTS, {});
  steps.push_back(Expect(
      "the progress window over the setup",
      [this] { return SetupProgress() != nullptr && !Requests(gw, PKT_SET_IM_ACCOUNTS).empty(); },
      [this] {
        EXPECT_EQ(CString(u"AIM Setup"), SetupProgress()->GetTitle());
        EXPECT_EQ(CString(u"Processing..."), SetupProgress()->GetText());
        EXPECT_TRUE(ImSetup()->IsBusy());
        const CPacket request = Requests(gw, PKT_SET_IM_ACCOUNTS).front();
        for (auto& reply : demo->Handle(request)) {
          reply.packet.SetId(request.GetId());
          EXPECT_TRUE(gw.SendUnsolicited(reply.packet));
        }
      }));
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); },
      [] {
        CMainDlg* main = GetMainDlg();
        EXPECT_TRUE(main->Session().ImConfigured(ImAccountBlock::AIM));
        const ImAccount& aim = main->Session().ImAccounts().accounts[ImAccountBlock::AIM];
        EXPECT_EQ(CString(u"aim_demo"), aim.userName);
        EXPECT_EQ(1, aim.enabled);
        EXPECT_EQ(0, Login()->GetImCancelled());
      }));
  Run({CLoginDialog::ITEM_AIM}, std::move(steps));

  const auto sets = Requests(gw, PKT_SET_IM_ACCOUNTS);
  ASSERT_EQ(1u, sets.size());
  const CPacket& set = sets.front();
  // Only the enabled account goes: AIM in 21, 22, 23.
  EXPECT_EQ((std::set<short>{6, 12, 21, 22, 23}), FieldNumbers(set));
  EXPECT_EQ(0, set.GetField(6).GetInt());
  EXPECT_EQ(CString(), set.GetField(12).GetString());
  EXPECT_EQ(CString(u"aim_demo"), set.GetField(21).GetString());
  EXPECT_EQ(CString(u"Pa55-aim"), set.GetField(22).GetString());
  EXPECT_EQ(0, set.GetField(23).GetInt());
  EXPECT_EQ("aim_demo", demo->StoredImUser("demo", gateway::demo::ImNetwork::kAim));
  // Then the chain signs in to AIM.
  const auto signIns = Requests(gw, PKT_IM_SIGN_IN);
  ASSERT_EQ(1u, signIns.size());
  EXPECT_EQ(NET_AIM, signIns.front().GetField(1).GetByte());
  EXPECT_EQ(1, ReadAimSetting());

  // The gateway's log names the request but never shows the password.
  bool logged = false;
  for (const std::string& line : gw.LogLines()) {
    EXPECT_EQ(std::string::npos, line.find("Pa55-aim")) << line;
    logged = logged || line.find("aim_demo") != std::string::npos;
  }
  EXPECT_TRUE(logged) << "the request with the AIM user name is in the log";
}

// ---- Back ------------------------------------------------------------------------------

// Back from either soft-key bar gives the gateway up for this login: nothing
// is sent and the gateway's setting is switched off.
class ImSetupBackTest : public ImSetupTest, public ::testing::WithParamInterface<int> {};

TEST_P(ImSetupBackTest, BackGivesTheGatewayUpAndSendsNothing) {
  const int focus = GetParam();
  std::vector<Step> steps = {
      Expect(
          "the AIM setup", [] { return SetupReady(u"AIM Setup"); }, [] { Type(u"typed_but_not_saved"); }),
  };
  for (auto& s : SetupFocus(focus)) steps.push_back(std::move(s));
  steps.push_back({"Back", nullptr, [=] {
                     EXPECT_EQ(focus != CMSNSetupDlg::ITEM_SAVE, ImSetup()->IsBackOnlyBar());
                     Press(VK_TSOFT1);
                   }});
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); },
      [] {
        EXPECT_EQ(8, Login()->GetImCancelled());
        EXPECT_FALSE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::AIM));
        EXPECT_EQ(0, GetMainDlg()->Session().ImAccounts().accounts[ImAccountBlock::AIM].enabled);
      }));
  Run({CLoginDialog::ITEM_AIM, CLoginDialog::ITEM_MSN}, std::move(steps));
  EXPECT_TRUE(Requests(gw, PKT_SET_IM_ACCOUNTS).empty());
  EXPECT_EQ(0, ReadAimSetting());
  EXPECT_EQ(1, ReadMsnSetting());
}

INSTANTIATE_TEST_SUITE_P(FromEditAndFromSave, ImSetupBackTest,
                         ::testing::Values(static_cast<int>(CMSNSetupDlg::ITEM_USERNAME),
                                           static_cast<int>(CMSNSetupDlg::ITEM_SAVE)));

// ---- Required fields -------------------------------------------------------------------

TEST_F(ImSetupTest, EmptyUserNameOrPasswordIsRefusedWithoutARequest) {
  CString first, second;
  std::vector<Step> steps = {Expect("the AIM setup", [] { return SetupReady(u"AIM Setup"); })};
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_SAVE)) steps.push_back(std::move(s));
  steps.push_back({"Enter on Save, both empty", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Expect(
      "no user name", [] { return BoxShown(ErrorTitle()); },
      [&] {
        first = TopBox()->GetText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the setup again", [] { return SetupReady(u"AIM Setup"); }));
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_USERNAME)) steps.push_back(std::move(s));
  steps.push_back({"type a user name only", nullptr, [] { Type(u"aim_demo"); }});
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_SAVE)) steps.push_back(std::move(s));
  steps.push_back({"Continue on Save", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "no password", [] { return BoxShown(ErrorTitle()); },
      [&] {
        second = TopBox()->GetText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the setup again, the user name kept", [] { return SetupReady(u"AIM Setup"); },
      [] {
        EXPECT_EQ(CString(u"aim_demo"), ImSetup()->GetUserText());
        EXPECT_EQ(0, GetMainDlg()->Session().ImAccounts().accounts[ImAccountBlock::AIM].enabled)
            << "nothing stored in the block";
        Press(VK_TSOFT1);  // Back (Save is focused: Back, Continue)
      }));
  steps.push_back(Expect("the contact list", [] { return accounts_test::ContactListShown(); }));
  Run({CLoginDialog::ITEM_AIM}, std::move(steps));
  EXPECT_EQ(CString(u"Username is required."), first);
  EXPECT_EQ(CString(u"Password is required."), second);
  EXPECT_TRUE(Requests(gw, PKT_SET_IM_ACCOUNTS).empty());
}

// ---- Layout, a refused save, and the block kept for the next save --------------------------

int RowHeight(const RECT& r) { return r.bottom - r.top; }

TEST_F(ImSetupTest, RefusedMsnSaveStaysInTheBlockAndGoesAgainWithTheAimSave) {
  ForgetDemoMsnAccount();
  int setCount = 0;
  auto state = demo;
  gw.SetRequestHandler([state, &setCount](const CPacket& request) {
    if (request.GetType() == PKT_SET_IM_ACCOUNTS && ++setCount == 1) {
      return std::vector<gateway::ScriptedReply>{
          {*gateway::BuildPacketFromText("PKT_ERROR 2=\"MSN is not reachable.\""), gateway::ReplyId::kRequest}};
    }
    return state->Handle(request);
  });
  CString errorText;
  std::vector<Step> steps = {
      Expect(
          "the MSN setup shows the example row", [] { return SetupReady(u"MSN Setup"); },
          [] {
            CMSNSetupDlg* setup = ImSetup();
            const RECT label = setup->GetItemRect(CMSNSetupDlg::ITEM_USERNAME_LABEL);
            const RECT hint = setup->GetItemRect(CMSNSetupDlg::ITEM_HINT);
            const RECT user = setup->GetItemRect(CMSNSetupDlg::ITEM_USERNAME);
            EXPECT_EQ(20, label.top);
            EXPECT_EQ(label.bottom + 3, hint.top);
            EXPECT_EQ(17, RowHeight(hint));
            EXPECT_EQ(hint.bottom + 3, user.top);
            EXPECT_TRUE(::IsWindowVisible(setup->GetItemControl(CMSNSetupDlg::ITEM_HINT)->m_hWnd));
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "im_setup_msn.png"));
          }),
  };
  for (auto& s : FillAndSave(u"MSN Setup", u"demo@msn.example", u"msn-pw")) steps.push_back(std::move(s));
  steps.push_back(Expect(
      "the gateway's error", [] { return BoxShown(ErrorTitle()); },
      [&] {
        errorText = TopBox()->GetText();
        EXPECT_EQ(nullptr, SetupProgress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the MSN setup stays, usable", [] { return SetupReady(u"MSN Setup"); },
      [] {
        EXPECT_FALSE(ImSetup()->IsTimerRunning());
        EXPECT_FALSE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN));
        const ImAccount& msn = GetMainDlg()->Session().ImAccounts().accounts[ImAccountBlock::MSN];
        EXPECT_EQ(CString(u"demo@msn.example"), msn.userName);
        EXPECT_EQ(1, msn.enabled);
        Press(VK_TSOFT1);  // Back: MSN is given up for this login
      }));
  steps.push_back(Expect(
      "the AIM setup has no example row", [] { return SetupReady(u"AIM Setup"); },
      [] {
        CMSNSetupDlg* setup = ImSetup();
        const RECT label = setup->GetItemRect(CMSNSetupDlg::ITEM_USERNAME_LABEL);
        EXPECT_EQ(0, RowHeight(setup->GetItemRect(CMSNSetupDlg::ITEM_HINT)));
        EXPECT_EQ(label.bottom + 3, setup->GetItemRect(CMSNSetupDlg::ITEM_USERNAME).top);
        EXPECT_FALSE(::IsWindowVisible(setup->GetItemControl(CMSNSetupDlg::ITEM_HINT)->m_hWnd));
        EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "im_setup_aim.png"));
      }));
  for (auto& s : FillAndSave(u"AIM Setup", u"aim_demo", u"aim-pw")) steps.push_back(std::move(s));
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); },
      [] {
        EXPECT_TRUE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::AIM));
        EXPECT_FALSE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN));
      }));
  Run({CLoginDialog::ITEM_MSN, CLoginDialog::ITEM_AIM}, std::move(steps));

  EXPECT_EQ(CString(u"MSN is not reachable."), errorText);
  const auto sets = Requests(gw, PKT_SET_IM_ACCOUNTS);
  ASSERT_EQ(2u, sets.size());
  EXPECT_EQ((std::set<short>{6, 12, 15, 16, 17}), FieldNumbers(sets[0]));
  // The refused MSN account is still enabled and goes with the AIM save.
  EXPECT_EQ((std::set<short>{6, 12, 15, 16, 17, 21, 22, 23}), FieldNumbers(sets[1]));
  EXPECT_EQ(CString(u"demo@msn.example"), sets[1].GetField(15).GetString());
  EXPECT_EQ(CString(u"msn-pw"), sets[1].GetField(16).GetString());
  EXPECT_EQ(CString(u"aim_demo"), sets[1].GetField(21).GetString());
  EXPECT_EQ(CString(u"aim-pw"), sets[1].GetField(22).GetString());
  // The user gave MSN up; AIM stays on.
  EXPECT_EQ(0, ReadMsnSetting());
  EXPECT_EQ(1, ReadAimSetting());
  for (const std::string& line : gw.LogLines()) {
    EXPECT_EQ(std::string::npos, line.find("msn-pw")) << line;
    EXPECT_EQ(std::string::npos, line.find("aim-pw")) << line;
  }
}

// ---- A silent gateway, a lost session ---------------------------------------------------

// After 40 s without an answer only the progress window goes: no message,
// and the form is usable again.
TEST_F(ImSetupTest, SilentGatewayClosesOnlyTheProgressAfterFortySeconds) {
  gw.Script(PKT_SET_IM_ACCOUNTS, {});
  auto steps = FillAndSave(u"AIM Setup", u"aim_demo", u"aim-pw");
  steps.push_back(Expect(
      "waiting with the 40-s timer", [] { return SetupProgress() != nullptr && ImSetup()->IsTimerRunning(); },
      [this] {
        clock->Advance(CMSNSetupDlg::kReplyTimeoutMs - 1);
        EXPECT_TRUE(ImSetup()->IsBusy());
        clock->Advance(1);
      }));
  steps.push_back(Expect(
      "the setup is usable again", [] { return SetupReady(u"AIM Setup"); },
      [] {
        EXPECT_EQ(nullptr, SetupProgress());
        EXPECT_EQ(nullptr, TopBox()) << "no message";
        EXPECT_FALSE(ImSetup()->IsTimerRunning());
        EXPECT_EQ(CString(u"aim_demo"), ImSetup()->GetUserText());
        EXPECT_TRUE(GetMainDlg()->Session().Transport().IsLoggedIn());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the contact list", [] { return accounts_test::ContactListShown(); }));
  Run({CLoginDialog::ITEM_AIM}, std::move(steps));
  EXPECT_EQ(1u, Requests(gw, PKT_SET_IM_ACCOUNTS).size());
  EXPECT_EQ(0, ReadAimSetting()) << "Back gave AIM up";
}

// The session lost while the save is out: the setup closes with the session
// and the login ends there. The closing is not the user's Back: no setting
// changes and no contact list opens.
TEST_F(ImSetupTest, SessionLostWhileSavingEndsTheLoginWithoutSwitchingTheGatewayOff) {
  gw.Script(PKT_SET_IM_ACCOUNTS, {});
  bool contactsOpened = false;
  auto steps = FillAndSave(u"AIM Setup", u"aim_demo", u"aim-pw");
  steps.push_back(Expect(
      "waiting for the answer", [] { return SetupProgress() != nullptr; }, [this] { gw.CloseConnection(); }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [] {
        EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), TopBox()->GetText());
        EXPECT_EQ(nullptr, ImSetup());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("back on the login screen", [&] {
    contactsOpened = contactsOpened || accounts_test::ContactListShown();
    return LoginIdle();
  }));
  Run({CLoginDialog::ITEM_AIM, CLoginDialog::ITEM_MSN}, std::move(steps));
  EXPECT_FALSE(contactsOpened);
  EXPECT_EQ(1, ReadAimSetting());
  EXPECT_EQ(1, ReadMsnSetting());
  EXPECT_TRUE(Requests(gw, PKT_IM_SIGN_IN).size() <= 1u) << "no sign-in after the loss";
}

}  // namespace

namespace {

// After a rotation the edits and the visible labels take the new form width
// at the next paint; the button keeps its size and the hidden example row
// stays hidden and takes no room.
TEST_F(ImSetupTest, RotationGivesEditsAndLabelsTheNewWidth) {
  auto width = [](int item) {
    RECT r{};
    ::GetWindowRect(ImSetup()->GetItemControl(item)->m_hWnd, &r);
    return r.right - r.left;
  };
  std::vector<Step> steps = {
      Expect(
          "portrait widths", [] { return SetupReady(u"AIM Setup"); },
          [&] {
            EXPECT_EQ(240 * 9 / 10 - 4, width(CMSNSetupDlg::ITEM_USERNAME));
            EXPECT_EQ(240 * 9 / 10 - 5, width(CMSNSetupDlg::ITEM_PASSWORD_LABEL));
            core::RotateScreen();
          }),
      Expect(
          "landscape widths", [&] { return width(CMSNSetupDlg::ITEM_USERNAME) == 320 * 9 / 10 - 4; },
          [&] {
            EXPECT_EQ(320 * 9 / 10 - 4, width(CMSNSetupDlg::ITEM_PASSWORD));
            EXPECT_EQ(320 * 9 / 10 - 5, width(CMSNSetupDlg::ITEM_USERNAME_LABEL));
            EXPECT_GE(width(CMSNSetupDlg::ITEM_SAVE), 43 - 4) << "the button keeps its size";
            // wider only as far as its caption needs in our font
            EXPECT_LT(width(CMSNSetupDlg::ITEM_SAVE), 43 - 4 + 40);
            EXPECT_FALSE(::IsWindowVisible(ImSetup()->GetItemControl(CMSNSetupDlg::ITEM_HINT)->m_hWnd));
            EXPECT_EQ(0, RowHeight(ImSetup()->GetItemRect(CMSNSetupDlg::ITEM_HINT)));
            core::RotateScreen();
          }),
      Expect(
          "portrait again", [&] { return width(CMSNSetupDlg::ITEM_USERNAME) == 240 * 9 / 10 - 4; },
          [] { Press(VK_TSOFT1); }),
      Expect("the contact list", [] { return accounts_test::ContactListShown(); }),
  };
  Run({CLoginDialog::ITEM_AIM}, std::move(steps));
}

}  // namespace

namespace {

// Editing a stored account: the user name fetched from the gateway is shown,
// the password (never sent by the gateway) starts empty and is required;
// the stored account ends the screen with IDOK and marks the gateway
// configured.
TEST_F(ImSetupTest, EditingAStoredAccountShowsItsUserNameAndEndsWithOk) {
  std::unique_ptr<OpenerWindow> opener;
  INT_PTR result = -1;
  CString errorText;
  std::vector<Step> steps = {
      Expect(
          "the contact list", [] { return accounts_test::ContactListShown(); },
          [&] {
            CMainDlg* main = GetMainDlg();
            // As a PKT_IM_ACCOUNTS reply leaves the block.
            main->Session().ImAccounts().accounts[ImAccountBlock::YAHOO].userName = u"demo_yahoo";
            main->Session().SetImConfigured(ImAccountBlock::YAHOO, false);
            // Opened as the gateway action popup's Add/Edit IM opens it:
            // from a message handler, modally, over the running session.
            opener = std::make_unique<OpenerWindow>();
            opener->Post([&] {
              CMSNSetupDlg setup(GetMainDlg());
              setup.SetIm(IDS_GATEWAY_YAHOO);
              result = setup.DoModal();
            });
          }),
      Expect(
          "the Yahoo! setup", [] { return SetupReady(u"Yahoo! Setup"); },
          [] {
            EXPECT_EQ(CString(u"demo_yahoo"), ImSetup()->GetUserText());
            EXPECT_EQ(CString(), ImSetup()->GetPasswordText());
          }),
  };
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_SAVE)) steps.push_back(std::move(s));
  steps.push_back({"save without a password", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Expect(
      "no password", [] { return BoxShown(ErrorTitle()); },
      [&] {
        errorText = TopBox()->GetText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the setup again", [] { return SetupReady(u"Yahoo! Setup"); }));
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_PASSWORD)) steps.push_back(std::move(s));
  steps.push_back({"type the password", nullptr, [] { Type(u"y-pass"); }});
  for (auto& s : SetupFocus(CMSNSetupDlg::ITEM_SAVE)) steps.push_back(std::move(s));
  steps.push_back({"Continue on Save", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "the setup ended with IDOK", [&] { return result != -1; },
      [&] {
        EXPECT_EQ(IDOK, result);
        EXPECT_TRUE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::YAHOO));
        EXPECT_EQ(nullptr, ImSetup());
        EXPECT_TRUE(accounts_test::ContactListShown()) << "back to the screen underneath";
      }));
  Run({}, std::move(steps));
  opener.reset();
  EXPECT_EQ(CString(u"Password is required."), errorText);
  const auto sets = Requests(gw, PKT_SET_IM_ACCOUNTS);
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ((std::set<short>{6, 12, 18, 19, 20}), FieldNumbers(sets.front()));
  EXPECT_EQ(CString(u"demo_yahoo"), sets.front().GetField(18).GetString());
  EXPECT_EQ(CString(u"y-pass"), sets.front().GetField(19).GetString());
}

}  // namespace
