#include "rtc/sip_agent.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "core/utf.h"
#include "rtc/re_include.h"
#include "rtc/re_loop.h"
#include "rtc/rtc_event_pump.h"
#include "rtc/sip_session.h"

namespace rtc {
namespace {

constexpr std::uint32_t kRegisterExpires = 600;

// The local address the system would use towards the registrar.
bool LocalAddressTowards(const std::string& ip, int port, std::string* local) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = inet_pton(AF_INET, ip.c_str(), &to.sin_addr) == 1 &&
            connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0;
  sockaddr_in mine{};
  socklen_t len = sizeof(mine);
  ok = ok && getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &len) == 0;
  char text[INET_ADDRSTRLEN] = {0};
  ok = ok && inet_ntop(AF_INET, &mine.sin_addr, text, sizeof(text)) != nullptr;
  close(fd);
  if (ok) *local = text;
  return ok;
}

}  // namespace

SipAgent::SipAgent(std::shared_ptr<IRTCProfile> owner, SipProfile profile, std::string registrarIp,
                   std::shared_ptr<ReLoop> loop, std::shared_ptr<RtcEventPump> pump,
                   std::shared_ptr<std::atomic<int>> listenMode)
    : m_owner(std::move(owner)),
      m_profile(std::move(profile)),
      m_loop(std::move(loop)),
      m_pump(std::move(pump)),
      m_listenMode(std::move(listenMode)),
      m_registrarIp(std::move(registrarIp)) {}

SipAgent::~SipAgent() {
  m_sessions.clear();
  m_reg = static_cast<sipreg*>(mem_deref(m_reg));
  m_sock = static_cast<sipsess_sock*>(mem_deref(m_sock));
  if (m_sip) sip_close(m_sip, true);
  m_sip = static_cast<sip*>(mem_deref(m_sip));
  explicit_bzero(m_profile.password.data(), m_profile.password.size());
}

int SipAgent::Start() {
  if (!LocalAddressTowards(m_registrarIp, m_profile.registrarPort, &m_localIp)) return ENETUNREACH;
  int err = sip_alloc(&m_sip, nullptr, 32, 32, 32, "zintu", &SipAgent::OnExit, this);
  sa local;
  if (!err) err = sa_set_str(&local, m_localIp.c_str(), 0);
  if (!err) err = sip_transp_add(m_sip, SIP_TRANSP_UDP, &local);
  if (!err) err = sipsess_listen(&m_sock, m_sip, 32, &SipAgent::OnInvite, this);
  if (err) return err;

  const std::string registrar = "sip:" + m_registrarIp + ":" + std::to_string(m_profile.registrarPort);
  const std::string aor = m_profile.uri.rfind("sip:", 0) == 0 ? m_profile.uri : "sip:" + m_profile.uri;
  const std::string& user = m_profile.account.empty() ? m_profile.displayName : m_profile.account;
  RaiseRegistration(RegistrationState::kRegistering, 0);
  err = sipreg_register(&m_reg, m_sip, registrar.c_str(), aor.c_str(), nullptr, aor.c_str(), kRegisterExpires,
                        user.empty() ? "user" : user.c_str(), nullptr, 0, 0, &SipAgent::OnAuth, this, false,
                        &SipAgent::OnRegisterResponse, this, nullptr, nullptr);
  return err;
}

void SipAgent::Stop(bool force, std::function<void()> done) {
  for (const auto& session : m_sessions) session->Drop();
  m_sessions.clear();
  RaiseRegistration(RegistrationState::kUnregistering, 0);
  // Dropping the registration sends the un-REGISTER.
  m_reg = static_cast<sipreg*>(mem_deref(m_reg));
  m_sock = static_cast<sipsess_sock*>(mem_deref(m_sock));
  m_onClosed = std::move(done);
  if (!m_sip || force) {
    if (m_sip) sip_close(m_sip, true);
    OnExit(this);
    return;
  }
  sip_close(m_sip, false);
}

