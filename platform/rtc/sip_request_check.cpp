#include "rtc/sip_request_check.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/re_include.h"

namespace rtc {
namespace {

std::string_view View(const pl& text) { return text.p ? std::string_view(text.p, text.l) : std::string_view(); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decimal number of at most 32 bits, digits only; the rest of `text`
// after it in `rest`.
bool ReadUint32(std::string_view text, std::string_view* rest, std::uint32_t* number = nullptr) {
  std::size_t i = 0;
  std::uint64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > 0xFFFFFFFFu) return false;
    ++i;
  }
  if (i == 0) return false;
  *rest = text.substr(i);
  if (number) *number = static_cast<std::uint32_t>(value);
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

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// The broadcast addresses of this machine's networks (network order).
std::vector<std::uint32_t> LocalBroadcasts() {
  std::vector<std::uint32_t> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
    if (mask->sin_addr.s_addr == 0xFFFFFFFFu) continue;  // a single host: no broadcast
    out.push_back(address->sin_addr.s_addr | ~mask->sin_addr.s_addr);
  }
  freeifaddrs(list);
  return out;
}

// Why media may not be sent to the IPv4 address `v4` (network order), or
// empty when it may: multicast, the broadcast address, or the broadcast
// address of one of this machine's networks.
std::string CheckV4(in_addr v4) {
  const std::uint32_t host = ntohl(v4.s_addr);
  if ((host >> 28) == 0xE) return "a multicast connection address";
  if (host == 0xFFFFFFFFu) return "the broadcast address as connection address";
  if (host != 0) {
    for (std::uint32_t broadcast : LocalBroadcasts()) {
      if (broadcast == v4.s_addr) return "a network's broadcast address as connection address";
    }
  }
  return {};
}

// As CheckV4 for an IPv6 address. An IPv4-mapped one (::ffff:a.b.c.d) is
// sent to as the IPv4 address it maps, and judged as that.
std::string CheckV6(const in6_addr& v6) {
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    in_addr v4{};
    std::memcpy(&v4.s_addr, &v6.s6_addr[12], 4);
    return CheckV4(v4);
  }
  if (v6.s6_addr[0] == 0xFF) return "a multicast connection address";
  return {};
}

// "IN IP4 <address>" or "IN IP6 <address>" naming one unicast address.
std::string CheckConnection(std::string_view value) {
  const std::vector<std::string_view> words = Words(value);
  if (words.size() != 3 || words[0] != "IN") return "a connection line that is not \"IN <type> <address>\"";
  const std::string address(words[2]);
  // A TTL or an address count ("/127") is given for multicast addresses
  // only.
  if (address.find('/') != std::string::npos) return "a multicast connection address";
  if (words[1] == "IP4") {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) != 1) return "a connection address that is not an IPv4 address";
    return CheckV4(v4);
  }
  if (words[1] == "IP6") {
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return "a connection address that is not an IPv6 address";
    return CheckV6(v6);
  }
  return "a connection address of an unknown type";
}

// "<media> <port>[/<count>] <protocol> <format>..." with a port of at most
// 65535.
std::string CheckMedia(std::string_view value) {
  const std::vector<std::string_view> words = Words(value);
  if (words.size() < 4) return "a media line that is not \"<media> <port> <protocol> <format>\"";
  std::string_view port = words[1];
  const std::size_t slash = port.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rest;
    if (!ReadUint32(port.substr(slash + 1), &rest) || !rest.empty()) return "a media port count that is not a number";
    port = port.substr(0, slash);
  }
  std::string_view rest;
  std::uint32_t number = 0;
  if (!ReadUint32(port, &rest, &number) || !rest.empty()) return "a media port that is not a number";
  if (number > 65535) return "a media port beyond 65535";
  // The stack finds the port by a pattern of its own, which can pick
  // another word than the one above, and keeps only its low 16 bits: the
  // port as it reads it must be in range too.
  pl name, stackPort, proto, formats;
  if (re_regex(value.data(), value.size(), "[a-z]+ [^ ]+ [^ ]+[^]*", &name, &stackPort, &proto, &formats) == 0) {
    const std::string_view digits = View(stackPort);
    if (digits.find_first_not_of("0123456789") == std::string_view::npos &&
        (!ReadUint32(digits, &rest, &number) || number > 65535)) {
      return "a media port beyond 65535";
    }
  }
  return {};
}

}  // namespace

