// The login screen and the login sequence, headless, with keys only, against
// the test gateway's demo mode over real loopback TCP. The whole application
// runs: splash, login screen, login, contact list download, activation,
// announcement, the IM gateway chain and the contact list placeholder.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "script_driver.h"
#include "store/settings_store.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using login_test::ScriptDriver;
using login_test::Step;

CLoginDialog* Login() {
  CMainDlg* main = GetMainDlg();
  return main ? dynamic_cast<CLoginDialog*>(main->m_pLoginDlg) : nullptr;
}

// The login screen is up, in front, and not waiting for anything.
bool LoginIdle() {
  CLoginDialog* login = Login();
  return login && login->m_hWnd && ::IsWindowVisible(login->m_hWnd) && !login->IsBusy() &&
         GetMainDlg()->GetDialogStack().Empty() &&
         login->GetLoginState() == CLoginDialog::LoginState::kIdle;
}

// The message box in front, if any.
CPopupMsgDlg* TopBox() {
  CMainDlg* main = GetMainDlg();
  if (!main) return nullptr;
  auto entries = main->GetDialogStack().Snapshot();
  if (entries.empty()) return nullptr;
  auto* box = dynamic_cast<CPopupMsgDlg*>(entries.back().dialog);
  return box && box->m_hWnd && ::IsWindowVisible(box->m_hWnd) ? box : nullptr;
}

bool BoxShown(const CString& title) {
  CPopupMsgDlg* box = TopBox();
  return box && box->GetTitle() == title;
}

CProgressDlg* ShownProgress() {
  CLoginDialog* login = Login();
  CProgressDlg* progress = login ? login->GetProgress() : nullptr;
  return progress && progress->m_hWnd && ::IsWindowVisible(progress->m_hWnd) ? progress : nullptr;
}

void Press(UINT vk) { core::InjectKeyPress(vk); }
void Type(const char16_t* text) { core::InjectText(text); }

class LoginTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    dialog_test::DialogFixture::SetUp();
    clock.emplace();  // after the platform reset, which puts the real clock back
    ASSERT_TRUE(gw.Start());
    demo = gateway::demo::Install(gw);
    WriteServerAndPort(u"127.0.0.1", CString::FromUtf8(std::to_string(gw.Port())));
    WriteConnectType(TRANSPORT_TCP);
    WriteLoginSuccessRecord(1);
  }
  void TearDown() override {
    dialog_test::DialogFixture::TearDown();
    gw.Stop();
  }

  // Runs the application until the steps are done (then it quits).
  void Run(std::vector<Step> steps) {
    std::vector<Step> all;
    all.push_back({"the splash", [] { return GetMainDlg() && GetMainDlg()->m_hWnd; },
                   [this] { clock->Advance(CMainDlg::kSplashMs); }});
    all.push_back({"the login screen", [] { return LoginIdle(); }, nullptr});
    for (auto& s : steps) all.push_back(std::move(s));
    ScriptDriver driver(std::move(all));
    {
      CMainDlg main;
      main.DoModal();
    }
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
  }

  // Keys only: user name, password, down to Login, the Continue soft key.
  // `moveDown` extra Down presses select the gateways after Login first and
  // come back up to Login.
  std::vector<Step> SignIn(const char16_t* user, const char16_t* password) {
    return {
        {"type the user name", nullptr, [=] { Type(user); }},
        {"down to the password", nullptr, [] { Press(VK_DOWN); }},
        {"type the password", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_PASSWORD; },
         [=] { Type(password); }},
        {"down to Login", nullptr,
         [] {
           Press(VK_DOWN);
           Press(VK_DOWN);
           Press(VK_DOWN);
         }},
        {"Login focused, Exit and Continue", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
         [] {
           EXPECT_FALSE(Login()->IsExitOnlyBar());
           Press(VK_TSOFT2);
         }},
    };
  }

  static Step Expect(std::string name, std::function<bool()> ready, std::function<void()> act = nullptr) {
    return {std::move(name), std::move(ready), std::move(act)};
  }

  std::optional<core::ScopedVirtualClock> clock;
  gateway::TcpGateway gw;
  std::shared_ptr<gateway::demo::DemoState> demo;
};

