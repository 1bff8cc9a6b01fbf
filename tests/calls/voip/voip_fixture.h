#pragma once

// The session the VoIP screen tests start from: signed in with one SIP
// server and Wi-Fi present, the engine over a scripted RTC client, the
// gateway answering the VoIP requests, the ring on SDL's silent driver.

#include <cstdlib>
#include <memory>

#include "app/dispatcher/dispatcher_fixture.h"
#include "core/message.h"
#include "fake_rtc_client.h"
#include "net/transport_messages.h"
#include "voip/voip_client_factory.h"

namespace voip_test {

class VoipSessionTest : public dispatch_test::DispatcherTest {
 protected:
  explicit VoipSessionTest(const char16_t* user) : m_user(user) {}

  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SetRtcClientFactory([this] { return std::make_unique<FakeRtcClient>(rtc); });
    DispatcherTest::SetUp();
    gw.Script(PKT_VOIP_READY, {});
    gw.Script(PKT_VOIP_CALL, {});
    LoginReply reply;
    reply.sipServerList = u"1:10.0.0.5;";
    main->Session().SignIn(m_user, u"pw", reply);
    main->Session().SetWifiPresent(true);
  }
  void TearDown() override {
    DispatcherTest::TearDown();
    SetRtcClientFactory(nullptr);
  }

  // Waits until the main window has been told of the packet with reply id
  // `id` (WM_PACKET_ARRIVED, left in its queue). The network thread queues
  // a packet before it posts the message, so a step that must run inside
  // what the reply opens waits for this, not for the request.
  bool WaitForPacketArrived(short id) {
    return PollUntil([&] {
      MSG m;
      return PeekMessage(&m, Main(), WM_PACKET_ARRIVED, WM_PACKET_ARRIVED, PM_NOREMOVE) &&
             static_cast<WORD>(m.lParam) == static_cast<WORD>(id);
    });
  }

  std::shared_ptr<FakeRtcState> rtc = std::make_shared<FakeRtcState>();

 private:
  const char16_t* m_user;
};

}  // namespace voip_test
