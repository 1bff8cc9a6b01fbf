// The login screen and the login sequence, headless, with keys only, against
// the test gateway's demo mode over real loopback TCP. The whole application
// runs: splash, login screen, login, contact list download, activation,
// announcement, the IM gateway chain and the contact list.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "accounts/authen_acc_dlg.h"
#include "accounts/login_dialog.h"
#include "accounts/msn_setup_dlg.h"
#include "app/main_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "inet/net_resolver.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/contact_list_probe.h"
#include "support/file_text.h"
#include "support/one_shot.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using namespace test_support;

// The IM gateway account setup in front, for the gateway with this title.
bool ImSetupShown(const CString& title) {
  auto* setup = Top<CMSNSetupDlg>();
  return setup && setup->GetTitle() == title;
}

// The activation screen in front, ready for keys.
bool ActivationShown() {
  auto* screen = dynamic_cast<CAuthenAccDlg*>(TopOfStack());
  return screen && screen->m_hWnd && ::GetActiveWindow() == screen->m_hWnd;
}

CProgressDlg* LoginProgress() {
  CLoginDialog* login = Login();
  return test_support::ShownProgress(login ? login->GetProgress() : nullptr);
}

class LoginTest : public SessionFixture {
 protected:
  // Runs the application until the steps are done (then it quits).
  void Run(std::vector<Step> steps) {
    std::vector<Step> all = {Splash(), {"the login screen", [] { return LoginIdle(); }, nullptr}};
    Append(all, std::move(steps));
    RunApplication(std::move(all), idleHook);
  }

  // The device on the gateway's HTTP front ("gw.test" on port 80). The idle
  // hook lets short waits pass, and nothing longer (no polls, no time-outs).
  bool UseHttpGateway() {
    if (!StartHttpFront(gw)) return false;
    WriteServerAndPort(u"gw.test", u"80");
    WriteConnectType(TRANSPORT_HTTP);
    idleHook = PassShortWaits(**clock);
    return true;
  }

  // Keys only: user name, password, then each of `toggles` (check boxes)
  // flipped with Enter, then Login and its Continue soft key.
  std::vector<Step> SignIn(const char16_t* user, const char16_t* password, std::vector<int> toggles = {}) {
    std::vector<Step> steps = SessionFixture::SignIn(user, password, std::move(toggles));
    steps.front().ready = nullptr;  // Run waited for the login screen
    steps.back().act = [] {
      EXPECT_FALSE(Login()->IsExitOnlyBar());
      Press(VK_TSOFT2);
    };
    return steps;
  }

  static std::vector<Step> MoveTo(int item) { return MoveLoginFocusTo(item); }

  void SignInToAMalformedReply(bool http);

  std::function<void()> idleHook;
};

int CountContacts(bool headers) {
  int n = 0;
  CContact c;
  for (int i = 0; GetMainDlg()->Session().Contacts().GetAt(i, &c); ++i) n += c.IsGroupHeader() == headers ? 1 : 0;
  return n;
}

