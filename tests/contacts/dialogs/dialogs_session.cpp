/*
 * Plays a contact screen on top of a scripted login and answers the requests it sends. Run joins
 * the login, the opening and the caller's steps into one script, and stores the screen's end code
 * in result, which Ended watches. Both answer methods reply to the newest request of a type under
 * that request's id, so it must have arrived first.
 */
#include "dialogs_session.h"

#include <gtest/gtest.h>

#include "catalogue.h"
#include "net/packet.h"

namespace dialogs_test {

using namespace test_support;

void DialogSessionTest::Run(std::function<INT_PTR()> open, std::vector<Step> steps) {
  // Ended takes -1 to mean still open, so a screen returning -1 would never count as ended.
  result = -1;
  std::vector<Step> all = LoggedInSession([this, open] {
    opener = std::make_unique<OpenerWindow>();
    opener->Post([this, open] { result = open(); });
  });
  Append(all, std::move(steps));
  RunApplication(std::move(all));
  opener.reset();
}

void DialogSessionTest::Answer(short type, const std::string& replyText) {
  const auto requests = Requests(gw, type);
  ASSERT_FALSE(requests.empty());
  std::string error;
  auto reply = gateway::BuildPacketFromText(replyText, requests.back().GetId(), &error);
  ASSERT_TRUE(reply) << error;
  EXPECT_TRUE(gw.SendUnsolicited(*reply));
}

void DialogSessionTest::AnswerAsDemo(short type) {
  const auto requests = Requests(gw, type);
  ASSERT_FALSE(requests.empty());
  for (auto& reply : demo->Handle(requests.back())) {
    reply.packet.SetId(requests.back().GetId());
    EXPECT_TRUE(gw.SendUnsolicited(reply.packet));
  }
}

bool DialogSessionTest::Asked(short type, std::size_t n) const { return Requests(gw, type).size() >= n; }

Step DialogSessionTest::Ended(std::function<void()> then) {
  return Expect(
      "the screen ended", [this] { return result != -1; }, std::move(then));
}

}  // namespace dialogs_test
