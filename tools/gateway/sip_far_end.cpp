/*
 * Runs a SIP registrar and an outgoing caller on the loop thread of the re library. A REGISTER is
 * challenged, checked against its digest and stored as a contact; Call then finds that contact,
 * and a Leg takes the call from its start timer through INVITE, answer and tone to End. The stack
 * hands the Impl or the Leg back to the static callbacks as a bare pointer, so neither may move or
 * die while the stack can still call. Stack objects and legs belong to the loop thread;
 * registrations, stats, host and port are shared under one mutex.
 */
#include "sip_far_end.h"

#include <netinet/in.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "rtc/re_include.h"
#include "rtc/re_loop.h"

namespace gateway {
namespace {

constexpr int kPcmuPayload = 0;
constexpr std::size_t kRtpHeader = 12;
constexpr std::uint32_t kFrameMs = 20;
constexpr std::size_t kFrameSamples = 160;  // 20 ms at 8 kHz
constexpr std::uint16_t kRtpPortMin = 30000;
constexpr std::uint16_t kRtpPortMax = 39998;
constexpr std::uint32_t kDefaultExpires = 3600;
// One 20 ms frame holds 425 * 0.02 = 8.5 cycles, so a frame does not end where the wave began and
// the phase has to be carried into the next one.
constexpr double kToneHz = 425.0;
// Peak amplitude in 16-bit linear samples, about a quarter of full scale.
constexpr double kToneLevel = 8000.0;

// A pl is a pointer and a length without a terminator. A null pointer is replaced because
// std::string must not be built from one.
std::string Text(const pl& value) { return std::string(value.p ? value.p : "", value.l); }

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 0x7f may be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A user part of a SIP URI made of the caller's name: what cannot stand
// there unescaped is left out.
std::string UriUser(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '+') out += static_cast<char>(c);
  }
  // "Anna B." becomes "AnnaB."; a name such as "***" leaves nothing, and the fallback keeps the
  // user part from being empty.
  return out.empty() ? "caller" : out;
}

// A display name that cannot break out of its quotes.
std::string DisplayName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    // Dropping control characters also keeps CR and LF out of the From header. Bytes from 0x80 up
    // pass, so UTF-8 names survive.
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

// One call placed by the far end.
struct Leg {
  // Set by Call before the start timer is armed; the callbacks reach the Impl through it.
  SipFarEnd::Impl* owner = nullptr;
  std::string user;
  std::string caller;
  sipsess* sess = nullptr;
  struct rtp_sock* rtp = nullptr;
  sdp_session* sdp = nullptr;
  // Borrowed from sdp: End clears it but does not release it.
  sdp_media* media = nullptr;
  tmr startTimer{};
  tmr toneTimer{};
  tmr endTimer{};
  // Decides how a close is counted: byeReceived when set, callsRefused when not.
  bool answered = false;
  // Makes End run once per leg, since Close calls it again for legs that have already ended.
  bool ended = false;
  bool held = false;
  bool firstPacket = true;
  // Counts samples, and serves both as the RTP timestamp and as the phase of the tone.
  std::uint32_t timestamp = 0;

  Leg() {
    // All three timers are initialised here because End cancels them all, started or not.
    tmr_init(&startTimer);
    tmr_init(&toneTimer);
    tmr_init(&endTimer);
  }
};

// Expiry uses the steady clock, so setting the system time does not shorten or lengthen it.
struct Registration {
  std::string contact;  // the URI the client gave in Contact
  std::chrono::steady_clock::time_point expires;
};

struct SipFarEnd::Impl {
  // Read on the loop thread without the mutex, so it must not change after the constructor has set
  // it.
  PasswordLookup passwords;
  Log log;
  std::chrono::milliseconds callLength = kDefaultCallLength;

  // Loop thread only.
  sip* stack = nullptr;
  sip_lsnr* listener = nullptr;
  sipsess_sock* sock = nullptr;
  // Made once per Start and sent in each challenge; credentials built on one from an earlier Start
  // are challenged again.
  std::string nonce;
  // Ended legs stay here until Close, which keeps the pointers given to timers and stack callbacks
  // valid.
  std::vector<std::unique_ptr<Leg>> legs;

  // Shared with other threads.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::string host;
  std::uint16_t port = 0;
  std::map<std::string, Registration> registrations;  // by lower-case user
  Stats stats;

  // The sink is copied and called without the lock, so it may itself call methods such as
  // GetStats.
  void Say(const std::string& line) {
    Log sink;
    {
      std::lock_guard lock(mutex);
      sink = log;
    }
    if (sink) sink("sip: " + line);
  }

