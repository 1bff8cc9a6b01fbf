/*
 * Keeps requests on their way out and packets on their way in, under two separate locks, together
 * with the one request in flight. Push queues a request, and TakeNext moves the oldest into the
 * in-flight slot, over TCP also opening the reply wait. Arriving packets are matched with that
 * slot by id and then stored until a window takes them. Two events carry the waiting: one tells
 * that a reply wait is over, the other that a packet held back by a full incoming queue should
 * look again. Log lines are written after the locks are released.
 */
#include "net/request_queue.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/clock.h"
#include "core/window.h"
#include "net/packet_types.h"
#include "net/send_buffer.h"
#include "store/debug_log.h"

namespace {

// One line for a removal: how many went and why, what the first few were,
// and how many more.
void LogIncoming(std::size_t count, const char* what, const IncomingQueue::Described& described = {}) {
  std::string line = "Incoming queue: " + std::to_string(count) + (count == 1 ? " packet " : " packets ") + what;
  for (std::size_t i = 0; i < described.size(); ++i) line += (i == 0 ? ": " : "; ") + described[i];
  // With 7 removed and 3 described the line ends in "; and 4 more"; with none described it stops
  // after the reason.
  if (count > described.size() && !described.empty())
    line += "; and " + std::to_string(count - described.size()) + " more";
  WriteBugLog(line.c_str());
}

void LogHeldPacket(const CPacket& packet, const char* why) {
  const std::string line = "Incoming queue: packet of type " + std::to_string(packet.GetType()) + ", id " +
                           std::to_string(packet.GetId()) + " dropped: " + why;
  WriteBugLog(line.c_str());
}

}  // namespace

// Both events are manual-reset and stay set until ResetEvent. The reply event starts unset; the
// room event starts set, as no hold has found the queue full yet.
RequestQueue::RequestQueue()
    : m_replyEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)), m_roomEvent(CreateEvent(nullptr, TRUE, TRUE, nullptr)) {
  // A closed screen's packets are dropped to make room only once a hold
  // looks again; without this, a reply behind them waited out the hold.
  m_windowGoneListener = core::AddWindowGoneListener([this](HWND) { SetEvent(m_roomEvent); });
}

RequestQueue::~RequestQueue() {
  // The listener uses this object and its room event, so it has to go before the handle is closed.
  core::RemoveWindowGoneListener(m_windowGoneListener);
  if (m_replyEvent) CloseHandle(m_replyEvent);
  if (m_roomEvent) CloseHandle(m_roomEvent);
}

// ---- Outgoing ------------------------------------------------------------------------------------

void RequestQueue::Push(const CPacket& packet, const std::function<void()>& dropElsewhere) {
  auto s = m_state.Lock();
  // A new page request makes the queued page and image requests pointless. `dropElsewhere` runs
  // under the same lock TakeNext hands such requests over under, so none can slip from one place
  // to the other between the two clean-ups.
  if (packet.GetType() == PKT_FETCH_PAGE) {
    std::erase_if(s->outgoing,
                  [](const CPacket& p) { return p.GetType() == PKT_FETCH_PAGE || p.GetType() == PKT_FETCH_IMAGE; });
    if (dropElsewhere) dropElsewhere();
  }
  s->outgoing.push_back(packet);
  // Only a packet with a window is numbered, and only the queued copy carries the number. With the
  // count at 4, the next such request gets 5, and LastRequestNumber answers 5 for its window.
  if (const HWND owner = packet.GetWindow()) {
    s->outgoing.back().SetRequestNumber(++s->requestCount);
    s->lastRequestNumber[owner] = s->requestCount;
  }
}

// Gives 0 for a window that has queued nothing, the value CPendingRequest reads as no request.
std::uint32_t RequestQueue::LastRequestNumber(HWND window) const {
  auto s = m_state.Lock();
  auto it = s->lastRequestNumber.find(window);
  return it == s->lastRequestNumber.end() ? 0 : it->second;
}

