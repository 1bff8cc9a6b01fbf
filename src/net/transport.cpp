// CTransport: start and stop, queueing requests, the send thread, routing
// and the control packets, ageing. The link is GatewayConnection, the
// requests and replies RequestQueue, pages and images Downloader.

#include "net/transport.h"

#include <map>
#include <string>

#include "core/clock.h"
#include "core/guarded.h"
#include "core/message.h"
#include "core/post_latest.h"
#include "core/window.h"
#include "net/http_link.h"
#include "net/packet_types.h"
#include "net/transport_messages.h"
#include "store/debug_log.h"

namespace {

// The thread timer's callback has no context argument: it finds its
// transport here.
Guarded<std::map<UINT_PTR, CTransport*>>& TimerOwners() {
  static Guarded<std::map<UINT_PTR, CTransport*>> owners;
  return owners;
}

}  // namespace

CTransport::CTransport()
    : m_connection({[this](const CPacket& packet, bool tcp) { Route(packet, tcp); }, [this] { m_requests.EndWait(); }},
                   kReceiveLimit),
      m_downloader([this] { return GetSessionId(); }) {}

CTransport::~CTransport() { Shutdown(); }

// ---- Life -------------------------------------------------------------------

bool CTransport::Init() {
  if (m_running) return true;
  m_stopping = false;
  m_requests.SeedDispatchCount(0);
  m_requests.Dispatched(0);
  if (!m_sendBuffer) m_sendBuffer = std::make_unique<SendBuffer>(kSendBufferSize);
  m_sendEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto fail = [this] {
    m_connection.Stop();
    m_downloader.Stop();
    for (HANDLE* h : {&m_sendEvent, &m_stopEvent}) {
      if (*h) CloseHandle(*h);
      *h = nullptr;
    }
    return false;
  };
  if (!m_sendBuffer || !m_sendEvent || !m_stopEvent || !m_requests.ReplyEvent()) return fail();
  if (!m_connection.Start()) return fail();
  m_ageingTimer = SetTimer(nullptr, 0, kAgeingPeriodMs, &CTransport::AgeingTimerProc);
  if (!m_ageingTimer || !m_downloader.Start()) {
    if (m_ageingTimer) KillTimer(nullptr, m_ageingTimer);
    m_ageingTimer = 0;
    return fail();
  }
  TimerOwners().Lock()->insert_or_assign(m_ageingTimer, this);
  m_running = true;
  m_sendThread = core::Thread([this] { SendThread(); });
  return true;
}

