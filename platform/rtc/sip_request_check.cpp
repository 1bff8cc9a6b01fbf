#include "rtc/sip_request_check.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "rtc/re_include.h"

namespace rtc {
namespace {

std::string_view View(const pl& text) { return text.p ? std::string_view(text.p, text.l) : std::string_view(); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decimal number of at most 32 bits, digits only; the rest of `text`
// after it in `rest`.
bool ReadUint32(std::string_view text, std::string_view* rest) {
  std::size_t i = 0;
  std::uint64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > 0xFFFFFFFFu) return false;
    ++i;
  }
  if (i == 0) return false;
  *rest = text.substr(i);
  return true;
}

// "<number> <method>" with the request's method, nothing more.
bool CSeqIsExact(std::string_view value, std::string_view method) {
  std::string_view rest;
  if (!ReadUint32(value, &rest)) return false;
  std::size_t i = 0;
  while (i < rest.size() && IsSpace(rest[i])) ++i;
  if (i == 0) return false;
  rest.remove_prefix(i);
  while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
  return rest == method;
}

bool LengthIsNumber(std::string_view value) {
  std::string_view rest;
  return ReadUint32(value, &rest) && rest.empty();
}

// Header names compare without regard to case (RFC 3261 7.3.1).
bool IsCSeqLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
  constexpr std::string_view kName = "cseq";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kName[i]) return false;
  }
  return true;
}

sip_msg* Decode(const std::uint8_t* data, std::size_t size) {
  mbuf* buffer = mbuf_alloc(size ? size : 1);
  if (!buffer) return nullptr;
  sip_msg* msg = nullptr;
  if (mbuf_write_mem(buffer, data, size) == 0) {
    buffer->pos = 0;
    if (sip_msg_decode(&msg, buffer) != 0) msg = nullptr;
  }
  mem_deref(buffer);  // the message holds its own reference
  return msg;
}

}  // namespace

std::optional<SipRefusal> CheckInvite(const sip_msg* msg) {
  // Every request carries its sequence number and method (RFC 3261 8.1.1.5).
  const sip_hdr* cseq = sip_msg_hdr(msg, SIP_HDR_CSEQ);
  if (!cseq) return SipRefusal{400, "Missing CSeq", true};
  if (!CSeqIsExact(View(cseq->val), View(msg->met))) return SipRefusal{400, "Bad CSeq"};
  // A body shorter than its length says was cut on the way (18.3); a length
  // that is not a number says nothing.
  if (pl_isset(&msg->clen) && (!LengthIsNumber(View(msg->clen)) || pl_u32(&msg->clen) > mbuf_get_left(msg->mb))) {
    return SipRefusal{400, "Bad Content-Length"};
  }
  // No hops left (8.2.2, 16.3).
  if (pl_isset(&msg->maxfwd) && pl_u32(&msg->maxfwd) == 0) return SipRefusal{483, "Too Many Hops"};
  return std::nullopt;
}

sip_msg* DecodeWithoutCSeq(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The header lines end at the first empty line; a folded line (starting
  // with white space) belongs to the header before it.
  std::string kept;
  kept.reserve(size);
  bool dropped = false;
  bool inCSeq = false;
  bool first = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    const bool blank = line == "\n" || line == "\r\n";
    if (blank) {
      kept.append(text.substr(at));
      break;
    }
    const bool folded = !first && (line[0] == ' ' || line[0] == '\t');
    if (!folded) inCSeq = !first && IsCSeqLine(line);
    first = false;
    if (inCSeq) {
      dropped = true;
    } else {
      kept.append(line);
    }
    at = end;
  }
  if (!dropped) return nullptr;
  sip_msg* msg = Decode(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size());
  // The stack may end the header lines elsewhere than this cut does (a
  // bare CR before the line feed, say) and find a CSeq below the one
  // dropped: the answer's own CSeq would then stand beside it, so such a
  // request is not answered at all.
  if (msg && (!msg->req || pl_strcmp(&msg->met, "ACK") == 0 || sip_msg_hdr(msg, SIP_HDR_CSEQ))) {
    msg = static_cast<sip_msg*>(mem_deref(msg));
  }
  return msg;
}

}  // namespace rtc