TEST_F(LoginTest, KeysOnlyFromEmptyFormToTheContactList) {
  const auto& account = *gateway::demo::FindAccount("demo");
  bool sawProgress = false;
  int contacts = -1, groups = -1;
  // The gateway holds the contact list back until the progress window has
  // been seen, so a fast loopback cannot finish the login before the driver
  // looks (capped, so a broken login still ends the test).
  test_support::OneShot progressSeen;
  gw.SetRequestHandler([this, &progressSeen](const CPacket& request) {
    if (request.GetType() == PKT_GET_CONTACT_LIST) progressSeen.Await(std::chrono::seconds(60));
    return demo->Handle(request);
  });
  auto steps = std::vector<Step>{
      Expect(
          "a fresh form: user name focused, Exit alone",
          [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_USERNAME; },
          [] {
            EXPECT_TRUE(Login()->IsExitOnlyBar());
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "login_screen.png"));
          }),
  };
  for (auto& s : SignIn(u"demo", u"demo")) steps.push_back(std::move(s));
  steps.push_back(Expect(
      "the progress window", [] { return LoginProgress() != nullptr; },
      [&] {
        sawProgress = true;
        progressSeen.Raise();
        EXPECT_EQ(res::LoadStringResource(IDS_LOGIN), LoginProgress()->GetTitle());
        EXPECT_TRUE(Login()->IsBusy());
      }));
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); },
      [&] {
        contacts = CountContacts(false);
        groups = CountContacts(true);
        EXPECT_EQ(CString(u"demo"), GetMainDlg()->Session().UserName());
        EXPECT_TRUE(GetMainDlg()->Session().Account().accountActivated);
        EXPECT_TRUE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN));
        EXPECT_FALSE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::AIM));
        EXPECT_EQ(2, GetMainDlg()->Session().Account().newMailCount);
        EXPECT_TRUE(GetMainDlg()->Session().Transport().IsLoggedIn());
        EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "login_contact_list.png"));
      }));
  Run(std::move(steps));
  EXPECT_TRUE(sawProgress);
  EXPECT_EQ(static_cast<int>(account.contacts.size()), contacts);
  EXPECT_EQ(static_cast<int>(account.groups.size()), groups);
  // The form was saved before the reply; the password only with Save Password.
  EXPECT_EQ(CString(u"demo"), ReadUsername());
  EXPECT_EQ(CString(), ReadPassword());
  EXPECT_EQ(1, ReadLoginSuccessRecord());
  // No gateway selected: no sign-in was asked for.
  for (short t : gw.ReceivedTypes()) EXPECT_NE(PKT_IM_SIGN_IN, t);
}

TEST_F(LoginTest, WrongPasswordShowsTheGatewaysTextUnderError) {
  CString text;
  auto steps = SignIn(u"demo", u"nope");
  steps.push_back(Expect(
      "the error box", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
      [&] {
        text = TopBox()->GetText();
        Press(VK_TSOFT1);  // Back
      }));
  steps.push_back(Expect(
      "the login screen again", [] { return LoginIdle(); },
      [] { EXPECT_TRUE(GetMainDlg()->Session().Transport().IsClosed()); }));
  Run(std::move(steps));
  EXPECT_EQ(CString(u"Wrong user name or password."), text);
  EXPECT_EQ(1, ReadLoginSuccessRecord()) << "written before any reply";
}

TEST_F(LoginTest, GatewayGoneShowsTheConnectionError) {
  gw.Stop();
  CString text;
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "the error box", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
      [&] {
        text = TopBox()->GetText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the login screen again", [] { return LoginIdle(); }));
  Run(std::move(steps));
  EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), text);
}

// A login reply whose unread-mail count is cut to two bytes is no login:
// the connection error at once, nothing of it in the session, no contact
// list asked for, and the gateway session ended (closed over TCP, logged
// out over HTTP).
void LoginTest::SignInToAMalformedReply(bool http) {
  if (http) {
    ASSERT_TRUE(UseHttpGateway());
  }
  gw.SetAccountLookup([this](const std::string& user) {
    std::optional<gateway::LoginAccount> account = demo->Lookup(user);
    if (!account) return account;
    CPacket cut(PKT_LOGIN_OK, nullptr);
    for (const auto& [number, field] : account->loginOk.GetFields()) {
      if (number != 14) cut.AddField(field);
    }
    CPacketField mail;
    const BYTE twoBytes[] = {0, 2};
    mail.InitBytes(14, twoBytes, 2);
    cut.AddField(mail);
    account->loginOk = cut;
    return account;
  });
  CString text;
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "the error box", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
      [&] {
        text = TopBox()->GetText();
        EXPECT_TRUE(GetMainDlg()->Session().Account().mobileNumber.IsEmpty());
        EXPECT_FALSE(GetMainDlg()->Session().Transport().IsLoggedIn());
        Press(VK_TSOFT1);
      }));
  // Over HTTP the logout goes out on the send thread: the script waits for
  // the gateway to have read it while the application still runs, since
  // ending the application drops what is still queued.
  steps.push_back(Expect(
      http ? "the login screen again, the gateway session logged out" : "the login screen again",
      [this, http] { return LoginIdle() && (!http || gw.WaitForRequest(PKT_LOGOUT, 0)); },
      [http] {
        EXPECT_EQ(CLoginDialog::LoginState::kIdle, Login()->GetLoginState());
        if (!http) {
          EXPECT_TRUE(GetMainDlg()->Session().Transport().IsClosed());
        }
      }));
  Run(std::move(steps));
  EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), text);
  for (short t : gw.ReceivedTypes()) EXPECT_NE(PKT_GET_CONTACT_LIST, t);
  if (http) NetResolverReset();
}

