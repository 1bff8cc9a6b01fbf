// The gateway's registrar against a plain SIP user agent on the same stack
// thread: digest credentials are checked against the gateway's accounts,
// and a user registers only their own address.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "demo_data.h"
#include "rtc/re_include.h"
#include "rtc/re_loop.h"
#include "sip_far_end.h"

namespace {

using gateway::SipFarEnd;

// Registers a SIP user agent with a SipFarEnd over loopback UDP and compares the final status the
// agent sees with what the registrar recorded. DemoPassword is the registrar's password lookup and
// answers nullopt for an unknown user. The test thread hands the SIP calls to the shared loop and
// blocks on a future, which the response callback fulfils from the stack's side. An agent has to
// go before its loop does, and each test case gets a registrar of its own so that counters start
// afresh.
std::optional<std::string> DemoPassword(const std::string& user) {
  const gateway::demo::DemoAccount* account = gateway::demo::FindAccount(user);
  return account ? std::optional<std::string>(account->password) : std::nullopt;
}

// One REGISTER of `addressUser`'s address with `authUser`'s credentials;
// the final status code (0: no answer within a few seconds).
class RegisteringAgent {
 public:
  // The address and the credentials are separate, so they can disagree: "anna" with user "demo"
  // gives sip:anna@host signed as demo, the case refused with 403.
  RegisteringAgent(const SipFarEnd& registrar, std::string addressUser, std::string authUser, std::string password)
      : m_loop(rtc::ReLoop::Acquire()),
        m_registrar("sip:" + registrar.Host() + ":" + std::to_string(registrar.Port())),
        m_address("sip:" + addressUser + "@" + registrar.Host()),
        m_user(std::move(authUser)),
        m_password(std::move(password)) {}

  // The registration is released before the stack it runs on. mem_deref accepts null and returns
  // null, so this also works when Register failed halfway.
  ~RegisteringAgent() {
    m_loop->Call([this] {
      m_reg = static_cast<sipreg*>(mem_deref(m_reg));
      if (m_sip) sip_close(m_sip, true);
      m_sip = static_cast<sip*>(mem_deref(m_sip));
    });
  }

  // Good for one use per agent, since a promise gives out its future only once. A setup error
  // comes back as a negative errno, which cannot be mistaken for a SIP status.
  int Register() {
    std::future<int> answer = m_answer.get_future();
    m_loop->Call([this] {
      sa local;
      int err = sip_alloc(&m_sip, nullptr, 32, 32, 32, "registrar-test", nullptr, nullptr);
      // Port 0 lets the system pick a free port, so the agent never competes for the registrar's.
      if (!err) err = sa_set_str(&local, "127.0.0.1", 0);
      if (!err) err = sip_transp_add(m_sip, SIP_TRANSP_UDP, &local);
      if (!err) {
        // The false after `this` tells the stack to hold no reference on the argument, so the
        // agent must outlive m_reg.
        err = sipreg_register(&m_reg, m_sip, m_registrar.c_str(), m_address.c_str(), nullptr, m_address.c_str(), 60,
                              m_user.c_str(), nullptr, 0, 0, &OnAuth, this, false, &OnResponse, this, nullptr, nullptr);
      }
      if (err) Answer(-err);
    });
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return 0;
    return answer.get();
  }

 private:
  void Answer(int code) {
    // The stack may report again, for instance when it refreshes the registration, and a second
    // set_value would throw; the first result counts.
    if (m_answered) return;
    m_answered = true;
    m_answer.set_value(code);
  }
  // The stack takes over both strings and releases them itself, hence the copies.
  static int OnAuth(char** user, char** password, const char*, void* arg) {
    auto* self = static_cast<RegisteringAgent*>(arg);
    int err = str_dup(user, self->m_user.c_str());
    if (!err) err = str_dup(password, self->m_password.c_str());
    return err;
  }
  static void OnResponse(int err, const sip_msg* msg, void* arg) {
    auto* self = static_cast<RegisteringAgent*>(arg);
    self->Answer(err || !msg ? -1 : msg->scode);
  }

  std::shared_ptr<rtc::ReLoop> m_loop;
  std::string m_registrar, m_address, m_user, m_password;
  sip* m_sip = nullptr;
  sipreg* m_reg = nullptr;
  std::promise<int> m_answer;
  bool m_answered = false;
};

TEST(SipRegistrarTest, ChecksDigestCredentialsAndWhoseAddressItIs) {
  struct Case {
    const char* address;
    const char* user;
    const char* password;
    int status;
  };
  const Case cases[] = {
      {"demo", "demo", "demo", 200},  {"DEMO", "demo", "demo", 200},  // user names are compared without case
      {"demo", "demo", "wrong", 403},                                 // wrong password
      {"nobody", "nobody", "x", 403},                                 // unknown user
      {"anna", "demo", "demo", 403},                                  // someone else's address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " as " + c.user + "/" + c.password);
    SipFarEnd registrar(&DemoPassword);
    ASSERT_TRUE(registrar.Start(5099));
    {
      // The inner scope ends the agent while the registrar still runs. Registration is checked
      // inside it, because releasing the agent drops the registration.
      RegisteringAgent agent(registrar, c.address, c.user, c.password);
      EXPECT_EQ(agent.Register(), c.status);
      EXPECT_EQ(registrar.IsRegistered(c.address), c.status == 200);
      EXPECT_EQ(registrar.IsRegistered("anna"), false);
    }
    const SipFarEnd::Stats stats = registrar.GetStats();
    EXPECT_GE(stats.challenges, 1) << "every first REGISTER is challenged";
    EXPECT_EQ(stats.refusals, c.status == 403 ? 1 : 0);
  }
}

TEST(SipRegistrarTest, CallingSomeoneNotRegisteredPlacesNoCall) {
  SipFarEnd farEnd(&DemoPassword);
  ASSERT_TRUE(farEnd.Start(5099));
  EXPECT_FALSE(farEnd.Call("demo", "alice"));
  EXPECT_EQ(farEnd.GetStats().callsPlaced, 0);
}

TEST(SipRegistrarTest, TwoRegistrarsOnTheSamePortRunSideBySide) {
  SipFarEnd first(&DemoPassword);
  SipFarEnd second(&DemoPassword);
  ASSERT_TRUE(first.Start(5099));
  ASSERT_TRUE(second.Start(5099));
  // Both listen on port 5099, so they need different loopback addresses.
  EXPECT_NE(first.Host(), second.Host());
}

}  // namespace
