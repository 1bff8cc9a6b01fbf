#include "net/request_queue.h"

#include <algorithm>
#include <utility>

#include "net/packet_types.h"
#include "net/send_buffer.h"

RequestQueue::RequestQueue() : m_replyEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

RequestQueue::~RequestQueue() {
  if (m_replyEvent) CloseHandle(m_replyEvent);
}

// ---- Outgoing ------------------------------------------------------------------------------------

void RequestQueue::Push(const CPacket& packet, const std::function<void()>& dropElsewhere) {
  auto s = m_state.Lock();
  if (packet.GetType() == PKT_FETCH_PAGE) {
    std::erase_if(s->outgoing,
                  [](const CPacket& p) { return p.GetType() == PKT_FETCH_PAGE || p.GetType() == PKT_FETCH_IMAGE; });
    if (dropElsewhere) dropElsewhere();
  }
  s->outgoing.push_back(packet);
  if (const HWND owner = packet.GetWindow()) {
    s->outgoing.back().SetRequestNumber(++s->requestCount);
    s->lastRequestNumber[owner] = s->requestCount;
  }
}

std::uint32_t RequestQueue::LastRequestNumber(HWND window) const {
  auto s = m_state.Lock();
  auto it = s->lastRequestNumber.find(window);
  return it == s->lastRequestNumber.end() ? 0 : it->second;
}

std::size_t RequestQueue::OutgoingCount() const { return m_state.Lock()->outgoing.size(); }

bool RequestQueue::IsSending() const {
  auto s = m_state.Lock();
  return s->sending || !s->outgoing.empty();
}

void RequestQueue::Clear() {
  auto s = m_state.Lock();
  s->outgoing.clear();
  s->inFlight = CPacket();
  s->pending = false;
  s->sending = false;
}

// ---- Send thread ---------------------------------------------------------------------------------

RequestQueue::Dispatch RequestQueue::TakeNext(const DispatchRules& rules, SendBuffer& buffer) {
  auto s = m_state.Lock();
  const short nextId = static_cast<short>(s->dispatchCount % 32767 + 1);
  Dispatch d;
  if (s->outgoing.empty()) {
    if (!rules.keepAlive || rules.nowMs - s->lastDispatch <= rules.idleMs) {
      if (rules.sendEvent) ResetEvent(rules.sendEvent);
      return d;
    }
    if (rules.tcp) {
      s->inFlight = CPacket(PKT_PING, nullptr);  // keep-alive, answered to nobody
      s->inFlight.SetId(nextId);
    } else {
      s->inFlight.SetType(PKT_HTTP_POLL);  // keeps the id, window and fields
    }
  } else {
    s->inFlight = std::move(s->outgoing.front());
    s->outgoing.erase(s->outgoing.begin());
    s->inFlight.SetId(nextId);
  }
  d.type = s->inFlight.GetType();
  d.id = s->inFlight.GetId();
  if (d.type == PKT_FETCH_IMAGE || d.type == PKT_FETCH_PAGE) {
    // Handed over under this lock: a new page request in between would
    // otherwise miss it in both queues. Not a dispatch: the keep-alive
    // still runs.
    if (rules.handOver) rules.handOver(s->inFlight);
    d.taken = Taken::kHandedOver;
    return d;
  }
  d.taken = Taken::kRequest;
  s->sending = true;
  if (rules.tcp) {
    s->pending = true;
    ResetEvent(m_replyEvent);
  }
  if (d.type != PKT_HTTP_POLL) d.bytes = buffer.Serialize(s->inFlight);
  return d;
}

void RequestQueue::Dispatched(DWORD nowMs) { m_state.Lock()->lastDispatch = nowMs; }

void RequestQueue::DoneSending() { m_state.Lock()->sending = false; }

void RequestQueue::CountDispatch() { ++m_state.Lock()->dispatchCount; }

void RequestQueue::SeedDispatchCount(std::uint32_t count) { m_state.Lock()->dispatchCount = count; }

HWND RequestQueue::InFlightWindow() const { return m_state.Lock()->inFlight.GetWindow(); }

short RequestQueue::InFlightType() const { return m_state.Lock()->inFlight.GetType(); }

// ---- The reply wait ----------------------------------------------------------------------------------