TEST_F(LoginTest, AMalformedLoginReplyOverTcpEndsInTheConnectionError) { SignInToAMalformedReply(false); }
TEST_F(LoginTest, AMalformedLoginReplyOverHttpEndsInTheConnectionError) { SignInToAMalformedReply(true); }

TEST_F(LoginTest, EmptyFieldsAreRefusedBeforeAnythingIsSent) {
  CString first, second;
  std::vector<Step> steps = {
      {"down to Login", nullptr,
       [] {
         for (int i = 0; i < 4; ++i) Press(VK_DOWN);
       }},
      Expect(
          "Login focused", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
          [] { Press(VK_RETURN); }),
      Expect(
          "no user name", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
          [&] {
            first = TopBox()->GetText();
            Press(VK_TSOFT1);
          }),
      Expect(
          "back, then up to the user name", [] { return LoginIdle(); },
          [] {
            for (int i = 0; i < 5; ++i) Press(VK_UP);
          }),
      Expect(
          "user name focused", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_USERNAME; },
          [] {
            Type(u"demo");
            for (int i = 0; i < 4; ++i) Press(VK_DOWN);
          }),
      Expect(
          "Login focused again", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
          [] { Press(VK_RETURN); }),
      Expect(
          "no password", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
          [&] {
            second = TopBox()->GetText();
            Press(VK_TSOFT1);
          }),
      Expect("idle", [] { return LoginIdle(); }),
  };
  Run(std::move(steps));
  EXPECT_EQ(CString(u"Username is required "), first);
  EXPECT_EQ(CString(u"Password is required "), second);
  EXPECT_EQ(0, gw.Connections());
  EXPECT_EQ(CString(), ReadUsername()) << "nothing saved";
}

// The sign-in chain goes through the selected gateways one after another;
// an error from one is shown and the next one follows on the same
// connection.
TEST_F(LoginTest, ChainSignsInEachSelectedGatewayAndGoesOnAfterAnError) {
  // Yahoo! refuses; MSN and Google Talk answer as the demo account says.
  gateway::ScriptedReply refusal{*gateway::BuildPacketFromText("PKT_ERROR 2=\"Yahoo! is down.\""),
                                 gateway::ReplyId::kRequest};
  auto demoHandler = [this](const CPacket& request) {
    return request.GetType() == PKT_IM_SIGN_IN && request.GetField(1).GetByte() == NET_YAHOO
               ? std::vector<gateway::ScriptedReply>{}
               : demo->Handle(request);
  };
  gw.SetRequestHandler([=](const CPacket& request) {
    if (request.GetType() == PKT_IM_SIGN_IN && request.GetField(1).GetByte() == NET_YAHOO)
      return std::vector<gateway::ScriptedReply>{refusal};
    return demoHandler(request);
  });
  CString errorText;
  auto steps = SignIn(u"demo", u"demo", {CLoginDialog::ITEM_MSN, CLoginDialog::ITEM_YAHOO, CLoginDialog::ITEM_GTALK});
  steps.push_back(Expect(
      "Yahoo!'s error", [] { return BoxShown(ErrorTitle()); },
      [&] {
        errorText = TopBox()->GetText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); },
      [] { EXPECT_EQ(7, Login()->GetImDone()); }));
  Run(std::move(steps));
  EXPECT_EQ(CString(u"Yahoo! is down."), errorText);
  std::vector<int> networks;
  for (const CPacket& p : gw.Received()) {
    if (p.GetType() == PKT_IM_SIGN_IN) networks.push_back(p.GetField(1).GetByte());
  }
  EXPECT_EQ((std::vector<int>{NET_MSN, NET_YAHOO, NET_GTALK}), networks);
  EXPECT_EQ(1, gw.Connections()) << "the connection stays";
  EXPECT_EQ(1, ReadMsnSetting());
  EXPECT_EQ(1, ReadYahooSetting());
  EXPECT_EQ(1, ReadGoogleTalkSetting());
}