void CTransport::Shutdown() {
  if (!m_running) return;
  // 1. Stop every thread and wait for it: nothing below may be freed while
  //    a worker can still touch it.
  m_stopping = true;
  SetEvent(m_stopEvent);
  m_connection.Interrupt();  // a blocked read or exchange ends
  m_sendThread.Join();       // it hands downloads over: joined first
  m_downloader.Stop();       // a download blocked in a read is cancelled
  m_connection.Stop();
  m_running = false;

  // 2. Now only this thread is left.
  if (m_ageingTimer) {
    KillTimer(nullptr, m_ageingTimer);
    TimerOwners().Lock()->erase(m_ageingTimer);
    m_ageingTimer = 0;
  }
  m_requests.Clear();
  m_requests.ClearIncoming("the transport stopped");
  m_dropped.Flush();
  for (HANDLE* h : {&m_sendEvent, &m_stopEvent}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  if (m_sendBuffer) m_sendBuffer->Wipe(true);
}

void CTransport::SetMainWindow(HWND window) { m_connection.SetMainWindow(window); }
void CTransport::SetNotifyWindow(HWND window) { m_connection.SetNotifyWindow(window); }
void CTransport::SetMode(int mode) { m_connection.SetMode(mode); }
HWND CTransport::GetMainWindow() const { return m_connection.MainWindow(); }
HWND CTransport::GetNotifyWindow() const { return m_connection.NotifyWindow(); }
int CTransport::GetMode() const { return m_connection.Mode(); }

CString CTransport::GetSessionId() const { return m_connection.SessionId(); }
bool CTransport::IsLoggedIn() const { return m_connection.IsLoggedIn(); }
bool CTransport::IsClosed() const { return m_connection.IsClosed(); }
bool CTransport::IsPending() const { return m_requests.IsPending(); }
std::size_t CTransport::IncomingCount() const { return m_requests.IncomingCount(); }
std::size_t CTransport::OutgoingCount() const { return m_requests.OutgoingCount(); }
bool CTransport::IsSending() const { return m_requests.IsSending(); }
void CTransport::SeedDispatchCount(std::uint32_t count) { m_requests.SeedDispatchCount(count); }
std::size_t CTransport::ConnectThreadCount() const { return m_connection.ConnectThreadCount(); }
std::size_t CTransport::ConnectsInFlight() const { return m_connection.ConnectsInFlight(); }

// ---- Requests -----------------------------------------------------------------

SendResult CTransport::SendPacket(const CPacket& packet) {
  if (!m_running || m_stopping) return SendResult::kNotConnected;
  // 1. The data connection must still be there.
  if (!m_connection.DataConnectionUp()) {
    m_connection.DropForLostDataConnection();
    return SendResult::kNotConnected;
  }
  // 2. It must fit the send buffer.
  if (packet.GetTotalSize() > kSendBufferSize) {
    PostMessage(m_connection.MainWindow(), WM_PACKET_TOO_LARGE, 0, 0);
    return SendResult::kTooLarge;
  }
  // 3. A new page request replaces the page and image requests waiting.
  m_requests.Push(packet, [this] { m_downloader.DropWaiting(); });
  SetEvent(m_sendEvent);
  return SendResult::kQueued;
}

SendResult CTransport::QueueRequest(std::unique_ptr<CPacket> packet) {
  if (!packet) return SendResult::kMissingArgument;
  return SendPacket(*packet);
}

SendResult CTransport::QueueRequest(HWND owner, std::unique_ptr<CPacket> packet) {
  if (!packet) return SendResult::kMissingArgument;
  packet->SetWindow(owner);
  return SendPacket(*packet);
}

int CTransport::SetLoginPassword(LPCTSTR password) { return m_connection.SetLoginPassword(password); }

std::uint32_t CTransport::LastRequestNumber(HWND window) const { return m_requests.LastRequestNumber(window); }

// ---- Send thread ---------------------------------------------------------------------------

DWORD CTransport::ReplyWaitFor(short type) const {
  switch (type) {
    case PKT_GET_CONTACT_LIST:
    case PKT_VOIP_CALL:
    case PKT_IM_SIGN_IN:
    case PKT_UPLOAD_PHOTO:
      return kLongReplyWaitMs;
    default:
      return kReplyWaitMs;
  }
}

void CTransport::SendThread() {
  const HANDLE sendWait[2] = {m_sendEvent, m_stopEvent};
  const HANDLE replyWait[2] = {m_requests.ReplyEvent(), m_stopEvent};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, sendWait, FALSE, kSendLoopWaitMs);
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_FAILED || m_stopping) return;

    RequestQueue::DispatchRules rules;
    rules.tcp = m_connection.Mode() == TRANSPORT_TCP;
    rules.keepAlive = m_connection.IsLoggedIn();
    rules.idleMs = rules.tcp ? kTcpIdleMs : kHttpIdleMs;
    rules.nowMs = GetTickCount();
    rules.sendEvent = m_sendEvent;
    // Pages and images come from whatever host a page names: the download
    // thread serves them, so a slow or stalled host holds up neither the
    // gateway's requests nor the keep-alive.
    rules.handOver = [this](const CPacket& request) { m_downloader.Queue(request); };
    const RequestQueue::Dispatch d = m_requests.TakeNext(rules, *m_sendBuffer);
    if (d.taken != RequestQueue::Taken::kRequest) continue;
    if (d.type == PKT_LOGIN) {
      // A new session begins: what the last one left unclaimed (the main
      // window outlives sessions) would otherwise fill the queue and hold
      // this login's replies behind it until it aged out. Not dropped when
      // that session was lost: a window may still be about to take what it
      // was told of just before the loss.
      m_requests.ClearIncoming("a new session begins");
    }

    if (rules.tcp) {
      if (d.bytes) m_connection.WriteTcp(m_sendBuffer->Data(), d.bytes);
      m_requests.Dispatched(GetTickCount());
    } else {
      // An exchange lasts as long as the network takes; no lock is held.
      m_connection.HttpExchange(d.type, m_sendBuffer->Data(), d.bytes);
      m_requests.Dispatched(GetTickCount());
    }
    // The packet may carry a password: it does not stay in the buffer.
    m_sendBuffer->Wipe();
    m_requests.DoneSending();
    if (rules.tcp && !AwaitReply(d, replyWait)) return;
    m_requests.CountDispatch();
  }
}

