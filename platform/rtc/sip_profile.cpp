/*
 * Turns provisioning XML into a SipProfile while keeping the password out of freed memory.
 * ParseSipProfile hands expat the whole text in one call; the start and end handlers share a
 * ParseState, whose depth decides which elements count, and the collected values are judged only
 * once parsing has succeeded. Expat allocates through the wiping functions here, while the
 * profile's moves and destructor wipe its own password string.
 */
#include "rtc/sip_profile.h"

#include <expat.h>
#include <string.h>

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rtc {

SipProfile::SipProfile(SipProfile&& other) noexcept
    : key(std::move(other.key)),
      account(std::move(other.account)),
      password(std::move(other.password)),
      uri(std::move(other.uri)),
      displayName(std::move(other.displayName)),
      registrarHost(std::move(other.registrarHost)),
      registrarPort(other.registrarPort),
      protocol(std::move(other.protocol)) {
  WipeText(other.password);
}

SipProfile& SipProfile::operator=(SipProfile&& other) noexcept {
  // Without this check a self-assignment would wipe the password before reading it.
  if (this == &other) return *this;
  // Comes before the move, which may free the old buffer with the old password still in it.
  WipeText(password);
  key = std::move(other.key);
  account = std::move(other.account);
  password = std::move(other.password);
  uri = std::move(other.uri);
  displayName = std::move(other.displayName);
  registrarHost = std::move(other.registrarHost);
  registrarPort = other.registrarPort;
  protocol = std::move(other.protocol);
  WipeText(other.password);
  return *this;
}

SipProfile::~SipProfile() { WipeText(password); }

void WipeText(std::string& text) {
  // data()[capacity()] is the terminator's place: it belongs to the buffer too.
  explicit_bzero(text.data(), text.capacity() + 1);
  text.clear();
}

namespace {

// The parser's memory: every block is wiped before it is freed or left
// behind by a reallocation, since the parser copies the whole text (and
// with it the password) into buffers of its own.
struct alignas(std::max_align_t) BlockHeader {
  // Bytes asked for, header excluded. Free and realloc are given only a pointer, so the length to
  // wipe travels in front of the block.
  std::size_t size;
};

void* WipingMalloc(std::size_t size) {
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  // The header's size is a multiple of the strictest alignment, so the address just past it is
  // aligned as malloc's own result would be.
  return header + 1;
}

void WipingFree(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  explicit_bzero(block, header->size);
  std::free(header);
}

void* WipingRealloc(void* block, std::size_t size) {
  if (!block) return WipingMalloc(size);
  // A fresh block each time, since std::realloc could move the data and free the old bytes
  // unwiped. On failure the old block stays valid, as realloc's contract demands.
  void* moved = WipingMalloc(size);
  if (!moved) return nullptr;
  const std::size_t old = (static_cast<BlockHeader*>(block) - 1)->size;
  // Growing from 100 to 200 bytes copies 100, and shrinking from 200 to 100 also copies 100.
  std::memcpy(moved, block, old < size ? old : size);
  WipingFree(block);
  return moved;
}

const XML_Memory_Handling_Suite kWipingMemory = {&WipingMalloc, &WipingRealloc, &WipingFree};

struct ParseState {
  SipProfile profile;
  bool sawProvision = false;
  bool sawUser = false;
  std::string registrarAddress;
  std::string proxyAddress;
  int depth = 0;
  bool failed = false;
};

const char* Attr(const XML_Char** attrs, const char* name) {
  // Expat passes names and values alternately, ended by a null pointer.
  for (int i = 0; attrs[i] && attrs[i + 1]; i += 2) {
    if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
  }
  return nullptr;
}

std::string AttrOr(const XML_Char** attrs, const char* name) {
  const char* value = Attr(attrs, name);
  return value ? std::string(value) : std::string();
}

// Into the field itself: a temporary string would keep a copy.
void AssignAttr(const XML_Char** attrs, const char* name, std::string* field) {
  const char* value = Attr(attrs, name);
  // A repeated user element overwrites the first, so the old password goes before assign can
  // replace its buffer. A missing attribute leaves the field empty.
  WipeText(*field);
  if (value) field->assign(value);
}

void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* st = static_cast<ParseState*>(data);
  // Counted before any return so that OnEnd's decrement stays balanced; the root element is at
  // depth 1.
  ++st->depth;
  // Nesting beyond what a profile has is refused rather than walked.
  if (st->depth > 8) {
    st->failed = true;
    return;
  }
  if (std::strcmp(name, "provision") == 0 && st->depth == 1) {
    st->sawProvision = true;
    st->profile.key = AttrOr(attrs, "key");
  } else if (std::strcmp(name, "user") == 0 && st->depth == 2) {
    st->sawUser = true;
    st->profile.account = AttrOr(attrs, "account");
    AssignAttr(attrs, "password", &st->profile.password);
    st->profile.uri = AttrOr(attrs, "uri");
    st->profile.displayName = AttrOr(attrs, "name");
  } else if (std::strcmp(name, "sipsrv") == 0 && st->depth == 2) {
    const std::string role = AttrOr(attrs, "role");
    const std::string protocol = AttrOr(attrs, "protocol");
    // An element without a protocol keeps the one given earlier; otherwise the last one wins,
    // whatever its role.
    if (!protocol.empty()) st->profile.protocol = protocol;
    if (role == "registrar") st->registrarAddress = AttrOr(attrs, "addr");
    if (role == "proxy") st->proxyAddress = AttrOr(attrs, "addr");
  }
}

void OnEnd(void* data, const XML_Char*) { --static_cast<ParseState*>(data)->depth; }

// Splits "host[:port]"; false for an empty host or a bad port.
bool SplitHostPort(const std::string& address, std::string* host, int* port) {
  const std::size_t colon = address.rfind(':');
  *host = colon == std::string::npos ? address : address.substr(0, colon);
  if (host->empty()) return false;
  for (char c : *host) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
    if (!ok) return false;
  }
  // Leaves the port untouched, so the profile's default of 5060 stands.
  if (colon == std::string::npos) return true;
  const std::string digits = address.substr(colon + 1);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing text such as "5060x"; a bare colon leaves no digits, which
  // from_chars reports as an error.
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

}  // namespace

std::optional<SipProfile> ParseSipProfile(std::string_view xml) {
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
      XML_ParserCreate_MM("UTF-8", &kWipingMemory, nullptr), &XML_ParserFree);
  if (!parser) return std::nullopt;
  ParseState st;
  XML_SetUserData(parser.get(), &st);
  XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
  if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
    return std::nullopt;
  }
  if (st.failed || !st.sawProvision || !st.sawUser || st.profile.uri.empty()) return std::nullopt;
  // The proxy is only a fallback; with neither address, SplitHostPort refuses the empty host.
  const std::string& address = st.registrarAddress.empty() ? st.proxyAddress : st.registrarAddress;
  if (!SplitHostPort(address, &st.profile.registrarHost, &st.profile.registrarPort)) return std::nullopt;
  if (st.profile.protocol != "udp" && st.profile.protocol != "UDP") return std::nullopt;
  // Moved out: the state's copy is wiped as it goes.
  return std::optional<SipProfile>(std::move(st.profile));
}

}  // namespace rtc