// A gateway whose account is not stored opens its setup; Back there gives
// that gateway up for this login and switches its setting off.
TEST_F(LoginTest, CancelledGatewaySetupSwitchesThatGatewayOff) {
  auto steps = SignIn(u"demo", u"demo", {CLoginDialog::ITEM_AIM, CLoginDialog::ITEM_MSN});
  steps.push_back(Expect(
      "the AIM setup", [] { return ImSetupShown(u"AIM Setup"); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); },
      [] {
        EXPECT_EQ(0, ReadAimSetting()) << "switched off before the list opens";
        // The login screen under the list shows it off, so logging in
        // again from there does not switch it back on.
        EXPECT_FALSE(Login()->IsItemChecked(CLoginDialog::ITEM_AIM));
        EXPECT_TRUE(Login()->IsItemChecked(CLoginDialog::ITEM_MSN));
      }));
  Run(std::move(steps));
  EXPECT_EQ(1, ReadMsnSetting());
  EXPECT_EQ(0, ReadAimSetting());
}

// The session lost while the setup screen is open: its closing is not the
// user's Back. The login ends at the login screen with the connection
// error; no setting changes and no contact list opens on the dead session.
TEST_F(LoginTest, SessionLostDuringGatewaySetupLeavesTheRegistryAlone) {
  bool contactsOpened = false;
  auto steps = SignIn(u"demo", u"demo", {CLoginDialog::ITEM_MSN, CLoginDialog::ITEM_AIM});
  steps.push_back(Expect(
      "the AIM setup", [] { return ImSetupShown(u"AIM Setup"); }, [this] { gw.CloseConnection(); }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [] {
        EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), TopBox()->GetText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "back on the login screen",
      [&] {
        contactsOpened = contactsOpened || accounts_test::ContactListShown();
        return LoginIdle();
      },
      nullptr));
  Run(std::move(steps));
  EXPECT_FALSE(contactsOpened);
  EXPECT_EQ(1, ReadAimSetting());
  EXPECT_EQ(1, ReadMsnSetting());
}

// The session lost while a gateway sign-in is outstanding: back to the
// login screen with the connection error, settings untouched.
TEST_F(LoginTest, SessionLostWhileSigningInToAGateway) {
  gw.Script(PKT_IM_SIGN_IN, {});  // no answer: the progress window stays
  auto steps = SignIn(u"demo", u"demo", {CLoginDialog::ITEM_YAHOO});
  steps.push_back(Expect(
      "Connecting to Yahoo!",
      [] {
        CProgressDlg* p = LoginProgress();
        return p && p->GetText() == CString(u"Connecting to Yahoo!");
      },
      [this] {
        EXPECT_EQ(res::LoadStringResource(IDS_CONNECT), LoginProgress()->GetTitle());
        gw.CloseConnection();
      }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("back on the login screen", [] { return LoginIdle(); }));
  Run(std::move(steps));
  EXPECT_EQ(1, ReadYahooSetting());
}

// The wait for a gateway sign-in given up (its time-out) ends the gateway
// session over HTTP too (over TCP the connection is closed): the session is
// logged out and no longer polled while the login screen sits idle.
TEST_F(LoginTest, AGatewaySignInThatTimesOutOverHttpLogsTheSessionOut) {
  ASSERT_TRUE(UseHttpGateway());
  gw.Script(PKT_IM_SIGN_IN, {});  // no answer
  auto steps = SignIn(u"demo", u"demo", {CLoginDialog::ITEM_YAHOO});
  // Time jumps only once the sign-in's exchange is over: a jump while it is
  // still on its way (a loaded machine) would run out the exchange's own
  // wait too, and the session would be lost rather than logged out.
  steps.push_back(Expect(
      "Connecting to Yahoo!, the sign-in's exchange over",
      [this] {
        CProgressDlg* p = LoginProgress();
        return p && p->GetText() == CString(u"Connecting to Yahoo!") && gw.WaitForRequest(PKT_IM_SIGN_IN, 0) &&
               !GetMainDlg()->Session().Transport().IsSending();
      },
      [this] { clock->Advance(CProgressDlg::TimeoutFor(LoginProgress()->GetRequestType())); }));
  // The sign-in never answered: the login failed, and the user is told.
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [] {
        EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), TopBox()->GetText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the login screen, the session logged out", [this] { return LoginIdle() && gw.WaitForRequest(PKT_LOGOUT, 0); },
      [] { EXPECT_FALSE(GetMainDlg()->Session().Transport().IsLoggedIn()) << "still polled"; }));
  Run(std::move(steps));
  NetResolverReset();
}