bool RequestQueue::IsPending() const { return m_state.Lock()->pending; }

void RequestQueue::EndWait() {
  auto s = m_state.Lock();
  s->pending = false;
  SetEvent(m_replyEvent);
}

bool RequestQueue::EndWaitIfPending() {
  auto s = m_state.Lock();
  if (!s->pending) return false;
  s->pending = false;
  return true;
}

bool RequestQueue::IsFinalReply(short requestType, short replyType) {
  switch (replyType) {
    case PKT_ERROR:
    case PKT_OK:
    case PKT_PING_REPLY:
    case PKT_HELP_TEXT:
    case PKT_LOGIN_CHALLENGE:
    case PKT_LOGIN_OK:
    case PKT_CONTACT_LIST_END:
    case PKT_BLOCK_LIST:
    case PKT_ROOM_PAGES:
    case PKT_ROOM_USERS:
    case PKT_GROUP_CHAT_OPENED:
    case PKT_GROUP_CHAT_USERS:
    case PKT_IM_ACCOUNTS:
    case PKT_EMOTICON:
      return true;
    case PKT_GROUP:
      return requestType == PKT_ADD_GROUP;
    case PKT_CONTACT:
      return requestType == PKT_ADD_CONTACT || requestType == PKT_UPDATE_CONTACT ||
             requestType == PKT_ALLOW_CONTACT_REQUEST;
    default:
      return false;
  }
}

void RequestQueue::EndWaitOnFinalReply(const CPacket& packet) {
  auto s = m_state.Lock();
  if (packet.GetId() != s->inFlight.GetId()) return;
  if (IsFinalReply(s->inFlight.GetType(), packet.GetType())) {
    s->pending = false;
    SetEvent(m_replyEvent);
  }
}

// ---- Replies -----------------------------------------------------------------------------------------------

RequestQueue::Routing RequestQueue::RoutingOf(const State& s, Match match) const {
  Routing r;
  r.match = match;
  r.window = s.inFlight.GetWindow();
  r.requestType = s.inFlight.GetType();
  r.requestNumber = s.inFlight.GetRequestNumber();
  return r;
}

RequestQueue::Routing RequestQueue::MatchTcp(const CPacket& packet) {
  auto s = m_state.Lock();
  if (s->pending && packet.GetId() == s->inFlight.GetId()) {
    if (!s->inFlight.GetWindow()) {  // the answer to a keep-alive ping
      s->pending = false;
      SetEvent(m_replyEvent);
      return RoutingOf(*s, Match::kPingAnswer);
    }
    return RoutingOf(*s, Match::kAnswer);
  }
  if (!s->pending && packet.GetId() > 0) return RoutingOf(*s, Match::kLate);
  return RoutingOf(*s, Match::kUnsolicited);
}

RequestQueue::Routing RequestQueue::MatchHttp(const CPacket& packet) const {
  auto s = m_state.Lock();
  return RoutingOf(*s, packet.GetId() == s->inFlight.GetId() ? Match::kAnswer : Match::kUnsolicited);
}

void RequestQueue::SetUnsolicitedTypeFilter(std::function<bool(short type)> takes) {
  m_state.Lock()->unsolicitedTakes = std::move(takes);
}

bool RequestQueue::TakesUnsolicited(short type) const {
  std::function<bool(short)> takes = m_state.Lock()->unsolicitedTakes;
  return !takes || takes(type);
}

void RequestQueue::PushIncoming(const CPacket& packet) { m_incoming.Lock()->Push(packet); }

void RequestQueue::TakePackets(HWND window, short type, short id, std::vector<CPacket>& out, std::size_t most) {
  m_incoming.Lock()->Take(window, type, id, out, most);
}

void RequestQueue::AgeIncoming(LONG periodMs) { m_incoming.Lock()->Age(periodMs); }

std::size_t RequestQueue::IncomingCount() const { return m_incoming.Lock()->Size(); }

void RequestQueue::SetIncomingLimits(std::size_t maxPackets, std::size_t maxBytes) {
  m_incoming.Lock()->SetLimits(maxPackets, maxBytes);
}

void RequestQueue::ClearIncoming() { m_incoming.Lock()->Clear(); }
