#pragma once

// The whole application, headless, against the test gateway's demo mode
// over loopback TCP, with time standing still until a step moves it: the
// fixture for every screen that needs a running session. A run starts at the
// splash and goes on through the script's steps; a logged-in session is the
// demo account signed in by keys up to the contact list.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "demo_data.h"
#include "support/script_driver.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"

namespace test_support {

class SessionFixture : public dialog_test::DialogFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The splash is up; time moves past it.
  Step Splash();
  // From the idle login screen, keys only: the user name, the password,
  // each of `toggles` (login check boxes, in this order) flipped with
  // Enter, then Login's soft key.
  static std::vector<Step> SignIn(const char16_t* user, const char16_t* password, std::vector<int> toggles = {});
  // Up or Down presses from the login screen's focused row to `item`, then
  // a wait until it has the focus.
  static std::vector<Step> MoveLoginFocusTo(int item);
  // The splash, then demo/demo signed in, ending on the contact list
  // list (the last step's action is `then`).
  std::vector<Step> LoggedInSession(std::function<void()> then = nullptr);

  std::optional<core::ScopedVirtualClock> clock;
  gateway::TcpGateway gw;
  std::shared_ptr<gateway::demo::DemoState> demo;
};

}  // namespace test_support