std::size_t RequestQueue::OutgoingCount() const { return m_state.Lock()->outgoing.size(); }

// True from the moment a request is queued until DoneSending, so the time between two queued
// requests counts as sending too.
bool RequestQueue::IsSending() const {
  auto s = m_state.Lock();
  return s->sending || !s->outgoing.empty();
}

// The request numbers and the dispatch count go on from where they were, so requests queued later
// still get new numbers.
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
  // Ids stay within 1 to 32767, so they fit a short and are positive, which MatchTcp relies on: a
  // count of 32766 gives 32767, a count of 32767 gives 1 again.
  const short nextId = static_cast<short>(s->dispatchCount % 32767 + 1);
  Dispatch d;
  if (s->outgoing.empty()) {
    // An idle time of exactly `idleMs` is not due yet. The send event is reset while the lock
    // still shows an empty queue.
    if (!rules.keepAlive || rules.nowMs - s->lastDispatch <= rules.idleMs) {
      if (rules.sendEvent) ResetEvent(rules.sendEvent);
      return d;
    }
    if (rules.tcp) {
      s->inFlight = CPacket(PKT_PING, nullptr);  // keep-alive, answered to nobody
      s->inFlight.SetId(nextId);
    } else {
      // As the id stays, MatchHttp still takes packets with the last request's id as answers when
      // a poll brings them.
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
  // The wait is opened and the old signal cleared before the caller has the bytes to send. Done
  // after sending, a quick answer could find no wait open, or have its signal wiped.
  if (rules.tcp) {
    s->pending = true;
    ResetEvent(m_replyEvent);
  }
  // A poll has no packet to serialize, so `bytes` keeps its default.
  if (d.type != PKT_HTTP_POLL) d.bytes = buffer.Serialize(s->inFlight);
  return d;
}

// Restarts the idle time that TakeNext measures for the keep-alive.
void RequestQueue::Dispatched(DWORD nowMs) { m_state.Lock()->lastDispatch = nowMs; }

void RequestQueue::DoneSending() { m_state.Lock()->sending = false; }

// TakeNext only reads the count; without this step the next request would get the same id as the
// last.
void RequestQueue::CountDispatch() { ++m_state.Lock()->dispatchCount; }

// A seed of 41 makes 42 the next id.
void RequestQueue::SeedDispatchCount(std::uint32_t count) { m_state.Lock()->dispatchCount = count; }

HWND RequestQueue::InFlightWindow() const { return m_state.Lock()->inFlight.GetWindow(); }

short RequestQueue::InFlightType() const { return m_state.Lock()->inFlight.GetType(); }

// ---- The reply wait ----------------------------------------------------------------------------------

bool RequestQueue::IsPending() const { return m_state.Lock()->pending; }

void RequestQueue::EndWait() {
  {
    auto s = m_state.Lock();
    s->pending = false;
    SetEvent(m_replyEvent);
  }
  // A hold is woken as well, so it asks at once whether its stream is still open instead of
  // sleeping on.
  SetEvent(m_roomEvent);
}

// Testing and clearing under one lock lets just one of several callers get true for the same wait.
// The reply event is left as it is.
bool RequestQueue::EndWaitIfPending() {
  auto s = m_state.Lock();
  if (!s->pending) return false;
  s->pending = false;
  return true;
}

// Tells whether a reply ends the wait or more may follow; a type not listed leaves the wait open.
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
    // Groups and contacts also arrive in series while a contact list is sent, and
    // PKT_CONTACT_LIST_END closes that. So PKT_CONTACT ends the wait for PKT_ADD_CONTACT but not
    // for PKT_GET_CONTACT_LIST.
    case PKT_GROUP:
      return requestType == PKT_ADD_GROUP;
    case PKT_CONTACT:
      return requestType == PKT_ADD_CONTACT || requestType == PKT_UPDATE_CONTACT ||
             requestType == PKT_ALLOW_CONTACT_REQUEST;
    default:
      return false;
  }
}