// An account that is not activated sees the activation screen, then the
// announcement, then the contact list.
TEST_F(LoginTest, ActivationThenAnnouncementThenTheList) {
  CString announcement;
  auto steps = SignIn(u"anna", u"anna1");
  steps.push_back(Expect("activation", [] { return ActivationShown(); }));
  // "Remind me later" puts activation off and lets the login go on.
  steps.push_back(Expect(
      "Remind me later", [] { return ActivationShown(); },
      [] {
        Press(VK_DOWN);
        Press(VK_DOWN);
      }));
  steps.push_back(Expect(
      "Remind me later focused",
      [] {
        return ActivationShown() &&
               dynamic_cast<CAuthenAccDlg*>(GetMainDlg()->GetDialogStack().Snapshot().back().dialog)->GetFocusIndex() ==
                   CAuthenAccDlg::ITEM_REMIND_LATER;
      },
      [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the announcement", [] { return BoxShown(res::LoadStringResource(IDS_ANNOUNCEMENT)); },
      [&] {
        announcement = TopBox()->GetText();
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the contact list", [] { return accounts_test::ContactListShown(); }));
  Run(std::move(steps));
  EXPECT_EQ(CString::FromUtf8(gateway::demo::FindAccount("anna")->announcement), announcement);
}

TEST_F(LoginTest, SessionLostDuringActivationEndsTheLogin) {
  bool laterScreen = false;
  auto steps = SignIn(u"anna", u"anna1");
  steps.push_back(Expect(
      "activation", [] { return ActivationShown(); }, [this] { gw.CloseConnection(); }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect("back on the login screen", [&] {
    laterScreen =
        laterScreen || accounts_test::ContactListShown() || BoxShown(res::LoadStringResource(IDS_ANNOUNCEMENT));
    return LoginIdle();
  }));
  Run(std::move(steps));
  EXPECT_FALSE(laterScreen);
}

// A long list that waits whole in the transport while the screen is busy
// (the screen takes its rows a few hundred at a time) still arrives whole:
// every contact once, none left behind.
TEST_F(LoginTest, ALongListWaitingForTheScreenArrivesWhole) {
  constexpr int kGenerated = 3000;
  demo->AddGeneratedContacts(kGenerated);
  const int expected = static_cast<int>(gateway::demo::FindAccount("demo")->contacts.size()) + kGenerated;
  // The gateway sends the list only once the UI thread is held below.
  test_support::OneShot held;
  gw.SetRequestHandler([this, &held](const CPacket& request) {
    if (request.GetType() == PKT_GET_CONTACT_LIST) held.Await(std::chrono::seconds(60));
    return demo->Handle(request);
  });
  std::size_t waiting = 0;
  int contacts = -1;
  bool everyId = true;
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "the list requested", [] { return Login()->GetLoginState() == CLoginDialog::LoginState::kDownloading; },
      [&] {
        // The UI thread stays away from its messages until the whole list
        // (its end marks the session logged in) waits in the transport.
        CTransport& transport = GetMainDlg()->Session().Transport();
        held.Raise();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!transport.IsLoggedIn() && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waiting = transport.IncomingCount();
      }));
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); },
      [&] {
        contacts = CountContacts(false);
        CContact c;
        for (int i = 0; i < kGenerated; ++i)
          everyId = everyId && GetMainDlg()->Session().Contacts().FindById(100000 + i, &c);
      }));
  Run(std::move(steps));
  EXPECT_GT(waiting, static_cast<std::size_t>(kGenerated));
  EXPECT_EQ(expected, contacts);
  EXPECT_TRUE(everyId);
}