void SipAgent::OnExit(void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  if (self->m_state != RegistrationState::kNotRegistered && !self->m_reg) {
    self->RaiseRegistration(RegistrationState::kNotRegistered, 0);
  }
  if (auto done = std::move(self->m_onClosed)) done();  // may delete the agent
}

void SipAgent::RaiseRegistration(RegistrationState state, long statusCode) {
  if (state == m_state) return;  // refreshes of a registration are not news
  m_state = state;
  RtcEvent event;
  event.type = EventType::kRegistrationStateChange;
  event.registrationState = state;
  event.statusCode = statusCode;
  event.profile = m_owner;
  if (state == RegistrationState::kRegistered) event.registrarAddress = utf::Utf8ToUtf16(m_registrarIp);
  m_pump->Raise(std::move(event));
}

int SipAgent::OnAuth(char** user, char** password, const char*, void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  int err = str_dup(user, self->m_profile.account.c_str());
  if (!err) err = str_dup(password, self->m_profile.password.c_str());
  return err;
}

void SipAgent::OnRegisterResponse(int err, const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  if (err || !msg) {
    self->RaiseRegistration(RegistrationState::kError, 0);
    return;
  }
  if (msg->scode >= 200 && msg->scode < 300) {
    self->RaiseRegistration(RegistrationState::kRegistered, msg->scode);
  } else if (msg->scode >= 300) {
    // Stop retrying: the engine moves on to its next server.
    self->m_reg = static_cast<sipreg*>(mem_deref(self->m_reg));
    self->RaiseRegistration(RegistrationState::kError, msg->scode);
  }
}

bool SipAgent::RefuseMalformed(const sip_msg* msg) {
  // Every request carries its sequence number and method (RFC 3261 8.1.1.5).
  if (!sip_msg_hdr(msg, SIP_HDR_CSEQ)) {
    // The answer needs one to be matched to its request: the request's
    // method with number 0.
    sip_treplyf(nullptr, nullptr, m_sip, msg, false, 400, "Missing CSeq", "CSeq: 0 %r\r\nContent-Length: 0\r\n\r\n",
                &msg->met);
    return true;
  }
  if (pl_cmp(&msg->cseq.met, &msg->met) != 0) {
    sip_treply(nullptr, m_sip, msg, 400, "Bad CSeq");
    return true;
  }
  // A body shorter than its length says was cut on the way (18.3).
  if (pl_isset(&msg->clen) && pl_u32(&msg->clen) > mbuf_get_left(msg->mb)) {
    sip_treply(nullptr, m_sip, msg, 400, "Bad Content-Length");
    return true;
  }
  // No hops left (8.2.2, 16.3).
  if (pl_isset(&msg->maxfwd) && pl_u32(&msg->maxfwd) == 0) {
    sip_treply(nullptr, m_sip, msg, 483, "Too Many Hops");
    return true;
  }
  return false;
}

void SipAgent::OnInvite(const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  if (self->RefuseMalformed(msg)) return;
  if (self->m_listenMode->load() == static_cast<int>(ListenMode::kNone) ||
      self->m_state != RegistrationState::kRegistered) {
    sip_treply(nullptr, self->m_sip, msg, 480, "Temporarily Unavailable");
    return;
  }
  // Calls come through the registrar only: anyone else is refused.
  sa registrar;
  if (sa_set_str(&registrar, self->m_registrarIp.c_str(), 0) != 0 || !sa_cmp(&registrar, &msg->src, SA_ADDR)) {
    sip_treply(nullptr, self->m_sip, msg, 403, "Forbidden");
    return;
  }
  auto session = std::make_shared<SipSession>(self->m_loop, self->m_pump);
  const std::string& user = self->m_profile.account.empty() ? self->m_profile.displayName : self->m_profile.account;
  if (session->Take(self->m_sock, msg, self->m_localIp, user.empty() ? "user" : user) != 0) {
    sip_treply(nullptr, self->m_sip, msg, 488, "Not Acceptable Here");
    return;
  }
  self->m_sessions.push_back(std::move(session));
}

}  // namespace rtc