  // The change runs under the mutex, which is not recursive, so it must not call Say or anything
  // else that locks.
  void Bump(const std::function<void(Stats&)>& change) {
    {
      std::lock_guard lock(mutex);
      change(stats);
    }
    changed.notify_all();
  }

  // An expired entry counts as absent but stays in the map until a later REGISTER replaces or
  // erases it.
  std::optional<std::string> ContactOf(const std::string& user) const {
    std::lock_guard lock(mutex);
    auto it = registrations.find(Lower(user));
    if (it == registrations.end() || it->second.expires <= std::chrono::steady_clock::now()) return std::nullopt;
    return it->second.contact;
  }

  // ---- Registrar ----------------------------------------------------------------------------

  static bool OnRequest(const sip_msg* msg, void* arg) {
    auto* self = static_cast<Impl*>(arg);
    // Returning false leaves the request to the stack's other listeners, which is how an INVITE
    // gets to the session socket.
    if (pl_strcmp(&msg->met, "REGISTER") != 0) return false;
    self->Register(msg);
    return true;
  }

  void Challenge(const sip_msg* msg) {
    Bump([](Stats& s) { ++s.challenges; });
    // The format has to carry Content-Length and the closing blank line itself, because sip_replyf
    // adds neither when headers are given.
    sip_replyf(stack, msg, 401, "Unauthorized",
               "WWW-Authenticate: Digest realm=\"%s\", nonce=\"%s\", algorithm=MD5\r\n"
               "Content-Length: 0\r\n\r\n",
               kRealm, nonce.c_str());
  }

  void Refuse(const sip_msg* msg, const std::string& why) {
    Bump([](Stats& s) { ++s.refusals; });
    Say("REGISTER refused: " + why);
    sip_reply(stack, msg, 403, "Forbidden");
  }

  // Every path sends exactly one reply. The digest is checked before anything is stored, so a
  // failed REGISTER leaves an existing registration as it was.
  void Register(const sip_msg* msg) {
    const sip_hdr* auth = sip_msg_hdr(msg, SIP_HDR_AUTHORIZATION);
    if (!auth) {
      Challenge(msg);
      return;
    }
    httpauth_digest_resp resp{};
    if (httpauth_digest_response_decode(&resp, &auth->val) != 0) {
      Refuse(msg, "unreadable credentials");
      return;
    }
    if (pl_strcmp(&resp.nonce, nonce.c_str()) != 0 || pl_strcmp(&resp.realm, kRealm) != 0) {
      // Not our challenge (an old one): ask again.
      Challenge(msg);
      return;
    }
    const std::string user = Text(resp.username);
    // Without a lookup function every user is unknown. An empty password is still a password; only
    // nullopt means unknown.
    const std::optional<std::string> password = passwords ? passwords(user) : std::nullopt;
    if (!password) {
      Refuse(msg, "unknown user " + user);
      return;
    }
    // Each user registers only their own address.
    if (Lower(Text(msg->to.uri.user)) != Lower(user)) {
      Refuse(msg, "the address is not " + user + "'s");
      return;
    }
    // The first hash of digest authentication covers user:realm:password, for "anna" the text
    // "anna:zintu-demo:" and then the password. The user is spelled as the client sent it, because
    // the client hashed that spelling.
    const std::string a1 = user + ":" + kRealm + ":" + *password;
    std::uint8_t ha1[16];
    md5(reinterpret_cast<const std::uint8_t*>(a1.data()), a1.size(), ha1);
    if (httpauth_digest_response_auth(&resp, &msg->met, ha1) != 0) {
      Refuse(msg, "wrong password for " + user);
      return;
    }

    // The contact's own expires parameter wins over the Expires header.
    std::uint32_t expires = pl_isset(&msg->expires) ? pl_u32(&msg->expires) : kDefaultExpires;
    // An Expires header of 3600 with a Contact parameter expires=60 gives 60; with neither,
    // kDefaultExpires applies.
    std::string contact;
    if (const sip_hdr* hdr = sip_msg_hdr(msg, SIP_HDR_CONTACT)) {
      sip_addr addr{};
      if (sip_addr_decode(&addr, &hdr->val) == 0) {
        contact = Text(addr.auri);
        pl value;
        if (msg_param_decode(&addr.params, "expires", &value) == 0) expires = pl_u32(&value);
      }
    }
    // Dropping a registration needs no contact, as the entry is found by user name.
    if (contact.empty() && expires > 0) {
      sip_reply(stack, msg, 400, "Bad Request");
      return;
    }
    {
      // The map and the counter change under one lock, so a waiter that sees the count also finds
      // the registration. The lock must be gone before Say, which takes it again.
      std::lock_guard lock(mutex);
      if (expires == 0) {
        registrations.erase(Lower(user));
      } else {
        registrations[Lower(user)] =
            Registration{contact, std::chrono::steady_clock::now() + std::chrono::seconds(expires)};
      }
      ++stats.registrations;
    }
    changed.notify_all();
    Say((expires ? "registered " : "unregistered ") + user + (expires ? " at " + contact : std::string()));
    if (expires == 0) {
      sip_reply(stack, msg, 200, "OK");
    } else {
      // The reply states the lifetime granted, from which the client knows when to refresh.
      sip_replyf(stack, msg, 200, "OK", "Contact: <%s>;expires=%u\r\nContent-Length: 0\r\n\r\n", contact.c_str(),
                 expires);
    }
  }