bool CTransport::AwaitReply(const RequestQueue::Dispatch& d, const HANDLE (&replyWait)[2]) {
  std::uint64_t mark = m_requests.HoldMark();
  for (;;) {
    const DWORD r = WaitForMultipleObjects(2, replyWait, FALSE, ReplyWaitFor(d.type));
    if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED || m_stopping) return false;
    if (r != WAIT_TIMEOUT) return true;
    if (m_requests.HeldSince(mark) && m_requests.IsPending()) {
      // The receiving side was held meanwhile: bytes were waiting to be
      // read, so the connection is alive and the reply may be among them.
      // The hold has limits of its own (a close, the time a packet may
      // wait); the wait starts again.
      const std::string line = "Reply wait for packet of type " + std::to_string(d.type) + ", id " +
                               std::to_string(d.id) + " goes on: receiving is held";
      WriteBugLog(line.c_str());
      mark = m_requests.HoldMark();
      continue;
    }
    if (m_requests.EndWaitIfPending()) m_connection.ReplyTimedOut();
    return true;
  }
}

// ---- Received packets ----------------------------------------------------------------

void CTransport::PushIncoming(const CPacket& packet) { (void)m_requests.PushIncoming(packet); }

void CTransport::SetIncomingLimits(std::size_t maxPackets, std::size_t maxBytes) {
  m_requests.SetIncomingLimits(maxPackets, maxBytes);
}

void CTransport::SetUnsolicitedTypeFilter(std::function<bool(short type)> takes) {
  m_requests.SetUnsolicitedTypeFilter(std::move(takes));
}

void CTransport::TakePackets(HWND window, short type, short id, std::vector<CPacket>& out, std::size_t most) {
  if (m_requests.TakePackets(window, type, id, out, most) > 0) {
    // A window that takes a few at a time gets its notice again for the
    // rest: it is posted once per burst, not once per packet.
    PostPacketArrived(window, type, id);
  }
}

void CTransport::AgeIncomingPackets() {
  (void)m_requests.AgeIncoming(static_cast<LONG>(kAgeingPeriodMs));
  // The tail of a burst of drops is written now, not with the next drop.
  m_dropped.Flush();
}

void CTransport::PostPacketArrived(HWND window, short type, short id) {
  // One notice per window, type and id while it waits: its handler takes
  // every packet of the three at once, so a flood of packets costs the UI
  // thread's queue one message per key rather than one per packet.
  core::PostMessageOnce(window, WM_PACKET_ARRIVED, static_cast<WPARAM>(static_cast<WORD>(type)),
                        static_cast<LPARAM>(static_cast<WORD>(id)));
}

void CTransport::AgeingTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto owners = TimerOwners().Lock();
  auto it = owners->find(id);
  if (it != owners->end()) it->second->AgeIncomingPackets();
}

