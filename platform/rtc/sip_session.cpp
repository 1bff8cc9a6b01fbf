/*
 * Runs one incoming SIP call: checks the INVITE's description, answers or refuses, and exchanges
 * G.711 mu-law over RTP. Take comes first and must succeed; Answer then starts the 20 ms send
 * timer, and Terminate, Drop or the far end's hang-up leads to Close. The libre objects are used
 * on the loop's thread: operations for other threads go through m_loop->Call and wait, while the
 * libre callbacks already run there. TakeDescription keeps the last description accepted, so that
 * a refused one can be undone. m_ended keeps the disconnected event from being raised twice.
 */
#include "rtc/sip_session.h"

#include <netinet/in.h>

#include <algorithm>
#include <vector>

#include "core/utf.h"
#include "rtc/audio_port.h"
#include "rtc/re_include.h"
#include "rtc/re_loop.h"
#include "rtc/rtc_event_pump.h"
#include "rtc/rtc_log.h"
#include "rtc/sip_request_check.h"

namespace rtc {
namespace {

constexpr int kPcmuPayload = 0;
constexpr std::size_t kRtpHeader = 12;
// At PCMU's 8000 samples a second, 20 ms is 160 samples, or 160 payload bytes.
constexpr std::uint32_t kFrameMs = 20;
// The first port tried for the call's RTP; the range is searched upward.
constexpr std::uint16_t kRtpPortMin = 20000;
constexpr std::uint16_t kRtpPortMax = 29998;

// The directions are bit flags: sendrecv has both bits set and passes both tests, inactive passes
// neither.
bool Sends(int dir) { return (dir & SDP_SENDONLY) != 0; }
bool Receives(int dir) { return (dir & SDP_RECVONLY) != 0; }

// A pl points into the message and has no terminator, so its length alone ends the text. A null
// pointer is replaced because std::string does not accept one.
std::u16string FromPl(const pl& value) { return utf::Utf8ToUtf16(std::string(value.p ? value.p : "", value.l)); }

// The SIP status for each way of refusing a call not yet answered.
std::pair<std::uint16_t, const char*> RefusalFor(TerminateReason reason) {
  switch (reason) {
    case TerminateReason::kBusy:
      return {486, "Busy Here"};
    case TerminateReason::kTimeout:
      return {480, "Temporarily Unavailable"};
    case TerminateReason::kShutdown:
      return {503, "Service Unavailable"};
    case TerminateReason::kDnd:
    case TerminateReason::kReject:
    case TerminateReason::kNormal:
    default:
      return {603, "Decline"};
  }
}

}  // namespace

SipSession::SipSession(std::shared_ptr<ReLoop> loop, std::shared_ptr<RtcEventPump> pump)
    : m_loop(std::move(loop)), m_pump(std::move(pump)) {}

// The last reference may go on any thread, but libre's objects must be freed on the stack's. Call
// waits, so `this` outlives the work.
SipSession::~SipSession() {
  m_loop->Call([this] { Close(); });
}

// The RTP socket is opened before the description is built, because the description states its
// port. The offer is judged before the session is accepted, so a refused one neither rings nor
// raises an event. An error return frees nothing here: what was allocated stays in the members
// until Close.
int SipSession::Take(sipsess_sock* sock, const sip_msg* msg, const std::string& localIp, const std::string& user) {
  m_remoteHost = FromPl(msg->from.uri.host);
  char srcIp[64] = {0};
  // The address the packet came from replaces the From host, which is only what the caller wrote;
  // that stays when the address cannot be printed.
  if (sa_ntop(&msg->src, srcIp, sizeof(srcIp)) == 0) m_remoteHost = utf::Utf8ToUtf16(srcIp);

  sa local;
  if (sa_set_str(&local, localIp.c_str(), 0) != 0) return EINVAL;
  int err = rtp_listen(&m_rtp, IPPROTO_UDP, &local, kRtpPortMin, kRtpPortMax, false, &SipSession::OnRtp, nullptr, this);
  if (err) return err;
  m_localRtpPort = sa_port(rtp_local(m_rtp));
  err = sdp_session_alloc(&m_sdp, &local);
  if (!err) err = sdp_media_add(&m_media, m_sdp, "audio", sa_port(rtp_local(m_rtp)), "RTP/AVP");
  if (!err)
    err = sdp_format_add(nullptr, m_media, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr, false, nullptr);
  if (err) return err;
  // The starting value for OnAnswer, which may have to restore a direction before Modify has ever
  // run.
  m_directionBeforeOffer = sdp_media_ldir(m_media);

  // An offer in the INVITE must name a format we carry, at a port of its
  // own.
  if (mbuf_get_left(msg->mb) > 0) {
    // An INVITE without a body skips this: Answer then sends our offer, and the far end's answer
    // arrives in OnAnswer.
    err = TakeDescription(msg, true);
    if (err) return err;
    if (!sdp_media_rformat(m_media, nullptr) || sdp_media_rport(m_media) == 0) {
      LogLine("SIP offer from " + std::string(srcIp) + " refused: no audio stream in G.711 mu-law");
      return EPROTO;
    }
  }

  err = sipsess_accept(&m_sess, sock, msg, 180, "Ringing", user.c_str(), "application/sdp", nullptr, nullptr, nullptr,
                       false, &SipSession::OnOffer, &SipSession::OnAnswer, &SipSession::OnEstablished, nullptr, nullptr,
                       &SipSession::OnClose, this, nullptr);
  if (err) return err;

  RaiseState(SessionState::kIncoming);
  RtcEvent participant;
  participant.type = EventType::kParticipantStateChange;
  participant.participantState = ParticipantState::kIncoming;
  participant.session = shared_from_this();
  participant.participantName = FromPl(msg->from.dname.l ? msg->from.dname : msg->from.auri);
  m_pump->Raise(std::move(participant));
  return 0;
}

void SipSession::RaiseState(SessionState state) {
  RtcEvent event;
  event.type = EventType::kSessionStateChange;
  event.sessionState = state;
  event.session = shared_from_this();
  m_pump->Raise(std::move(event));
}

HRESULT SipSession::Answer() {
  HRESULT result = kErrInvalidState;
  m_loop->Call([&] {
    if (!m_sess || m_answered || m_ended) return;
    mbuf* desc = nullptr;
    // Take refuses an offer that leaves the port at 0, so 0 here means the INVITE carried none and
    // our 200 must make the offer itself.
    const bool offerReceived = sdp_media_rport(m_media) != 0;
    int err = sdp_encode(&desc, m_sdp, !offerReceived);
    if (!err) err = sipsess_answer(m_sess, 200, "OK", desc, nullptr);
    mem_deref(desc);
    if (err) {
      result = kErrStack;
      return;
    }
    m_answered = true;
    RaiseState(SessionState::kAnswering);
    StartMedia();
    result = S_OK;
  });
  return result;
}

// Works before and after the answer; a second call finds m_ended set and returns kErrInvalidState
// without another event.
HRESULT SipSession::Terminate(TerminateReason reason) {
  HRESULT result = kErrInvalidState;
  m_loop->Call([&] {
    if (m_ended) return;
    if (m_sess && !m_answered) {
      const auto [code, text] = RefusalFor(reason);
      sipsess_reject(m_sess, code, text, nullptr);
    }
    // Dropping an answered session sends BYE.
    Close();
    m_ended = true;
    RaiseState(SessionState::kDisconnected);
    result = S_OK;
  });
  return result;
}

// Shared by OnClose and the owner's clean-up. After Terminate it only repeats Close, which does
// nothing the second time, and raises no event.
void SipSession::Drop() {
  Close();
  if (!m_ended) {
    m_ended = true;
    RaiseState(SessionState::kDisconnected);
  }
}

HRESULT SipSession::GetType(SessionType* type) {
  if (!type) return E_POINTER;
  *type = SessionType::kPcToPc;
  return S_OK;
}

// The counters are atomics, so this needs no trip to the stack's thread. Each is read separately,
// so the figures may be a packet apart.
MediaStats SipSession::GetMediaStats() const {
  return MediaStats{m_rtpSent.load(), m_rtpReceived.load(), m_rtpDropped.load(), m_localRtpPort.load(),
                    m_remoteRtpPort.load()};
}

bool SipSession::InDialog(const sip_msg* msg) const {
  return m_sess && sipsess_dialog(m_sess) && sip_dialog_cmp(sipsess_dialog(m_sess), msg);
}

HRESULT SipSession::Hold(long) { return Modify(SDP_SENDONLY); }
HRESULT SipSession::UnHold(long) { return Modify(SDP_SENDRECV); }

// S_OK means only that the new offer was handed to the stack. The far end's verdict comes later in
// OnAnswer, which uses m_directionBeforeOffer to go back if its answer is refused.
HRESULT SipSession::Modify(int direction) {
  HRESULT result = kErrInvalidState;
  m_loop->Call([&] {
    if (!m_sess || !m_answered || m_ended) return;
    const sdp_dir before = sdp_media_ldir(m_media);
    m_directionBeforeOffer = before;
    sdp_media_set_ldir(m_media, static_cast<sdp_dir>(direction));
    mbuf* desc = nullptr;
    int err = sdp_encode(&desc, m_sdp, true);
    if (!err) err = sipsess_modify(m_sess, desc);
    mem_deref(desc);
    if (err) {
      // Nothing was offered, so our side must not go on as if held or resumed.
      sdp_media_set_ldir(m_media, before);
      result = kErrStack;
      return;
    }
    result = S_OK;
  });
  return result;
}

void SipSession::StartMedia() {
  if (m_sendTimer) return;
  m_audio = std::make_unique<AudioPort>();
  m_sendTimer = std::make_unique<tmr>();
  tmr_init(m_sendTimer.get());
  tmr_start(m_sendTimer.get(), kFrameMs, &SipSession::OnSendTimer, this);
}

// The timer is cancelled before it is freed, since the loop still links to a running one, and
// before the audio port goes, since OnSendTimer uses the port unchecked.
void SipSession::StopMedia() {
  if (m_sendTimer) {
    tmr_cancel(m_sendTimer.get());
    m_sendTimer.reset();
  }
  m_audio.reset();
}

// May be called repeatedly: mem_deref accepts null and returns null, which clears each pointer.
// m_media belongs to m_sdp, so it is only forgotten, not released.
void SipSession::Close() {
  StopMedia();
  m_sess = static_cast<sipsess*>(mem_deref(m_sess));
  m_rtp = static_cast<struct rtp_sock*>(mem_deref(m_rtp));
  m_media = nullptr;
  m_sdp = static_cast<sdp_session*>(mem_deref(m_sdp));
}

int SipSession::TakeDescription(const sip_msg* msg, bool offer) {
  const std::string_view text(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb));
  std::string why = CheckSessionDescription(text);
  // A text that fails this first check never reaches the decoder, so the session is unchanged and
  // needs no restoring.
  int err = why.empty() ? 0 : EPROTO;
  if (!err) {
    err = sdp_decode(m_sdp, msg->mb, offer);
    if (err) {
      char name[64] = {0};
      why = std::string("the SIP stack cannot read it (") + str_error(err, name, sizeof(name)) + ")";
    } else if (sdp_media_rport(m_media) != 0) {
      // Judged again as the stack read it: this is where media would go.
      why = CheckRemoteAddress(sdp_media_raddr(m_media));
      if (!why.empty()) err = EPROTO;
    }
    if (err) RestoreDescription();
  }
  if (err) {
    char from[64] = "?";
    sa_ntop(&msg->src, from, sizeof(from));
    LogLine(std::string("SIP ") + (offer ? "offer" : "answer") + " from " + from + " refused: " + why);
    return err;
  }
  // Stored only once everything has passed; until here m_taken must hold the previous description
  // for RestoreDescription.
  m_taken.assign(text);
  m_takenOffer = offer;
  m_remoteRtpPort = sdp_media_rport(m_media);
  return 0;
}

