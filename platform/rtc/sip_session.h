#pragma once

// SipSession: one call taken from an INVITE, with its offer and answer, its
// RTP socket carrying G.711 mu-law and the audio port. The libre objects
// live on the stack's thread; the UI thread's operations are handed there
// and wait for their result.

#include <atomic>
#include <memory>
#include <string>

#include "rtc/rtc_client.h"

struct sipsess;
struct sipsess_sock;
struct sip_msg;
struct sdp_session;
struct sdp_media;
struct rtp_sock;
struct mbuf;
struct sa;
struct rtp_header;
struct tmr;

namespace rtc {

class AudioPort;
class ReLoop;
class RtcEventPump;

class SipSession : public IRTCSession, private IRTCSessionCallControl, public std::enable_shared_from_this<SipSession> {
 public:
  SipSession(std::shared_ptr<ReLoop> loop, std::shared_ptr<RtcEventPump> pump);
  ~SipSession() override;

  // Stack thread: takes the INVITE (180 Ringing). Non-zero on failure (the
  // caller then refuses the request).
  int Take(sipsess_sock* sock, const sip_msg* msg, const std::string& localIp, const std::string& user);
  // Stack thread: ends the session without events (the registration goes).
  void Drop();
  // Stack thread: the session has ended (refused, hung up or dropped).
  bool Ended() const { return m_ended; }
  // Stack thread: whether `msg` is a request inside this call's dialog.
  bool InDialog(const sip_msg* msg) const;

  HRESULT Answer() override;
  HRESULT Terminate(TerminateReason reason) override;
  HRESULT GetType(SessionType* type) override;
  IRTCSessionCallControl* CallControl() override { return this; }
  std::u16string RemoteHost() const override { return m_remoteHost; }
  MediaStats GetMediaStats() const override;

  HRESULT Hold(long flags) override;
  HRESULT UnHold(long flags) override;

 private:
  HRESULT Modify(int direction);
  void RaiseState(SessionState state);
  void StartMedia();
  void StopMedia();
  void Close();  // stack thread: frees every libre object
  // Stack thread: takes the far end's description from `msg` (an offer, or
  // the answer to ours) when it names its media validly and the stack can
  // read it; non-zero (and the session's media left as it was) when not.
  int TakeDescription(const sip_msg* msg, bool offer);
  // Stack thread: puts back what the last description taken said (nothing
  // when none was), after the stack read part of one that was refused.
  void RestoreDescription();
  // Stack thread: whether a packet from `src` is the far end's media.
  bool FromFarEnd(const sa* src);

  static int OnOffer(mbuf** descp, const sip_msg* msg, void* arg);
  static int OnAnswer(const sip_msg* msg, void* arg);
  static void OnEstablished(const sip_msg* msg, void* arg);
  static void OnClose(int err, const sip_msg* msg, void* arg);
  static void OnRtp(const sa* src, const rtp_header* hdr, mbuf* mb, void* arg);
  static void OnSendTimer(void* arg);

  std::shared_ptr<ReLoop> m_loop;
  std::shared_ptr<RtcEventPump> m_pump;
  std::u16string m_remoteHost;
  sipsess* m_sess = nullptr;
  sdp_session* m_sdp = nullptr;
  sdp_media* m_media = nullptr;
  struct rtp_sock* m_rtp = nullptr;
  std::unique_ptr<tmr> m_sendTimer;
  std::unique_ptr<AudioPort> m_audio;
  std::uint32_t m_timestamp = 0;
  bool m_firstPacket = true;
  bool m_answered = false;
  bool m_ended = false;
  std::atomic<std::uint64_t> m_rtpSent{0};
  std::atomic<std::uint64_t> m_rtpReceived{0};
  std::atomic<std::uint64_t> m_rtpDropped{0};
  std::atomic<std::uint16_t> m_localRtpPort{0};
  std::atomic<std::uint16_t> m_remoteRtpPort{0};
  // The last description taken from the far end, and whether it was an
  // offer: the stack's reader changes the session as it goes, even in one
  // it then fails on, and reading this again undoes that.
  std::string m_taken;
  bool m_takenOffer = false;
  // Our direction before our last offer, for an answer that is refused.
  int m_directionBeforeOffer = 0;
  // Where the far end's media comes from when its answer gave no usable
  // address: the first source after the answer (symmetric RTP).
  std::unique_ptr<sa> m_latchedSource;
};

}  // namespace rtc
