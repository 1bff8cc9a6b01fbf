#pragma once

// Calls in the demo gateway: the login reply names the gateway's SIP side
// (SipFarEnd) as the one SIP server, an offered call (PKT_VOIP_INCOMING)
// is placed over SIP once the client says it is ready, and a call the
// client asks for (PKT_VOIP_CALL) is placed to the client, the callee
// playing the caller. Every other request goes on to the demo state.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "demo_data.h"
#include "sip_far_end.h"
#include "tcp_gateway.h"

namespace gateway::demo {

class DemoVoip {
 public:
  // The registrar's port the client's profile names.
  static constexpr std::uint16_t kSipPort = 5099;
  static constexpr int kServerId = 1;
  // Who calls the demo account in `make run`, and when after its login.
  static constexpr const char* kDemoCaller = "alice";
  static constexpr std::chrono::seconds kOfferAfter{8};
  // How long after its answer the gateway places the SIP call.
  static constexpr std::chrono::milliseconds kCallDelay{300};

  // Starts the SIP side on a free loopback address and takes over the
  // gateway's login and request handlers, passing on to `state` what is
  // not about calls. Null when the SIP side does not start.
  static std::shared_ptr<DemoVoip> Install(TcpGateway& gateway, std::shared_ptr<DemoState> state,
                                           std::uint16_t sipPort = kSipPort);

  explicit DemoVoip(std::shared_ptr<DemoState> state);
  SipFarEnd& FarEnd() { return m_farEnd; }
  // "1:127.x.y.z;", as the login reply carries it.
  std::string ServerList() const;
  // Names the SIP server by `name` instead of its address (in the login's
  // list, the offers, and the requests it accepts); the name must resolve
  // to the far end's address for the client.
  void SetServerName(std::string name);
  std::string ServerName() const;
  // Offers the signed-in client a call from `caller`.
  bool Offer(TcpGateway& gateway, const std::string& caller);
  // `make run`: one offer a session, kOfferAfter after the demo account
  // signed in. Called from the gateway program's main loop.
  void Tick(TcpGateway& gateway, bool demoSignedIn, std::chrono::steady_clock::time_point now);

  std::vector<ScriptedReply> Handle(const CPacket& request);
  std::optional<LoginAccount> Lookup(const std::string& user);

 private:
  std::vector<ScriptedReply> CallRequest(const CPacket& request);
  std::vector<ScriptedReply> Ready(const CPacket& request);

  std::shared_ptr<DemoState> m_state;
  SipFarEnd m_farEnd;
  mutable std::mutex m_mutex;
  std::string m_serverName;
  std::string m_offeredCaller;  // the caller of the offer last sent
  int m_connection = -1;
  bool m_offered = false;
  std::chrono::steady_clock::time_point m_signedInAt;
};

}  // namespace gateway::demo