// Belongs after MatchTcp, which leaves the wait open for an ordinary answer. Called first, it
// would close the wait and MatchTcp would then report the same packet as late.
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
  // Copied while the caller holds the lock, so all values describe the same request. They are
  // filled in for unsolicited packets too; `match` says whether they apply.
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
  // With request 7 in flight and the wait open, id 7 is an answer and id 6 is unsolicited; once
  // the wait is over, id 7 is late. Ids of 0 or below are never late.
  if (!s->pending && packet.GetId() > 0) return RoutingOf(*s, Match::kLate);
  return RoutingOf(*s, Match::kUnsolicited);
}

// TakeNext opens a wait only over TCP, so here the id alone decides.
RequestQueue::Routing RequestQueue::MatchHttp(const CPacket& packet) const {
  auto s = m_state.Lock();
  return RoutingOf(*s, packet.GetId() == s->inFlight.GetId() ? Match::kAnswer : Match::kUnsolicited);
}

void RequestQueue::SetUnsolicitedTypeFilter(std::function<bool(short type)> takes) {
  m_state.Lock()->unsolicitedTakes = std::move(takes);
}

bool RequestQueue::TakesUnsolicited(short type) const {
  // The filter is copied so that it runs without the state lock and may call back into this queue.
  // With no filter set, every type is taken.
  std::function<bool(short)> takes = m_state.Lock()->unsolicitedTakes;
  return !takes || takes(type);
}

// Does not wait: when the queue is full, packets are dropped to make room and their number is
// returned. PushIncomingHeld is the waiting counterpart.
std::size_t RequestQueue::PushIncoming(const CPacket& packet) {
  IncomingQueue::Described described;
  const std::size_t dropped = m_incoming.Lock()->Push(packet, &described);
  if (dropped) LogIncoming(dropped, "dropped to make room (the queue was full)", described);
  return dropped;
}

std::size_t RequestQueue::DropForClosedWindows() {
  std::vector<HWND> windows = m_incoming.Lock()->Windows();
  // Looked at without the incoming lock: the window manager has its own.
  std::erase_if(windows, [](HWND w) { return IsWindow(w); });
  if (windows.empty()) return 0;
  std::size_t dropped = 0;
  IncomingQueue::Described described;
  {
    auto q = m_incoming.Lock();
    dropped = q->DropFor(windows, &described);
    // Announced under the incoming lock, so it cannot fall between a hold finding the queue full
    // and resetting the room event, which would lose the wake-up.
    if (dropped) RoomMade();
  }
  if (dropped) LogIncoming(dropped, "dropped: their windows are closed", described);
  return dropped;
}

