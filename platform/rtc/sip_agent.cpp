#include "rtc/sip_agent.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string.h>

#include <cstring>

#include "core/utf.h"
#include "rtc/re_include.h"
#include "rtc/re_loop.h"
#include "rtc/rtc_event_pump.h"
#include "rtc/rtc_log.h"
#include "rtc/sip_request_check.h"
#include "rtc/sip_session.h"

namespace rtc {
namespace {

constexpr std::uint32_t kRegisterExpires = 600;

// What this agent takes and understands, for OPTIONS (RFC 3261 11.2).
constexpr const char* kCapabilities =
    "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS\r\n"
    "Accept: application/sdp\r\n"
    "Accept-Encoding: identity\r\n"
    "Accept-Language: en\r\n"
    "Supported: \r\n";

std::string Text(const pl& value) { return value.p ? std::string(value.p, value.l) : std::string(); }

std::string Address(const sa& address) {
  char text[64] = {0};
  if (sa_ntop(&address, text, sizeof(text)) != 0) return "?";
  return std::string(text) + ":" + std::to_string(sa_port(&address));
}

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

// The stack frees what the authentication handler gives it with mem_deref
// and keeps it until then; this destructor wipes the password first.
void WipeStackCopy(void* data) { explicit_bzero(data, std::strlen(static_cast<char*>(data))); }

int DupWiped(char** out, const std::string& text) {
  auto* copy = static_cast<char*>(mem_alloc(text.size() + 1, &WipeStackCopy));
  if (!copy) return ENOMEM;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *out = copy;
  return 0;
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
  m_requests = static_cast<sip_lsnr*>(mem_deref(m_requests));
  m_check = static_cast<udp_helper*>(mem_deref(m_check));
  m_udp = static_cast<udp_sock*>(mem_deref(m_udp));
  if (m_sip) sip_close(m_sip, true);
  m_sip = static_cast<sip*>(mem_deref(m_sip));
  // m_profile wipes its password as it goes.
}

int SipAgent::Start() {
  if (!LocalAddressTowards(m_registrarIp, m_profile.registrarPort, &m_localIp)) return ENETUNREACH;
  int err = sip_alloc(&m_sip, nullptr, 32, 32, 32, "zintu", &SipAgent::OnExit, this);
  sa local;
  if (!err) err = sa_set_str(&local, m_localIp.c_str(), 0);
  if (!err) err = sip_transp_add(m_sip, SIP_TRANSP_UDP, &local);
  // Listeners see requests in the order they were added: this one goes
  // before the sessions'.
  if (!err) err = sip_listen(&m_requests, m_sip, true, &SipAgent::OnRequest, this);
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
  m_requests = static_cast<sip_lsnr*>(mem_deref(m_requests));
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
  if (!err) err = DupWiped(password, self->m_profile.password);
  return err;
}

void SipAgent::OnRegisterResponse(int err, const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  if (err || !msg) {
    self->RaiseRegistration(RegistrationState::kError, 0);
    return;
  }
  self->WatchSocket(msg);
  if (msg->scode >= 200 && msg->scode < 300) {
    self->RaiseRegistration(RegistrationState::kRegistered, msg->scode);
  } else if (msg->scode >= 300) {
    // Stop retrying: the engine moves on to its next server.
    self->m_reg = static_cast<sipreg*>(mem_deref(self->m_reg));
    self->RaiseRegistration(RegistrationState::kError, msg->scode);
  }
}

bool SipAgent::RefuseMalformed(const sip_msg* msg) {
  const std::optional<SipRefusal> refusal = CheckInvite(msg);
  if (!refusal) return false;
  if (refusal->noCSeq) {
    sip_treplyf(nullptr, nullptr, m_sip, msg, false, refusal->status, refusal->reason,
                "CSeq: 0 %r\r\nContent-Length: 0\r\n\r\n", &msg->met);
  } else {
    sip_treply(nullptr, m_sip, msg, refusal->status, refusal->reason);
  }
  return true;
}

void SipAgent::WatchSocket(const sip_msg* msg) {
  // The stack gives no handle to its socket, only the one each message came
  // in on. The registrar's first answer names it, before any INVITE is
  // taken (none is before the registration).
  if (m_check || !msg->sock || msg->tp != SIP_TRANSP_UDP) return;
  auto* socket = static_cast<udp_sock*>(msg->sock);
  if (udp_register_helper(&m_check, socket, 0, nullptr, &SipAgent::OnDatagram, this) == 0) {
    m_udp = static_cast<udp_sock*>(mem_ref(socket));
  }
}

bool SipAgent::OnDatagram(sa* src, mbuf* mb, void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  const std::size_t start = mb->pos;
  sip_msg* parsed = nullptr;
  if (sip_msg_decode(&parsed, mb) == 0) {
    // The stack reads it as well: it goes on there.
    mem_deref(parsed);
    mb->pos = start;
    return false;
  }
  mb->pos = start;
  if (sip_msg* request = DecodeOtherVersion(mbuf_buf(mb), mbuf_get_left(mb))) {
    request->src = *src;
    request->tp = SIP_TRANSP_UDP;
    self->m_unreadable.Log("SIP " + Text(request->met) + " from " + Address(*src) +
                           " refused: another SIP version than 2.0");
    sip_reply(self->m_sip, request, 505, "Version Not Supported");
    mem_deref(request);
    return true;
  }
  sip_msg* request = DecodeWithoutCSeq(mbuf_buf(mb), mbuf_get_left(mb));
  if (!request) {
    // The stack drops it too, without a word.
    self->m_unreadable.Log("SIP datagram of " + std::to_string(mbuf_get_left(mb)) + " bytes from " + Address(*src) +
                           " dropped: not a message that can be read or answered");
    return true;
  }
  request->src = *src;
  request->tp = SIP_TRANSP_UDP;
  self->m_unreadable.Log("SIP " + Text(request->met) + " from " + Address(*src) + " refused: Bad CSeq");
  sip_replyf(self->m_sip, request, 400, "Bad CSeq", "CSeq: 0 %r\r\nContent-Length: 0\r\n\r\n", &request->met);
  mem_deref(request);
  return true;
}

std::uint16_t SipAgent::InviteAnswer(const sip_msg* msg, const char** reason) const {
  // Inside a dialog an INVITE is a re-INVITE: taken in the call it belongs
  // to, or 481 when there is none (RFC 3261 12.2.2).
  if (pl_isset(&msg->to.tag)) {
    for (const auto& session : m_sessions) {
      if (!session->Ended() && session->InDialog(msg)) {
        *reason = "OK";
        return 200;
      }
    }
    *reason = "Call/Transaction Does Not Exist";
    return 481;
  }
  if (m_listenMode->load() == static_cast<int>(ListenMode::kNone) || m_state != RegistrationState::kRegistered) {
    *reason = "Temporarily Unavailable";
    return 480;
  }
  sa registrar;
  if (sa_set_str(&registrar, m_registrarIp.c_str(), 0) != 0 || !sa_cmp(&registrar, &msg->src, SA_ADDR)) {
    *reason = "Forbidden";
    return 403;
  }
  for (const auto& session : m_sessions) {
    if (!session->Ended()) {
      *reason = "Busy Here";
      return 486;
    }
  }
  *reason = "OK";
  return 200;
}

bool SipAgent::OnRequest(const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  // An answer goes back along the Via (RFC 3261 18.2.2): without one, none
  // can reach the sender, and a call could not be set up either.
  if (!sip_msg_hdr(msg, SIP_HDR_VIA)) {
    LogLine("SIP " + Text(msg->met) + " from " + Address(msg->src) + " dropped: it has no Via to answer along");
    return true;
  }
  const bool ack = pl_strcmp(&msg->met, "ACK") == 0;
  const char* missing = !pl_isset(&msg->callid)           ? "Missing Call-ID"
                        : !sip_msg_hdr(msg, SIP_HDR_FROM) ? "Missing From"
                        : !sip_msg_hdr(msg, SIP_HDR_TO)   ? "Missing To"
                        : HeaderHasNul(msg)               ? "NUL In Header"
                                                          : nullptr;
  if (missing) {
    // RFC 3261 8.1.1 and 7.3: every request carries these; 400 (8.2.2).
    LogLine("SIP " + Text(msg->met) + " from " + Address(msg->src) + (ack ? " dropped: " : " refused: ") + missing);
    if (!ack) sip_treply(nullptr, self->m_sip, msg, 400, missing);
    return true;
  }
  if (pl_strcmp(&msg->met, "OPTIONS") == 0) {
    const char* reason = "OK";
    const std::uint16_t status = self->InviteAnswer(msg, &reason);
    sip_treplyf(nullptr, nullptr, self->m_sip, msg, false, status, reason, "%sContent-Length: 0\r\n\r\n",
                kCapabilities);
    return true;
  }
  return false;
}

void SipAgent::OnInvite(const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipAgent*>(arg);
  if (self->RefuseMalformed(msg)) return;
  const char* reason = "";
  const std::uint16_t status = self->InviteAnswer(msg, &reason);
  // Calls come through the registrar only: anyone else is refused. A call
  // during a call is offered as any other: the engine refuses it as busy.
  if (status != 200 && status != 486) {
    sip_treply(nullptr, self->m_sip, msg, status, reason);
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
