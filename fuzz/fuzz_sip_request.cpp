// A datagram on the SIP agent's socket, as the agent checks it: the stack's
// parser reads it; one the parser refuses may still be a request whose CSeq
// alone is bad (answered 400), and a decoded INVITE is checked for the
// faults the parser lets through. Neither check may crash, and a request
// taken for a bad CSeq has no CSeq left and is never a response or an ACK.
//
// Input: the datagram's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtc/re_include.h"
#include "rtc/sip_request_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbuf* buffer = mbuf_alloc(size ? size : 1);
  if (!buffer) return 0;
  mbuf_write_mem(buffer, data, size);
  buffer->pos = 0;
  sip_msg* msg = nullptr;
  if (sip_msg_decode(&msg, buffer) == 0) {
    if (msg->req && pl_strcmp(&msg->met, "INVITE") == 0) {
      const auto refusal = rtc::CheckInvite(msg);
      if (refusal && refusal->status != 400 && refusal->status != 483) std::abort();
    }
    mem_deref(msg);
  } else if (sip_msg* request = rtc::DecodeWithoutCSeq(data, size)) {
    if (!request->req || pl_strcmp(&request->met, "ACK") == 0) std::abort();
    if (sip_msg_hdr(request, SIP_HDR_CSEQ)) std::abort();
    mem_deref(request);
  }
  mem_deref(buffer);
  return 0;
}