// Waits for room instead of dropping packets of open windows. A packet that fits at once is queued
// without asking either callback; with every result other than kQueued the packet is gone and the
// reason has been logged.
RequestQueue::Held RequestQueue::PushIncomingHeld(const CPacket& packet, const Hold& hold) {
  const std::size_t cost = IncomingQueue::CostOf(packet);
  const DWORD start = GetTickCount();
  // Counted as a hold once it first waits; its end counts too, so a reply
  // wait that began before or during it sees it.
  struct Holding {
    RequestQueue& q;
    bool counted = false;
    void Begin() {
      counted = true;
      q.m_holding = true;
      ++q.m_holds;
    }
    // Runs on every way out, and does nothing for a packet that never had to wait.
    ~Holding() {
      if (!counted) return;
      q.m_holding = false;
      ++q.m_holds;
    }
  } holding{*this};
  for (;;) {
    // Woken from a hold: we may have closed the stream while it waited (a
    // close wakes it too). Its packets do not go into room made meanwhile,
    // for a new session, say.
    if (holding.counted && hold.stillOpen && !hold.stillOpen()) {
      LogHeldPacket(packet, "its connection is gone");
      return Held::kStreamGone;
    }
    std::size_t full = 0;  // what the queue held when it had no room
    {
      auto q = m_incoming.Lock();
      // Test and push share one lock, so no other packet can take the room in between.
      if (q->HasRoomFor(cost)) {
        q->Push(packet);
        return Held::kQueued;
      }
      full = q->Size();
      // Reset only while no room is seen under the lock: whatever makes
      // room after this sets it again.
      ResetEvent(m_roomEvent);
    }
    // What was dropped may still be too little for this packet, so the room test runs again before
    // any waiting.
    if (DropForClosedWindows()) continue;
    if (hold.stillWanted && !hold.stillWanted()) {
      LogHeldPacket(packet, "its connection is gone");
      return Held::kStreamGone;
    }
    // The unsigned difference holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const DWORD waited = GetTickCount() - start;
    if (waited >= hold.mostMs) {
      LogHeldPacket(packet, "no room in the incoming queue in time");
      return Held::kTooLong;
    }
    if (!holding.counted) holding.Begin();
    // One line for each full spell: the flag is cleared when the queue is found or made empty, not
    // when a single hold ends.
    if (!m_holdLogged.exchange(true)) {
      const std::string line =
          "Incoming queue full (" + std::to_string(full) + " packets): receiving held until the windows take theirs";
      WriteBugLog(line.c_str());
    }
    // Cannot go below zero, as `waited` was just found smaller. With 10000 ms allowed, 9800 gone
    // and a look every 500, the wait is 200.
    DWORD wait = hold.mostMs - waited;
    if (hold.lookEveryMs) wait = std::min(wait, hold.lookEveryMs);
    const HANDLE waits[2] = {m_roomEvent, hold.stopEvent};
    const DWORD r = WaitForMultipleObjects(hold.stopEvent ? 2 : 1, waits, FALSE, wait);
    // A timeout or the room event goes round to the checks again. If both events are set, the room
    // event is reported, having the lower index.
    if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED) {
      LogHeldPacket(packet, "the transport is stopping");
      return Held::kStopped;
    }
  }
}

std::size_t RequestQueue::TakePackets(HWND window, short type, short id, std::vector<CPacket>& out, std::size_t most) {
  auto q = m_incoming.Lock();
  const std::size_t before = out.size();
  const std::size_t left = q->Take(window, type, id, out, most);
  // `out` may come in with packets already in it, so growth, not content, shows that something was
  // taken and room was made.
  if (out.size() != before) RoomMade();
  if (q->Size() == 0) m_holdLogged = false;
  return left;
}

std::size_t RequestQueue::AgeIncoming(LONG periodMs) {
  std::size_t removed = 0;
  IncomingQueue::Described described;
  {
    auto q = m_incoming.Lock();
    removed = q->Age(periodMs, &described);
    // Every tick, not only one that removed something: a hold looks again
    // for packets of closed windows and whether its stream is still there.
    RoomMade();
    if (q->Size() == 0) m_holdLogged = false;
  }
  if (removed) LogIncoming(removed, "removed: no window took them in time", described);
  return removed;
}

std::size_t RequestQueue::IncomingCount() const { return m_incoming.Lock()->Size(); }

void RequestQueue::SetIncomingLimits(std::size_t maxPackets, std::size_t maxBytes) {
  std::size_t dropped = 0;
  IncomingQueue::Described described;
  {
    auto q = m_incoming.Lock();
    dropped = q->SetLimits(maxPackets, maxBytes, &described);
    // Raised bounds drop nothing yet may let a held packet in, so a hold is told in either case.
    RoomMade();
  }
  if (dropped) LogIncoming(dropped, "dropped: the queue's bounds were lowered", described);
}

void RequestQueue::ClearIncoming(const char* why) {
  std::size_t dropped = 0;
  {
    auto q = m_incoming.Lock();
    dropped = q->Size();
    q->Clear();
    // A hold woken here asks `stillOpen` before it queues, which keeps a closed stream's packet
    // out of the emptied queue.
    RoomMade();
    m_holdLogged = false;
  }
  if (dropped) LogIncoming(dropped, (std::string("dropped: ") + why).c_str());
}