void CTransport::QueueForWindow(CPacket packet, HWND window, bool tcp) {
  packet.SetWindow(window);
  packet.SetTimeToLive(kIncomingTimeToLiveMs);
  const short type = packet.GetType();
  const short id = packet.GetId();
  if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    // Routed on the window's own thread: it cannot take packets while it
    // waits here, so the oldest make room. A window losing rows it still
    // takes loses the session's data: the session ends.
    if (m_requests.PushIncoming(packet)) m_connection.RefuseReply(GatewayLostReason::kQueueFull);
  } else {
    // The receiving side holds while the queue is full: the socket's flow
    // control then holds the gateway, and no row of a list is dropped while
    // its window still takes them. A packet waits for room at most as long
    // as it would wait to be taken.
    RequestQueue::Hold hold;
    hold.stopEvent = m_stopEvent;
    hold.mostMs = static_cast<DWORD>(kIncomingTimeToLiveMs);
    if (tcp) {
      // Held, the receive thread reads nothing: a close by the gateway shows
      // only when it looks.
      hold.lookEveryMs = kHeldLookMs;
      hold.stillWanted = [this] { return m_connection.StillReceiving(); };
      hold.stillOpen = [this] { return m_connection.DeliveringFromOpenSocket(); };
    }
    switch (m_requests.PushIncomingHeld(packet, hold)) {
      case RequestQueue::Held::kQueued:
        break;
      case RequestQueue::Held::kTooLong:
        // The windows took nothing for all that time: what follows would be
        // a session missing what it was sent. It ends here.
        m_connection.RefuseReply(GatewayLostReason::kQueueFull);
        return;
      case RequestQueue::Held::kStopped:
      case RequestQueue::Held::kStreamGone:
        // The session is over already: the rest of the stream goes too.
        m_connection.DropRestOfStream();
        return;
    }
  }
  PostPacketArrived(window, type, id);
}

void CTransport::QueueUnsolicited(const CPacket& packet, bool tcp) {
  // A type the main window never takes would only wait to age out: a
  // gateway sending such packets without end must not fill the queue.
  if (!m_requests.TakesUnsolicited(packet.GetType())) {
    m_dropped.Note(DroppedPackets::Reason::kUnwanted, packet, core::NowMs());
    return;
  }
  QueueForWindow(packet, m_connection.MainWindow(), tcp);
}

int CTransport::HandleControlPacket(const CPacket& packet) {
  return HandleControlPacket(packet, m_requests.InFlightWindow());
}

int CTransport::HandleControlPacket(const CPacket& packet, HWND inFlightWindow) {
  switch (packet.GetType()) {
    case PKT_PING_REPLY:
      // Unasked answers come from the gateway at its own pace: one notice
      // waits at a time.
      core::PostMessageOnce(inFlightWindow, WM_PING_ANSWERED, 0, 0);
      return 1;
    case PKT_LOGIN_CHALLENGE: {
      const CPacketField challenge = packet.GetField(1);
      // A challenge without its challenge bytes cannot be answered: it is as
      // malformed as a session id that cannot travel. Not answered; the
      // receiving side drops the connection (TCP) or fails the exchange
      // (HTTP) and reports the loss.
      if (challenge.GetLength() == 0 || !challenge.GetData() || !m_connection.TakeSessionId(packet.GetField(2))) {
        m_connection.RefuseReply();
        return 1;
      }
      core::PostMessageOnce(inFlightWindow, WM_LOGIN_CHALLENGE, 0, 0);
      SendLoginResponse(inFlightWindow, challenge.GetData(), challenge.GetLength());
      return 1;
    }
    case PKT_SESSION_ENDED:
      m_connection.SetLoggedIn(false);
      return 0;
    case PKT_CONTACT_LIST_END:
      m_connection.SetLoggedIn(true);
      return 0;
    case PKT_MAIL_COUNT:
      // Only the newest count matters: a waiting notice takes it in its
      // place, so a stream of counts costs one queued message.
      core::PostMessageLatest(m_connection.MainWindow(), WM_MAIL_COUNT,
                              static_cast<WPARAM>(packet.GetField(1).GetInt()), 0);
      return 1;
    default:
      return 0;
  }
}

bool CTransport::IsFinalReply(short requestType, short replyType) {
  return RequestQueue::IsFinalReply(requestType, replyType);
}

void CTransport::EndWaitOnFinalReply(const CPacket& packet) { m_requests.EndWaitOnFinalReply(packet); }

void CTransport::Route(const CPacket& packet, bool tcp) {
  if (tcp) {
    RouteTcpPacket(packet);
  } else {
    RouteHttpPacket(packet);
  }
}

