// A datagram on the SIP agent's socket, as the agent checks it: the stack's
// parser reads it; one the parser refuses may still be a request of
// another SIP version (answered 505) or one whose CSeq alone is bad
// (answered 400); a decoded request is checked for NUL bytes in its header
// lines, a decoded INVITE for the faults the parser lets through, and a
// body (or, for a datagram that is no message, the datagram itself) as a
// session description. None of the checks may crash; a request taken for
// a bad CSeq has no CSeq left and is never a response or an ACK; one taken
// for its version has a Via to answer along and is never an ACK; and a
// description the check lets through names no address for the media that
// the check refuses once the stack has read it.
//
// Input: the datagram's bytes.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtc/re_include.h"
#include "rtc/sip_request_check.h"

namespace {

void CheckDescription(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!rtc::CheckSessionDescription(text).empty()) return;
  // Read by the stack as the call reads an offer: into a session with one
  // audio stream of our own.
  sa local;
  sa_set_str(&local, "127.0.0.1", 0);
  sdp_session* session = nullptr;
  sdp_media* media = nullptr;
  mbuf* buffer = mbuf_alloc(size ? size : 1);
  if (buffer && sdp_session_alloc(&session, &local) == 0 &&
      sdp_media_add(&media, session, "audio", 20000, "RTP/AVP") == 0 && mbuf_write_mem(buffer, data, size) == 0) {
    buffer->pos = 0;
    if (sdp_decode(session, buffer, true) == 0 && sdp_media_rport(media) != 0 &&
        !rtc::CheckRemoteAddress(sdp_media_raddr(media)).empty()) {
      std::abort();
    }
  }
  mem_deref(buffer);
  mem_deref(session);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbuf* buffer = mbuf_alloc(size ? size : 1);
  if (!buffer) return 0;
  mbuf_write_mem(buffer, data, size);
  buffer->pos = 0;
  sip_msg* msg = nullptr;
  if (sip_msg_decode(&msg, buffer) == 0) {
    (void)rtc::HeaderHasNul(msg);
    if (msg->req && pl_strcmp(&msg->met, "INVITE") == 0) {
      const auto refusal = rtc::CheckInvite(msg);
      if (refusal && refusal->status != 400 && refusal->status != 483) std::abort();
    }
    CheckDescription(mbuf_buf(msg->mb), mbuf_get_left(msg->mb));
    mem_deref(msg);
  } else {
    if (sip_msg* request = rtc::DecodeOtherVersion(data, size)) {
      if (!request->req || pl_strcmp(&request->met, "ACK") == 0) std::abort();
      if (!sip_msg_hdr(request, SIP_HDR_VIA)) std::abort();
      (void)rtc::HeaderHasNul(request);
      mem_deref(request);
    }
    if (sip_msg* request = rtc::DecodeWithoutCSeq(data, size)) {
      if (!request->req || pl_strcmp(&request->met, "ACK") == 0) std::abort();
      if (sip_msg_hdr(request, SIP_HDR_CSEQ)) std::abort();
      mem_deref(request);
    }
    CheckDescription(data, size);
  }
  mem_deref(buffer);
  return 0;
}