void SipSession::RestoreDescription() {
  // The extra byte keeps the size above zero when nothing has been taken yet.
  mbuf* taken = mbuf_alloc(m_taken.size() + 1);
  int err =
      taken ? mbuf_write_mem(taken, reinterpret_cast<const std::uint8_t*>(m_taken.data()), m_taken.size()) : ENOMEM;
  if (!err) {
    // Writing left the position at the end, and the decoder reads from the position on.
    taken->pos = 0;
    err = sdp_decode(m_sdp, taken, m_takenOffer);
  }
  if (err) {
    // Not expected (it was read once). An empty description clears what
    // the refused one set: no media rather than media to where it pointed.
    LogLine("SIP session: the last description taken could not be read again; the media stops");
    m_taken.clear();
    if (taken) {
      mbuf_reset(taken);
      sdp_decode(m_sdp, taken, m_takenOffer);
    }
    m_remoteRtpPort = 0;
  }
  mem_deref(taken);
}

int SipSession::OnOffer(mbuf** descp, const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipSession*>(arg);
  int err = self->TakeDescription(msg, true);
  if (err) return err;
  return sdp_encode(descp, self->m_sdp, false);
}

int SipSession::OnAnswer(const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipSession*>(arg);
  const int err = self->TakeDescription(msg, false);
  // An offer whose answer is refused changes nothing: our side goes back
  // to the direction it had before it (the hold, say, did not happen).
  if (err && self->m_media) sdp_media_set_ldir(self->m_media, static_cast<sdp_dir>(self->m_directionBeforeOffer));
  return err;
}