  static void OnInvite(const sip_msg* msg, void* arg) {
    // Calls are placed from here only.
    auto* self = static_cast<Impl*>(arg);
    // The reply goes through a server transaction, so the stack repeats it until the ACK arrives.
    sip_treply(nullptr, self->stack, msg, 403, "Forbidden");
  }

  // ---- Calls --------------------------------------------------------------------------------

  void Place(Leg* leg) {
    // Looked up again, because the registration may have expired or moved during the delay. From
    // here each step runs only while err is 0, and End releases whatever was made before a
    // failure.
    const std::optional<std::string> contact = ContactOf(leg->user);
    if (!contact) {
      Say("no call: " + leg->user + " is not registered");
      End(leg, false);
      return;
    }
    sa local;
    int err = sa_set_str(&local, host.c_str(), 0);
    if (!err) {
      // The RTP socket comes before the SDP, which has to advertise the port the socket was given.
      err = rtp_listen(&leg->rtp, IPPROTO_UDP, &local, kRtpPortMin, kRtpPortMax, false, &Impl::OnRtp, nullptr, leg);
    }
    if (!err) err = sdp_session_alloc(&leg->sdp, &local);
    if (!err) err = sdp_media_add(&leg->media, leg->sdp, "audio", sa_port(rtp_local(leg->rtp)), "RTP/AVP");
    if (!err) {
      // The format id "0" must match kPcmuPayload, which is sent in the tone packets and expected
      // in OnRtp.
      err = sdp_format_add(nullptr, leg->media, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr, false, nullptr);
    }
    mbuf* offer = nullptr;
    if (!err) err = sdp_encode(&offer, leg->sdp, true);
    const std::string from = "sip:" + UriUser(leg->caller) + "@" + host + ":" + std::to_string(port);
    const std::string name = DisplayName(leg->caller);
    if (!err) {
      err = sipsess_connect(&leg->sess, sock, contact->c_str(), name.c_str(), from.c_str(), "gateway", nullptr, 0,
                            "application/sdp", offer, nullptr, nullptr, false, &Impl::OnOffer, &Impl::OnAnswer, nullptr,
                            &Impl::OnEstablished, nullptr, nullptr, &Impl::OnClose, leg, nullptr);
    }
    // Drops the reference held here, on success and on failure; the session keeps its own, and a
    // null offer is allowed.
    mem_deref(offer);
    if (err) {
      Say("cannot call " + leg->user + ": error " + std::to_string(err));
      End(leg, false);
      return;
    }
    Bump([](Stats& s) { ++s.callsPlaced; });
    Say("calling " + leg->user + " at " + *contact + " as " + leg->caller);
  }

  // Frees the call's stack objects; an answered call gets its BYE.
  void End(Leg* leg, bool sendBye) {
    if (leg->ended) return;
    leg->ended = true;
    // The timers go first, so that none fires on a leg whose objects are released.
    tmr_cancel(&leg->startTimer);
    tmr_cancel(&leg->toneTimer);
    tmr_cancel(&leg->endTimer);
    // sendBye only governs the count and the log line. The BYE itself is sent by the stack when an
    // established session is released below.
    if (sendBye && leg->answered && leg->sess) {
      Bump([](Stats& s) { ++s.byeSent; });
      Say("hanging up the call with " + leg->user);
    }
    // mem_deref returns null, so each assignment also clears the pointer.
    leg->sess = static_cast<sipsess*>(mem_deref(leg->sess));
    leg->rtp = static_cast<struct rtp_sock*>(mem_deref(leg->rtp));
    leg->media = nullptr;
    leg->sdp = static_cast<sdp_session*>(mem_deref(leg->sdp));
  }

  static void OnStart(void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    leg->owner->Place(leg);
  }