// A login whose list download failed halfway leaves rows behind; the next
// login, as another account, must not show them.
TEST_F(LoginTest, EveryLoginStartsWithAnEmptyContactStore) {
  gw.SetRequestHandler([this](const CPacket& request) {
    auto replies = demo->Handle(request);
    if (request.GetType() == PKT_GET_CONTACT_LIST && demo->CurrentUser() == "demo") {
      // The rows, then an error instead of the end of the list.
      while (!replies.empty() && replies.back().packet.GetType() != PKT_CONTACT) replies.pop_back();
      replies.push_back(
          {*gateway::BuildPacketFromText("PKT_ERROR 2=\"List unavailable.\""), gateway::ReplyId::kRequest});
    }
    return replies;
  });
  int leftBehind = -1, afterSecond = -1;
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "the list fails", [] { return BoxShown(ErrorTitle()); },
      [&] {
        EXPECT_EQ(CString(u"List unavailable."), TopBox()->GetText());
        leftBehind = CountContacts(false);
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "idle again", [] { return LoginIdle(); }, nullptr));
  for (auto& s : MoveTo(CLoginDialog::ITEM_USERNAME)) steps.push_back(std::move(s));
  steps.push_back({"erase the user name", nullptr, [] {
                     for (int i = 0; i < 4; ++i) Press(VK_TBACK);
                     Type(u"bob");
                   }});
  for (auto& s : MoveTo(CLoginDialog::ITEM_PASSWORD)) steps.push_back(std::move(s));
  steps.push_back({"erase the password", nullptr, [] {
                     for (int i = 0; i < 4; ++i) Press(VK_TBACK);
                     Type(u"bob2");
                   }});
  for (auto& s : MoveTo(CLoginDialog::ITEM_LOGIN)) steps.push_back(std::move(s));
  steps.push_back({"log in again", nullptr, [] { Press(VK_TSOFT2); }});
  steps.push_back(Expect(
      "bob's (empty) list", [] { return accounts_test::ContactListShown(); },
      [&] {
        EXPECT_EQ(CString(u"bob"), GetMainDlg()->Session().UserName());
        afterSecond = CountContacts(false) + CountContacts(true);
      }));
  Run(std::move(steps));
  EXPECT_GT(leftBehind, 0) << "the failed download did leave rows";
  EXPECT_EQ(0, afterSecond);
}

// The same login over the HTTP mode of the gateway.
TEST_F(LoginTest, LoginOverHttp) {
  ASSERT_TRUE(UseHttpGateway());
  int contacts = -1;
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); }, [&] { contacts = CountContacts(false); }));
  Run(std::move(steps));
  EXPECT_EQ(static_cast<int>(gateway::demo::FindAccount("demo")->contacts.size()), contacts);
  EXPECT_EQ(0, gw.Connections()) << "no TCP connection";
  NetResolverReset();
}

// ---- The form ------------------------------------------------------------------------

TEST_F(LoginTest, SavedCredentialsStartOnLoginAndTheSavedPasswordIsKept) {
  WriteCredentials(u"demo", u"demo");
  WritePasswordSetting(1);
  auto steps = std::vector<Step>{
      Expect(
          "focus on Login, Exit and Continue", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
          [] {
            EXPECT_FALSE(Login()->IsExitOnlyBar());
            EXPECT_EQ(CString(u"demo"), Login()->GetItemText(CLoginDialog::ITEM_USERNAME));
            EXPECT_EQ(CString(u"demo"), Login()->GetItemText(CLoginDialog::ITEM_PASSWORD));
            EXPECT_TRUE(Login()->IsItemChecked(CLoginDialog::ITEM_SAVE_PASSWORD));
            Press(VK_TSOFT2);
          }),
      Expect("the contact list", [] { return accounts_test::ContactListShown(); }),
  };
  Run(std::move(steps));
  EXPECT_EQ(CString(u"demo"), ReadPassword()) << "Save Password on keeps it";
}

// Save Password switched off in the Settings menu during the session: when
// the session is lost the login screen shows it off, so logging in again
// from there does not store the password once more.
TEST_F(LoginTest, SavePasswordSwitchedOffInTheSessionIsOffOnTheLoginScreenAfterwards) {
  WriteCredentials(u"demo", u"demo");
  WritePasswordSetting(1);
  auto steps = std::vector<Step>{
      Expect(
          "Save Password ticked", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
          [] {
            EXPECT_TRUE(Login()->IsItemChecked(CLoginDialog::ITEM_SAVE_PASSWORD));
            Press(VK_TSOFT2);
          }),
      Expect(
          "the contact list", [] { return accounts_test::ContactListShown(); },
          [this] {
            // What the Settings menu's Save Password does.
            WritePasswordSetting(0);
            WritePassword(u"");
            gw.CloseConnection();
          }),
      Expect(
          "the connection error", [] { return BoxShown(ErrorTitle()); }, [] { Press(VK_TSOFT1); }),
      Expect(
          "back on the login screen", [] { return LoginIdle(); },
          [] {
            EXPECT_FALSE(Login()->IsItemChecked(CLoginDialog::ITEM_SAVE_PASSWORD));
            EXPECT_EQ(CString(u"demo"), Login()->GetItemText(CLoginDialog::ITEM_PASSWORD)) << "typed, kept to log in";
          }),
  };
  Run(std::move(steps));
  EXPECT_EQ(0, ReadPasswordSetting());
  EXPECT_EQ(CString(), ReadPassword());
}