// Media has been running since Answer; this event only reports that the far end confirmed the
// call.
void SipSession::OnEstablished(const sip_msg*, void* arg) {
  static_cast<SipSession*>(arg)->RaiseState(SessionState::kConnected);
}

void SipSession::OnClose(int, const sip_msg*, void* arg) {
  auto* self = static_cast<SipSession*>(arg);
  // Keep the object alive while it tidies up: the far end's BYE may drop
  // the last reference held by the registration.
  std::shared_ptr<SipSession> keep = self->shared_from_this();
  self->Drop();
}

bool SipSession::FromFarEnd(const sa* src) {
  if (!m_answered || !m_media) return false;
  // No stream (not described yet, or removed with port 0): nobody's media
  // is taken, and nobody becomes the far end by sending first.
  if (sdp_media_rport(m_media) == 0) return false;
  // The address and port the far end's description gave for its media.
  const sa* negotiated = sdp_media_raddr(m_media);
  // Address and port must both match: with port 4000 negotiated, a packet from port 4002 of the
  // same host is refused. The "any" address names no host, so it falls through to the latch.
  if (negotiated && sa_isset(negotiated, SA_ALL) && !sa_is_any(negotiated)) return sa_cmp(src, negotiated, SA_ALL);
  // None usable: the first source after the answer is the far end.
  if (!m_latchedSource) {
    // Kept for the rest of the call; nothing resets it.
    m_latchedSource = std::make_unique<sa>(*src);
    return true;
  }
  return sa_cmp(src, m_latchedSource.get(), SA_ALL);
}