  static int OnOffer(mbuf** descp, const sip_msg* msg, void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    int err = sdp_decode(leg->sdp, msg->mb, true);
    if (err) return err;
    // Directions are seen from this side: a client offering sendonly leaves recvonly here, the
    // send bit is clear and the call is held. An offer of sendrecv sets the bit again and counts
    // as a resume.
    const bool held = !(sdp_media_dir(leg->media) & SDP_SENDONLY);
    // A re-INVITE that keeps the direction, such as a session refresh, changes no count.
    if (held != leg->held) {
      leg->held = held;
      leg->owner->Bump([held](Stats& s) { ++(held ? s.holds : s.resumes); });
      leg->owner->Say(std::string("the call with ") + leg->user + (held ? " is on hold" : " is off hold"));
    }
    return sdp_encode(descp, leg->sdp, false);
  }

  static int OnAnswer(const sip_msg* msg, void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    // This fills in the remote address and direction that OnToneTimer reads before each packet.
    return sdp_decode(leg->sdp, msg->mb, false);
  }

  static void OnEstablished(const sip_msg*, void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    Impl* self = leg->owner;
    leg->answered = true;
    self->Bump([](Stats& s) { ++s.callsAnswered; });
    self->Say(leg->user + " answered");
    tmr_start(&leg->toneTimer, kFrameMs, &Impl::OnToneTimer, leg);
    // The length is read at this moment, so a later SetCallLength does not touch calls already
    // answered.
    tmr_start(&leg->endTimer, static_cast<std::uint64_t>(self->CallLength().count()), &Impl::OnEndTimer, leg);
  }

  static void OnClose(int err, const sip_msg* msg, void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    Impl* self = leg->owner;
    if (leg->answered) {
      self->Bump([](Stats& s) { ++s.byeReceived; });
      self->Say(leg->user + " hung up");
    } else {
      self->Bump([](Stats& s) { ++s.callsRefused; });
      // msg is null when no SIP response stands behind the close, and then the error code is
      // logged.
      self->Say(leg->user + " did not take the call (" +
                (msg ? std::to_string(msg->scode) : "error " + std::to_string(err)) + ")");
    }
    // The session is closed already: only its objects are freed.
    self->End(leg, false);
  }

  static void OnEndTimer(void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    leg->owner->End(leg, true);
  }

  static void OnToneTimer(void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    // Re-armed before the checks, so a hold, a missing remote address or a failed allocation skips
    // one frame and does not stop the tone for good.
    tmr_start(&leg->toneTimer, kFrameMs, &Impl::OnToneTimer, leg);
    if (!leg->rtp || !leg->media || !(sdp_media_dir(leg->media) & SDP_SENDONLY)) return;
    const sa* remote = sdp_media_raddr(leg->media);
    if (!remote || !sa_isset(remote, SA_ALL)) return;
    mbuf* mb = mbuf_alloc(kRtpHeader + kFrameSamples);
    if (!mb) return;
    // rtp_send writes the header in front of the payload, so 12 bytes are left free before it.
    mb->pos = kRtpHeader;
    mb->end = kRtpHeader;
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
      // The time runs on from the previous frame: the second one starts at sample 160, t = 0.02 s,
      // and joins the wave without a click.
      const double t = static_cast<double>(leg->timestamp + i) / 8000.0;
      const auto sample = static_cast<std::int16_t>(kToneLevel * std::sin(2.0 * M_PI * kToneHz * t));
      mbuf_write_u8(mb, g711_pcm2ulaw(sample));
    }
    // Writing moved pos to 12 + 160 = 172; it must point at the payload's start again.
    mb->pos = kRtpHeader;
    if (rtp_send(leg->rtp, remote, false, leg->firstPacket, kPcmuPayload, leg->timestamp, mb) == 0) {
      leg->owner->Bump([](Stats& s) { ++s.rtpSent; });
    }
    mem_deref(mb);
    leg->firstPacket = false;
    // Advances even when the send failed, because the timestamp follows the sampling clock and not
    // the packets delivered.
    leg->timestamp += kFrameSamples;
  }

  static void OnRtp(const sa*, const rtp_header* hdr, mbuf*, void* arg) {
    auto* leg = static_cast<Leg*>(arg);
    if (hdr->pt != kPcmuPayload) return;
    leg->owner->Bump([](Stats& s) { ++s.rtpReceived; });
  }

  std::chrono::milliseconds CallLength() const {
    std::lock_guard lock(mutex);
    return callLength;
  }

  // Legs end first, while the session socket and the stack still exist to send their BYEs. It also
  // cleans up a failed Start, so any of the pointers may be null.
  void Close() {
    for (auto& leg : legs) End(leg.get(), true);
    legs.clear();
    sock = static_cast<sipsess_sock*>(mem_deref(sock));
    listener = static_cast<sip_lsnr*>(mem_deref(listener));
    if (stack) sip_close(stack, true);
    stack = static_cast<sip*>(mem_deref(stack));
  }
};

