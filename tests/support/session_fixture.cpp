/*
 * Prepares a demo-mode gateway for a headless run and describes the sign-in as steps to be run
 * later. SetUp starts the gateway before writing the settings, since they carry the port it
 * listens on. SignIn builds on MoveLoginFocusTo, and LoggedInSession puts the splash before SignIn
 * and the contact list after it.
 */
#include "support/session_fixture.h"

#include <cstdlib>

#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "store/settings_store.h"
#include "store/transport_mode.h"
#include "support/contact_list_probe.h"
#include "support/screen_steps.h"

namespace test_support {

void SessionFixture::SetUp() {
  dialog_test::DialogFixture::SetUp();
  clock.emplace();  // after the platform reset, which puts the real clock back
  ASSERT_TRUE(gw.Start());
  demo = gateway::demo::Install(gw);
  // The device is pointed at the test gateway, as `--gateway` does.
  WriteServerAndPort(u"127.0.0.1", CString::FromUtf8(std::to_string(gw.Port())));
  WriteBuiltInServerAndPort(u"127.0.0.1", CString::FromUtf8(std::to_string(gw.Port())));
  WriteConnectType(TRANSPORT_TCP);
  WriteLoginSuccessRecord(1);
}

void SessionFixture::TearDown() {
  // The base fixture is torn down first, so the gateway is still up while that happens.
  dialog_test::DialogFixture::TearDown();
  gw.Stop();
}

Step SessionFixture::Splash() { return test_support::Splash(**clock); }

std::vector<Step> SessionFixture::MoveLoginFocusTo(int item) {
  // Rows 2 and 10 are not in the list, so distance is counted in list positions: from row 3 to row
  // 11 is position 1 to 8, seven presses. An unlisted index counts as position 0, like row 1.
  static const int kFocusable[] = {1, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};
  auto position = [](int index) {
    for (int i = 0; i < 13; ++i) {
      if (kFocusable[i] == index) return i;
    }
    return 0;
  };
  return {
      {"move the login focus", nullptr,
       [=] {
         // Worked out when the step runs, not when the list is built, because earlier steps move
         // the focus.
         const int delta = position(item) - position(Login()->GetFocusIndex());
         for (int i = 0; i < std::abs(delta); ++i) Press(delta > 0 ? VK_DOWN : VK_UP);
       }},
      {"login focus on item " + std::to_string(item), [=] { return Login()->GetFocusIndex() == item; }, nullptr},
  };
}

std::vector<Step> SessionFixture::SignIn(const char16_t* user, const char16_t* password, std::vector<int> toggles) {
  std::vector<Step> steps = {
      {"the login screen", [] { return LoginIdle(); }, [=] { Type(user); }},
      {"down to the password", nullptr, [] { Press(VK_DOWN); }},
      {"type the password", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_PASSWORD; },
       [=] { Type(password); }},
  };
  for (int item : toggles) {
    Append(steps, MoveLoginFocusTo(item));
    steps.push_back({"flip it", nullptr, [] { Press(VK_RETURN); }});
  }
  Append(steps, MoveLoginFocusTo(CLoginDialog::ITEM_LOGIN));
  steps.push_back({"Login", nullptr, [] { Press(VK_TSOFT2); }});
  return steps;
}

std::vector<Step> SessionFixture::LoggedInSession(std::function<void()> then) {
  std::vector<Step> steps = {Splash()};
  Append(steps, SignIn(u"demo", u"demo"));
  steps.push_back(Expect(
      "the contact list", [] { return accounts_test::ContactListShown(); }, std::move(then)));
  return steps;
}

}  // namespace test_support
