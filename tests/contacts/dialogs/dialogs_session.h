#pragma once

// What the contact dialog tests share: the demo session signed in up to the
// contact list, a screen opened over it from a message handler (as the
// contact menus open them), and answers to the requests the gateway holds.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/opener_window.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"

namespace dialogs_test {

class DialogSessionTest : public test_support::SessionFixture {
 protected:
  // The splash, demo/demo signed in by keys, the contact list, then `open`
  // run modally from a message handler; its end code lands in `result`.
  void Run(std::function<INT_PTR()> open, std::vector<test_support::Step> steps);
  // Answers the last request of this type with a packet written as text.
  void Answer(short type, const std::string& replyText);
  // Answers the last request of this type as the demo gateway would.
  void AnswerAsDemo(short type);
  // The n-th request of this type reached the gateway.
  bool Asked(short type, std::size_t n = 1) const;
  // A step that waits for the opened screen's end.
  test_support::Step Ended(std::function<void()> then = nullptr);

  std::unique_ptr<test_support::OpenerWindow> opener;
  INT_PTR result = -1;
};

}  // namespace dialogs_test