SipFarEnd::SipFarEnd(PasswordLookup passwords) : m_impl(std::make_unique<Impl>()) {
  m_impl->passwords = std::move(passwords);
}

SipFarEnd::~SipFarEnd() { Stop(); }

bool SipFarEnd::Start(std::uint16_t port) {
  if (m_loop) return true;
  m_loop = rtc::ReLoop::Acquire();
  if (!m_loop) return false;
  std::random_device seed;
  std::mt19937 random(seed());
  Impl* impl = m_impl.get();
  bool started = false;
  // The lambda works on locals by reference and started is read right after, so Call must not
  // return before it has run.
  m_loop->Call([&] {
    impl->nonce = std::to_string(random()) + std::to_string(random());
    int err = sip_alloc(&impl->stack, nullptr, 32, 32, 32, "zintu-gateway", nullptr, nullptr);
    if (err) return;
    // A loopback address of our own: any of 127.0.0.0/8 reaches this host.
    for (int attempt = 0; attempt < 64 && !started; ++attempt) {
      char ip[32];
      const auto b = static_cast<unsigned>(1 + random() % 254);
      const auto c = static_cast<unsigned>(random() % 256);
      const auto d = static_cast<unsigned>(1 + random() % 254);
      std::snprintf(ip, sizeof(ip), "127.%u.%u.%u", b, c, d);
      sa local;
      if (sa_set_str(&local, ip, port) != 0) continue;
      // A failed bind, say because another process holds the address and port, leads to a new
      // random address, up to 64 tries.
      if (sip_transp_add(impl->stack, SIP_TRANSP_UDP, &local) == 0) {
        std::lock_guard lock(impl->mutex);
        impl->host = ip;
        impl->port = port;
        started = true;
      }
    }
    if (started) err = sip_listen(&impl->listener, impl->stack, true, &Impl::OnRequest, impl);
    if (started && !err) err = sipsess_listen(&impl->sock, impl->stack, 32, &Impl::OnInvite, impl);
    if (!started || err) {
      started = false;
      impl->Close();
    }
  });
  if (!started) {
    // With m_loop empty again, Start can be retried and Call returns false.
    m_loop.reset();
    return false;
  }
  m_port = port;
  return true;
}

// Does nothing when not started, so the destructor may follow an explicit Stop. Registrations and
// stats are kept.
void SipFarEnd::Stop() {
  if (!m_loop) return;
  Impl* impl = m_impl.get();
  m_loop->Call([impl] { impl->Close(); });
  m_loop.reset();
}

std::string SipFarEnd::Host() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->host;
}

void SipFarEnd::SetLog(Log log) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->log = std::move(log);
}

void SipFarEnd::SetCallLength(std::chrono::milliseconds length) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->callLength = length;
}

bool SipFarEnd::IsRegistered(const std::string& user) const { return m_impl->ContactOf(user).has_value(); }

bool SipFarEnd::Call(const std::string& user, const std::string& caller, std::chrono::milliseconds delay) {
  if (!m_loop || !IsRegistered(user)) return false;
  Impl* impl = m_impl.get();
  return m_loop->Post([impl, user, caller, delay] {
    // Stop may have closed the stack between the post and this point.
    if (!impl->stack) return;
    auto leg = std::make_unique<Leg>();
    leg->owner = impl;
    leg->user = user;
    leg->caller = caller;
    // Moving the unique_ptr into legs does not move the Leg, so the pointer stays good. The timer
    // cannot fire before the push, as both happen on the loop thread.
    tmr_start(&leg->startTimer, static_cast<std::uint64_t>(delay.count()), &Impl::OnStart, leg.get());
    impl->legs.push_back(std::move(leg));
  });
}

SipFarEnd::Stats SipFarEnd::GetStats() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->stats;
}

// done runs with the mutex held and must not call methods that lock it. Waiting on the loop thread
// would block the very events waited for.
bool SipFarEnd::WaitFor(const std::function<bool(const Stats&)>& done, std::chrono::milliseconds cap) const {
  std::unique_lock lock(m_impl->mutex);
  return m_impl->changed.wait_for(lock, cap, [&] { return done(m_impl->stats); });
}

}  // namespace gateway