int CountContacts(bool headers) {
  int n = 0;
  CContact c;
  for (int i = 0; GetMainDlg()->m_contactStore.GetAt(i, &c); ++i) n += c.IsGroupHeader() == headers ? 1 : 0;
  return n;
}

TEST_F(LoginTest, KeysOnlyFromEmptyFormToTheContactList) {
  const auto& account = *gateway::demo::FindAccount("demo");
  bool sawProgress = false;
  int contacts = -1, groups = -1;
  auto steps = std::vector<Step>{
      Expect("a fresh form: user name focused, Exit alone",
             [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_USERNAME; },
             [] {
               EXPECT_TRUE(Login()->IsExitOnlyBar());
               EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "login_screen.png"));
             }),
  };
  for (auto& s : SignIn(u"demo", u"demo")) steps.push_back(std::move(s));
  steps.push_back(Expect("the progress window", [] { return ShownProgress() != nullptr; },
                         [&] {
                           sawProgress = true;
                           EXPECT_EQ(res::LoadStringResource(IDS_LOGIN), ShownProgress()->GetTitle());
                           EXPECT_TRUE(Login()->IsBusy());
                         }));
  steps.push_back(Expect("the contact list placeholder", [] { return BoxShown(u"Contacts"); },
                         [&] {
                           contacts = CountContacts(false);
                           groups = CountContacts(true);
                           EXPECT_EQ(CString(u"demo"), GetMainDlg()->m_userName);
                           EXPECT_EQ(1, GetMainDlg()->m_accountActivated);
                           EXPECT_EQ(1, GetMainDlg()->m_msnConfigured);
                           EXPECT_EQ(0, GetMainDlg()->m_aimConfigured);
                           EXPECT_EQ(2, GetMainDlg()->m_newMailCount);
                           EXPECT_TRUE(GetMainDlg()->m_transport.IsLoggedIn());
                           EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "login_contacts_placeholder.png"));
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
  steps.push_back(Expect("the error box", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
                         [&] {
                           text = TopBox()->GetText();
                           Press(VK_TSOFT1);  // Back
                         }));
  steps.push_back(Expect("the login screen again", [] { return LoginIdle(); },
                         [] { EXPECT_TRUE(GetMainDlg()->m_transport.IsClosed()); }));
  Run(std::move(steps));
  EXPECT_EQ(CString(u"Wrong user name or password."), text);
  EXPECT_EQ(1, ReadLoginSuccessRecord()) << "written before any reply";
}

TEST_F(LoginTest, GatewayGoneShowsTheConnectionError) {
  gw.Stop();
  CString text;
  auto steps = SignIn(u"demo", u"demo");
  steps.push_back(Expect("the error box", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
                         [&] {
                           text = TopBox()->GetText();
                           Press(VK_TSOFT1);
                         }));
  steps.push_back(Expect("the login screen again", [] { return LoginIdle(); }));
  Run(std::move(steps));
  EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_ERROR), text);
}

TEST_F(LoginTest, EmptyFieldsAreRefusedBeforeAnythingIsSent) {
  CString first, second;
  std::vector<Step> steps = {
      {"down to Login", nullptr,
       [] {
         for (int i = 0; i < 4; ++i) Press(VK_DOWN);
       }},
      Expect("Login focused", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
             [] { Press(VK_RETURN); }),
      Expect("no user name", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
             [&] {
               first = TopBox()->GetText();
               Press(VK_TSOFT1);
             }),
      Expect("back, then up to the user name", [] { return LoginIdle(); },
             [] {
               for (int i = 0; i < 5; ++i) Press(VK_UP);
             }),
      Expect("user name focused", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_USERNAME; },
             [] {
               Type(u"demo");
               for (int i = 0; i < 4; ++i) Press(VK_DOWN);
             }),
      Expect("Login focused again", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
             [] { Press(VK_RETURN); }),
      Expect("no password", [] { return BoxShown(res::LoadStringResource(IDS_ERROR)); },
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

}  // namespace
