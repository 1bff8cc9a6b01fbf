#pragma once

// SipFarEnd: the gateway's SIP side. A registrar with digest authentication
// for the gateway's accounts, and a far end that calls a registered client
// (INVITE with a G.711 mu-law offer), plays a tone once answered and ends
// the call with BYE after a while, unless the client hangs up first. It
// takes no calls itself: every call is placed from here.
//
// It listens on UDP at a free loopback address (127.x.y.z) on a given port,
// so several gateways run side by side on the same port number. Everything
// SIP runs on the stack's one thread (rtc::ReLoop); the public methods may
// be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace rtc {
class ReLoop;
}

namespace gateway {

class SipFarEnd {
 public:
  // The password of a user, or nothing for an unknown user.
  using PasswordLookup = std::function<std::optional<std::string>(const std::string& user)>;
  using Log = std::function<void(const std::string& line)>;

  static constexpr const char* kRealm = "zintu-demo";
  static constexpr std::chrono::milliseconds kDefaultCallLength{20000};

  // What happened so far, for the gateway's log and for tests.
  struct Stats {
    int challenges = 0;     // REGISTERs answered 401
    int registrations = 0;  // REGISTERs accepted (refreshes and drops included)
    int refusals = 0;       // REGISTERs refused 403
    int callsPlaced = 0;    // INVITEs sent
    int callsRefused = 0;   // INVITEs answered 300 or more
    int callsAnswered = 0;  // calls established
    int holds = 0;          // re-INVITEs putting the call on hold
    int resumes = 0;        // re-INVITEs taking it off hold
    int byeSent = 0;        // calls ended from here
    int byeReceived = 0;    // calls ended by the client
    std::uint64_t rtpSent = 0;
    std::uint64_t rtpReceived = 0;
  };

  explicit SipFarEnd(PasswordLookup passwords);
  ~SipFarEnd();
  SipFarEnd(const SipFarEnd&) = delete;
  SipFarEnd& operator=(const SipFarEnd&) = delete;

  // Binds a free loopback address on the port. False when the stack does
  // not start or no address is free.
  bool Start(std::uint16_t port);
  // Ends every call (BYE) and closes the stack.
  void Stop();
  // The address the registrar listens on ("127.x.y.z"); empty before Start.
  std::string Host() const;
  std::uint16_t Port() const { return m_port; }

  void SetLog(Log log);
  // How long an answered call lasts before the far end hangs up.
  void SetCallLength(std::chrono::milliseconds length);

  bool IsRegistered(const std::string& user) const;
  // Calls the user's registered contact as `caller`, after `delay`. False
  // when the user is not registered now (the call is not placed).
  bool Call(const std::string& user, const std::string& caller,
            std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  Stats GetStats() const;
  // Waits, at most `cap` in real time, until `done` holds for the stats.
  bool WaitFor(const std::function<bool(const Stats&)>& done, std::chrono::milliseconds cap) const;

  struct Impl;

 private:
  std::shared_ptr<rtc::ReLoop> m_loop;
  std::unique_ptr<Impl> m_impl;
  std::uint16_t m_port = 0;
};

}  // namespace gateway
