#pragma once

// What makes the demo account's contact list look alive in `make run`:
// while a client is signed in, the gateway sends on its own, now and then,
// a presence change of one of the demo contacts, and once each a contact
// request, a received file and a group chat message. Driven from the
// gateway program's main loop; tests do not use it.

#include <chrono>
#include <cstddef>
#include <string>

namespace gateway {
class TcpGateway;
}

namespace gateway::demo {

class DemoLife {
 public:
  static constexpr std::chrono::seconds kPresenceEvery{90};
  // A presence stream starts this long after the sign-in.
  static constexpr std::chrono::seconds kStreamAfter{2};

  // Nothing of its own but the presence stream.
  void SetQuiet(bool quiet) { m_quiet = quiet; }
  // perSecond presence changes of the generated contacts (`generated` of
  // them, ids from 100000) while the demo account is signed in.
  void SetPresenceStream(int perSecond, int generated) {
    m_streamPerSecond = perSecond;
    m_generated = generated;
  }

  // Called from the main loop with whether the demo account is the one
  // signed in and the address of the community site; sends what is due.
  void Tick(TcpGateway& gw, bool demoSignedIn, const std::string& pageBase, std::chrono::steady_clock::time_point now);

 private:
  bool m_started = false;
  int m_connection = 0;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_nextPresence;
  std::size_t m_step = 0;
  bool m_requestSent = false;
  bool m_fileSent = false;
  bool m_groupChatSent = false;
  bool m_quiet = false;
  int m_streamPerSecond = 0;
  int m_generated = 0;
  long long m_streamSent = 0;
};

}  // namespace gateway::demo