// With Save Password on the focus starts on the Login button, so the form
// itself has the keyboard focus: Back has nothing to erase and does
// nothing, and the keys go on working.
TEST_F(LoginTest, BackWithTheLoginButtonFocusedDoesNothing) {
  WriteCredentials(u"demo", u"demo");
  WritePasswordSetting(1);
  std::vector<Step> steps = {
      Expect(
          "focus on Login", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
          [] {
            Press(VK_TBACK);
            Press(VK_UP);
          }),
      Expect(
          "the form still takes keys",
          [] { return LoginIdle() && Login()->GetFocusIndex() == CLoginDialog::ITEM_INVISIBLE; },
          [] {
            EXPECT_EQ(CString(u"demo"), Login()->GetItemText(CLoginDialog::ITEM_USERNAME));
            EXPECT_EQ(CString(u"demo"), Login()->GetItemText(CLoginDialog::ITEM_PASSWORD));
          }),
  };
  Run(std::move(steps));
  EXPECT_EQ(0, gw.Connections());
}

TEST_F(LoginTest, FocusMovesWithoutWrapAndEnterFlipsOnlyCheckBoxes) {
  WritePasswordSetting(1);  // Save Password on, nothing stored
  std::vector<Step> steps = {
      Expect(
          "user name focused, yet Exit and Continue",
          [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_USERNAME; },
          [] {
            EXPECT_FALSE(Login()->IsExitOnlyBar());
            Press(VK_TSOFT2);  // Continue: nothing while the user name is focused
            Press(VK_RETURN);  // Enter on an edit: nothing either
            Press(VK_UP);      // no wrap-around
          }),
      Expect(
          "nothing happened", [] { return LoginIdle(); },
          [] {
            EXPECT_EQ(CLoginDialog::ITEM_USERNAME, Login()->GetFocusIndex());
            EXPECT_TRUE(Login()->IsItemChecked(CLoginDialog::ITEM_SAVE_PASSWORD));
            EXPECT_FALSE(Login()->IsItemChecked(CLoginDialog::ITEM_INVISIBLE));
            for (int i = 0; i < 15; ++i) Press(VK_DOWN);
          }),
      Expect(
          "at the last row", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_SHOW_OFFLINE; },
          [] {
            EXPECT_TRUE(Login()->IsExitOnlyBar());
            Press(VK_RETURN);
          }),
      Expect(
          "Show offline contacts flipped", [] { return Login()->IsItemChecked(CLoginDialog::ITEM_SHOW_OFFLINE); },
          [] {
            EXPECT_EQ(CLoginDialog::ITEM_SHOW_OFFLINE, Login()->GetFocusIndex());
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "login_screen_scrolled.png"));
          }),
  };
  Run(std::move(steps));
  EXPECT_EQ(0, gw.Connections());
}

// Over HTTP a gateway that never answers leaves nothing but the progress
// window's time-out: the login has failed, and the user is told so (Back
// alone ends a login without a word).
TEST_F(LoginTest, ALoginWhoseProgressTimesOutOverHttpShowsTheConnectionError) {
  ASSERT_TRUE(UseHttpGateway());
  gw.SetMisbehaviour(gateway::Misbehaviour::kSilent);
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "Connecting..., the login's exchange over",
      [this] {
        return LoginProgress() != nullptr && gw.WaitForRequest(PKT_LOGIN, 0) &&
               !GetMainDlg()->Session().Transport().IsSending();
      },
      [this] { clock->Advance(CProgressDlg::TimeoutFor(LoginProgress()->GetRequestType())); }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [] {
        EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), TopBox()->GetText());
        EXPECT_EQ(nullptr, LoginProgress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("idle", [] { return LoginIdle(); }));
  Run(std::move(steps));
  NetResolverReset();
  const std::string log = test_support::ReadFileText(device_.path() / "bugfile.txt");
  EXPECT_NE(std::string::npos, log.find("Login: no reply from the gateway in time")) << log;
}

