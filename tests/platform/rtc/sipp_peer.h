#pragma once

// SippPeer: an independent SIP implementation (sipp) run by a test as the
// far end: registrar and caller on free loopback ports, from a scenario the
// test writes. The process is killed when the peer goes, and every wait for
// it is bounded.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace rtc_test {

class SippPeer {
 public:
  // Starts sipp as a server with the scenario text. Check Started().
  explicit SippPeer(const std::string& scenario);
  ~SippPeer();
  SippPeer(const SippPeer&) = delete;
  SippPeer& operator=(const SippPeer&) = delete;

  bool Started() const { return m_pid > 0; }
  int SipPort() const { return m_sipPort; }
  // The port sipp's offers name for its media, where it echoes RTP.
  int MediaPort() const { return m_mediaPort; }
  // Waits (bounded) for sipp to finish; its exit code, or -1 when it was
  // still running and has been killed.
  int Wait(std::chrono::seconds limit);
  // What sipp wrote, for a failing test's message.
  std::string Output() const;

 private:
  static constexpr int kStartAttempts = 5;
  // Starts sipp on ports free now and waits until it holds its SIP port;
  // m_pid stays -1 when it ended first.
  void Spawn(const std::string& scenarioPath);

  std::string m_dir;
  pid_t m_pid = -1;
  int m_sipPort = 0;
  int m_mediaPort = 0;
};

// A UDP port free on loopback now (with the next three free as well when
// `withPair`, for sipp's media ports), none of them in `taken`; 0 when
// none is found.
int FreeUdpPort(bool withPair, const std::vector<int>& taken = {});

}  // namespace rtc_test
