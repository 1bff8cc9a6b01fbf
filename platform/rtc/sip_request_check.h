#pragma once

// What the agent checks in a request before the SIP stack acts on it. The
// stack's parser lets some faults through (numbers it reads modulo 2^32 or
// as 0) and drops other requests without an answer (a CSeq it cannot read);
// RFC 3261 wants 400 for both.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sip_msg;
struct sa;

namespace rtc {

struct SipRefusal {
  std::uint16_t status;
  const char* reason;
  // The request has no CSeq to copy: the answer carries "CSeq: 0 <method>"
  // so that the sender can still match it.
  bool noCSeq = false;
};

// The answer an INVITE the stack decoded gets instead of being taken, if
// any: no CSeq, a CSeq that is not exactly "<32-bit number> <the request's
// method>", a Content-Length that is not a 32-bit number or is more than
// the datagram holds (400); Max-Forwards 0 (483).
std::optional<SipRefusal> CheckInvite(const sip_msg* msg);

// A datagram the stack's parser refused. When it is a request whose fault is
// its CSeq (no number, no method), the request decoded without its CSeq
// lines, to be answered 400 (a mem object: mem_deref it); otherwise null
// (dropped, as the stack drops it). Responses and ACKs are never answered.
sip_msg* DecodeWithoutCSeq(const std::uint8_t* data, std::size_t size);

// Whether the request line or a header line of `msg` holds a NUL byte
// (the stack's parser takes them; RFC 3261 allows none there).
bool HeaderHasNul(const sip_msg* msg);

// A datagram the stack's parser refused whose request line names another
// SIP version than 2.0: the request decoded with 2.0 in its place, to be
// answered 505 (a mem object: mem_deref it); otherwise null. ACKs and
// requests without a Via (no answer could reach their sender) give null.
sip_msg* DecodeOtherVersion(const std::uint8_t* data, std::size_t size);

// Why a session description (an offer or an answer) may not be taken, or
// empty when it may: a NUL byte; an "m=" port that is not a number of at
// most 65535; a "c=" line that does not name one unicast address (a
// multicast one, with or without a TTL, the broadcast address or the
// broadcast address of one of this machine's networks, an IPv4-mapped IPv6
// address of any of these, a host name, or an address type other than IP4
// and IP6); a stream with no "c=" line of its own or at session level.
// Lines end at CR, LF or CRLF, as the SIP stack's reader ends them. Media
// is sent only where a description that passed this named.
std::string CheckSessionDescription(std::string_view sdp);

// Why media may not be sent to `address` as the stack decoded it from a
// description, or empty when it may (the judgement of the "c=" lines
// above, on what the stack made of them).
std::string CheckRemoteAddress(const sa* address);

}  // namespace rtc