bool HeaderHasNul(const sip_msg* msg) {
  if (!msg || !msg->mb) return false;
  // The decoded text runs from the start line to the body.
  const char* start = msg->req ? msg->met.p : msg->ver.p;
  const char* body = reinterpret_cast<const char*>(mbuf_buf(msg->mb));
  if (!start || !body || body < start) return false;
  return std::memchr(start, '\0', static_cast<std::size_t>(body - start)) != nullptr;
}

sip_msg* DecodeOtherVersion(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos) return nullptr;
  std::string_view line = text.substr(0, lineEnd);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // "<method> <uri> SIP/<version>", single spaces (RFC 3261 7.1).
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || first == 0 || second == first + 1) return nullptr;
  const std::string_view method = line.substr(0, first);
  const std::string_view version = line.substr(second + 1);
  for (char c : method) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("-.!%*_+`'~", c)) return nullptr;
  }
  // The version text is case-insensitive: "sip/2.0" is 2.0, which the
  // stack does not take; it is not another version either.
  if (version.size() < 5 || !EqualsNoCase(version.substr(0, 4), "SIP/") || EqualsNoCase(version, "SIP/2.0") ||
      version.find(' ') != std::string_view::npos) {
    return nullptr;
  }
  std::string mended;
  mended.reserve(size + 8);
  mended.append(text.substr(0, second + 1)).append("SIP/2.0").append(text.substr(second + 1 + version.size()));
  sip_msg* msg = Decode(reinterpret_cast<const std::uint8_t*>(mended.data()), mended.size());
  if (msg && (!msg->req || pl_strcmp(&msg->met, "ACK") == 0 || !sip_msg_hdr(msg, SIP_HDR_VIA))) {
    msg = static_cast<sip_msg*>(mem_deref(msg));
  }
  return msg;
}

std::string CheckSessionDescription(std::string_view sdp) {
  if (sdp.find('\0') != std::string_view::npos) return "a NUL byte in the session description";
  // Lines end at a CR, an LF or both, as the stack's reader ends them: a
  // lone CR starts a line the stack acts on.
  bool sessionConnection = false;
  bool inMedia = false;
  bool mediaConnection = false;
  const char* const noConnection = "a media stream without a connection address";
  std::size_t at = 0;
  while (at < sdp.size()) {
    std::size_t end = sdp.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = sdp.size();
    const std::string_view line = sdp.substr(at, end - at);
    at = end + 1;
    std::string why;
    if (line.rfind("c=", 0) == 0) {
      why = CheckConnection(line.substr(2));
      (inMedia ? mediaConnection : sessionConnection) = true;
    } else if (line.rfind("m=", 0) == 0) {
      if (inMedia && !mediaConnection && !sessionConnection) return noConnection;
      why = CheckMedia(line.substr(2));
      inMedia = true;
      mediaConnection = false;
    }
    if (!why.empty()) return why;
  }
  // Each stream has its address, its own or the session's (RFC 4566 5.7).
  if (inMedia && !mediaConnection && !sessionConnection) return noConnection;
  return {};
}

std::string CheckRemoteAddress(const sa* address) {
  if (!address) return {};
  if (sa_af(address) == AF_INET) {
    in_addr v4{};
    v4.s_addr = htonl(sa_in(address));
    return CheckV4(v4);
  }
  if (sa_af(address) == AF_INET6) {
    in6_addr v6{};
    sa_in6(address, v6.s6_addr);
    return CheckV6(v6);
  }
  return {};
}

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
