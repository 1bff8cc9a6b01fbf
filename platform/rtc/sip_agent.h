#pragma once

// SipAgent: one enabled profile on the stack's thread: a SIP stack bound to
// the local address that reaches the registrar, the registration with
// digest authentication, and the INVITEs the registrar sends while incoming
// sessions are listened for. Every method runs on the stack's thread; the
// registrar's name was resolved before, off this thread. Its registration
// events name the profile they belong to.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtc/rtc_client.h"
#include "rtc/rtc_log.h"
#include "rtc/sip_profile.h"

struct sip;
struct sipreg;
struct sipsess_sock;
struct sip_msg;
struct sip_lsnr;
struct sa;
struct mbuf;
struct udp_sock;
struct udp_helper;

namespace rtc {

class ReLoop;
class RtcEventPump;
class SipSession;

class SipAgent {
 public:
  SipAgent(std::shared_ptr<IRTCProfile> owner, SipProfile profile, std::string registrarIp,
           std::shared_ptr<ReLoop> loop, std::shared_ptr<RtcEventPump> pump,
           std::shared_ptr<std::atomic<int>> listenMode);
  ~SipAgent();
  SipAgent(const SipAgent&) = delete;
  SipAgent& operator=(const SipAgent&) = delete;

  // Starts registering. Non-zero when the stack could not start.
  int Start();
  // Drops the registration (un-REGISTER) and every session, then closes the
  // stack; `done` runs once it has closed (at once when `force`).
  void Stop(bool force, std::function<void()> done);

 private:
  void RaiseRegistration(RegistrationState state, long statusCode);
  // A request that breaks the rules of SIP gets its error answer here
  // (true), before anything else looks at it.
  bool RefuseMalformed(const sip_msg* msg);
  // What an INVITE from the sender of `msg` would get now, for OPTIONS
  // (RFC 3261 11.2): 200 when a call would be offered, or when `msg`
  // belongs to a call's dialog (a re-INVITE there is taken).
  std::uint16_t InviteAnswer(const sip_msg* msg, const char** reason) const;
  // Puts the check of undecodable requests on the stack's UDP socket, the
  // one `msg` came in on.
  void WatchSocket(const sip_msg* msg);

  // Hands the stack a copy of the user name and password; the password's
  // copy is wiped when the stack frees it.
  static int OnAuth(char** user, char** password, const char* realm, void* arg);
  // Every datagram on the stack's socket, before the stack parses it: a
  // request the stack would drop for its CSeq is answered 400 here.
  static bool OnDatagram(sa* src, mbuf* mb, void* arg);
  // Every request the stack decoded, before the sessions see it: one that
  // cannot be answered (no Via) is dropped; one without Call-ID, From or To,
  // or with a NUL byte in its header lines, is answered 400; OPTIONS is
  // answered here.
  static bool OnRequest(const sip_msg* msg, void* arg);
  static void OnRegisterResponse(int err, const sip_msg* msg, void* arg);
  static void OnInvite(const sip_msg* msg, void* arg);
  static void OnExit(void* arg);

  std::shared_ptr<IRTCProfile> m_owner;
  SipProfile m_profile;
  std::shared_ptr<ReLoop> m_loop;
  std::shared_ptr<RtcEventPump> m_pump;
  std::shared_ptr<std::atomic<int>> m_listenMode;
  std::string m_localIp;
  std::string m_registrarIp;
  sip* m_sip = nullptr;
  sipreg* m_reg = nullptr;
  sipsess_sock* m_sock = nullptr;
  sip_lsnr* m_requests = nullptr;
  udp_sock* m_udp = nullptr;  // held while the check is on it
  udp_helper* m_check = nullptr;
  std::vector<std::shared_ptr<SipSession>> m_sessions;
  RegistrationState m_state = RegistrationState::kNotRegistered;
  std::function<void()> m_onClosed;
  // Datagrams the stack cannot read come from anyone, as fast as they are
  // sent: their lines are bounded.
  LogThrottle m_unreadable{"unreadable SIP datagrams"};
};

}  // namespace rtc