// A reply announcing a packet larger than the client takes ends the login
// over HTTP at once, as over TCP: the connection error, no time passing.
TEST_F(LoginTest, AnOversizedHeaderOverHttpEndsTheLoginAtOnce) {
  ASSERT_TRUE(UseHttpGateway());
  // Queued behind the login's reply: the challenge, then this header.
  ASSERT_TRUE(gw.SendRaw(std::string("\x02\x00\xCB\x00\x01\x7F\xFF\xFF\xFF", 9)));
  CString text;
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [&] {
        text = TopBox()->GetText();
        EXPECT_EQ(nullptr, LoginProgress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("idle", [] { return LoginIdle(); }));
  Run(std::move(steps));
  EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), text);
  NetResolverReset();
}

// Back on the progress window gives up the login quietly: the connection
// is closed and the form is usable again. A gateway that stays silent is
// given up by the transport's reply wait (60 s), before the progress
// window's own time-out (90 s): the connection error.
TEST_F(LoginTest, ProgressBackAbandonsTheLoginAndSilenceEndsInTheConnectionError) {
  gw.SetMisbehaviour(gateway::Misbehaviour::kSilent);
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect(
      "the progress window", [] { return LoginProgress() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "idle, no message", [] { return LoginIdle() && !TopBox(); },
      [] {
        EXPECT_TRUE(GetMainDlg()->Session().Transport().IsClosed());
        Press(VK_TSOFT2);  // Login is still focused: try again
      }));
  // Once the new login request is out and the transport's send thread is in
  // its reply wait (the only timed wait then: the receive thread reads), let
  // that wait run out (and not the progress window's longer one). A wait
  // that has not begun yet would start after the jump and never run out.
  // The first attempt's wait had the same deadline (the clock has not
  // moved) and may not have ended yet: only a request sent since Back (the
  // close cleared the pending flag) tells the new wait apart.
  steps.push_back(Expect(
      "the login request waits for its reply",
      [this] {
        return LoginProgress() != nullptr && Login()->GetLoginState() == CLoginDialog::LoginState::kLoggingIn &&
               GetMainDlg()->Session().Transport().IsPending() &&
               (*clock)->NextDeadline() == core::NowMs() + CTransport::kReplyWaitMs;
      },
      [this] { clock->Advance(CTransport::kReplyWaitMs); }));
  steps.push_back(Expect(
      "the connection error", [] { return BoxShown(ErrorTitle()); },
      [] {
        EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), TopBox()->GetText());
        EXPECT_EQ(nullptr, LoginProgress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("idle", [] { return LoginIdle(); }));
  Run(std::move(steps));
}

TEST_F(LoginTest, RotationGivesEditsAndLabelsTheNewWidthAtTheNextPaint) {
  auto width = [](int item) {
    RECT r{};
    ::GetWindowRect(Login()->GetItemControl(item)->m_hWnd, &r);
    return r.right - r.left;
  };
  std::vector<Step> steps = {
      Expect(
          "portrait widths", [] { return LoginIdle(); },
          [&] {
            EXPECT_EQ(240 * 9 / 10 - 4, width(CLoginDialog::ITEM_USERNAME));
            EXPECT_EQ(240 * 9 / 10 - 5, width(CLoginDialog::ITEM_USERNAME_LABEL));
            core::RotateScreen();
          }),
      Expect(
          "landscape widths", [&] { return width(CLoginDialog::ITEM_USERNAME) == 320 * 9 / 10 - 4; },
          [&] {
            EXPECT_EQ(320 * 9 / 10 - 5, width(CLoginDialog::ITEM_PASSWORD_LABEL));
            EXPECT_GE(width(CLoginDialog::ITEM_LOGIN), 50 - 6) << "buttons keep their size";
            // wider only as far as its caption needs in our font
            EXPECT_LT(width(CLoginDialog::ITEM_LOGIN), 50 - 6 + 40);
            core::RotateScreen();
          }),
      Expect("portrait again", [&] { return width(CLoginDialog::ITEM_USERNAME) == 240 * 9 / 10 - 4; }),
  };
  Run(std::move(steps));
}

}  // namespace