// m_rtpDropped counts packets from the wrong source or before the answer. Those that arrive while
// we do not receive, or with another payload type, are discarded without being counted.
void SipSession::OnRtp(const sa* src, const rtp_header* hdr, mbuf* mb, void* arg) {
  auto* self = static_cast<SipSession*>(arg);
  // Media from anyone else (a stranger who found the port) is not played.
  if (!src || !self->FromFarEnd(src)) {
    ++self->m_rtpDropped;
    return;
  }
  if (!self->m_media || !Receives(sdp_media_dir(self->m_media))) return;
  if (hdr->pt != kPcmuPayload) return;
  ++self->m_rtpReceived;
  if (!self->m_audio) return;
  // Mu-law has one byte per sample, so a 160-byte payload gives 160 samples.
  std::vector<std::int16_t> pcm(mbuf_get_left(mb));
  const std::uint8_t* bytes = mbuf_buf(mb);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = g711_u2l[bytes[i]];
  self->m_audio->Play(pcm.data(), pcm.size());
}

void SipSession::OnSendTimer(void* arg) {
  auto* self = static_cast<SipSession*>(arg);
  // A libre timer fires once. It is set again before the early returns below, or a hold would end
  // sending for good.
  tmr_start(self->m_sendTimer.get(), kFrameMs, &SipSession::OnSendTimer, self);
  if (!self->m_rtp || !self->m_media || !Sends(sdp_media_dir(self->m_media))) return;
  const sa* remote = sdp_media_raddr(self->m_media);
  if (!remote || !sa_isset(remote, SA_ALL)) return;
  const std::vector<std::int16_t> frame = self->m_audio->TakeFrame();
  // Room is left in front of the payload because rtp_send writes the RTP header there.
  mbuf* mb = mbuf_alloc(kRtpHeader + frame.size());
  if (!mb) return;
  mb->pos = kRtpHeader;
  mb->end = kRtpHeader;
  for (std::int16_t sample : frame) {
    // -32768 has no mu-law code of its own; the encoder wants -32767.
    mbuf_write_u8(mb, g711_pcm2ulaw(std::max<std::int16_t>(sample, -32767)));
  }
  // Writing the samples moved the position to the end; rtp_send expects it at the payload's start.
  mb->pos = kRtpHeader;
  if (rtp_send(self->m_rtp, remote, false, self->m_firstPacket, kPcmuPayload, self->m_timestamp, mb) == 0) {
    ++self->m_rtpSent;
  }
  mem_deref(mb);
  self->m_firstPacket = false;
  // The RTP clock counts samples: 160 more for a 20 ms frame. It advances even when the send
  // failed, so the far end sees a gap and later frames keep their time.
  self->m_timestamp += static_cast<std::uint32_t>(frame.size());
}

}  // namespace rtc