void CTransport::RouteTcpPacket(const CPacket& packet) {
  const RequestQueue::Routing r = m_requests.MatchTcp(packet);
  switch (r.match) {
    case RequestQueue::Match::kPingAnswer:  // the wait has ended; nothing else
      return;
    case RequestQueue::Match::kLate:  // its wait has ended: dropped
      m_dropped.Note(DroppedPackets::Reason::kLate, packet, core::NowMs());
      return;
    case RequestQueue::Match::kAnswer:
      if (!HandleControlPacket(packet, r.window)) {
        // The gateway's answer to a page address request names a page of
        // the service: its host gets the client's page headers.
        if (r.requestType == PKT_GET_PAGE_URL && packet.GetType() == PKT_OK) {
          AddPageHostOf(packet.GetField(1).GetString());
        }
        CPacket stamped = packet;
        stamped.SetRequestNumber(r.requestNumber);
        QueueForWindow(std::move(stamped), r.window, true);
      }
      m_requests.EndWaitOnFinalReply(packet);
      return;
    case RequestQueue::Match::kUnsolicited:
      if (!HandleControlPacket(packet, r.window)) QueueUnsolicited(packet, true);
      return;
  }
}

void CTransport::RouteHttpPacket(const CPacket& packet) {
  const RequestQueue::Routing r = m_requests.MatchHttp(packet);
  if (r.match == RequestQueue::Match::kAnswer) {
    if (HandleControlPacket(packet, r.window)) return;
    if (r.requestType == PKT_GET_PAGE_URL && packet.GetType() == PKT_OK) {
      AddPageHostOf(packet.GetField(1).GetString());
    }
    if (r.window) {
      CPacket stamped = packet;
      stamped.SetRequestNumber(r.requestNumber);
      QueueForWindow(std::move(stamped), r.window, false);
    } else {
      m_dropped.Note(DroppedPackets::Reason::kNoWindow, packet, core::NowMs());
    }
    return;
  }
  if (!HandleControlPacket(packet, r.window)) QueueUnsolicited(packet, false);
}

// ---- Connection -----------------------------------------------------------------------------

void CTransport::Connect(const CString& host, int port) {
  if (!m_running || m_stopping) return;
  m_connection.Connect(host, port);
}

bool CTransport::EstablishConnection() { return m_connection.EstablishConnection(); }

void CTransport::CloseSocket() { m_connection.CloseSocket(); }

void CTransport::AbortTcp() { m_connection.AbortTcp(); }

SendResult CTransport::SendLoginResponse(HWND window, const BYTE* challenge, std::size_t length) {
  if (!challenge) return SendResult::kMissingArgument;
  CPacket response(PKT_LOGIN_RESPONSE, window);
  CPacketField answer;
  answer.InitInt(1, m_connection.ChallengeAnswer(challenge, length));
  response.AddField(answer);
  return SendPacket(response);
}

// ---- HTTP hosts, downloads ----------------------------------------------------------------------

void CTransport::SetHttpHost(const CString& host) { m_connection.SetHttpHost(host); }

void CTransport::SetHttpLink(HttpLink* link) {
  m_connection.SetHttpLink(link);
  m_downloader.SetHttpLink(link);
}

void CTransport::SetPageHost(const CString& host) { m_downloader.SetPageHost(host); }

void CTransport::AddPageHostOf(const CString& address) { m_downloader.AddPageHostOf(address); }

bool CTransport::IsPageHost(const CString& host) const { return m_downloader.IsPageHost(host); }

void CTransport::SetDownloadLimits(std::size_t maxPageBytes, std::size_t maxImageBytes) {
  m_downloader.SetLimits(maxPageBytes, maxImageBytes);
}

int CTransport::ReadPageFile(BYTE* buffer, std::size_t size) { return m_downloader.ReadPageFile(buffer, size); }

CString CTransport::PopDownloadedImage() { return m_downloader.PopDownloadedImage(); }

void CTransport::ClearDownloadedImages() { m_downloader.ClearDownloadedImages(); }
