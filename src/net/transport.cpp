// CTransport: start and stop, queues, routing, control packets, ageing.
// The connection and the threads are in transport_tcp.cpp; the HTTP
// exchange and the downloads in transport_http.cpp.

#include "net/transport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/clock.h"
#include "core/message.h"
#include "core/window.h"
#include "inet/connmgr.h"
#include "net/packet_types.h"
#include "net/transport_messages.h"
#include "store/debug_log.h"

namespace {

// The thread timer's callback has no context argument: it finds its
// transport here.
std::mutex g_timerLock;
std::map<UINT_PTR, CTransport*>& TimerOwners() {
  static std::map<UINT_PTR, CTransport*> owners;
  return owners;
}

void SecureZero(void* p, std::size_t n) {
  volatile char* v = static_cast<volatile char*>(p);
  while (n--) *v++ = 0;
}

// The session id becomes the path of every HTTP exchange (percent-encoded
// there) and the "sid:" header of page requests. Its bytes up to the first
// zero are read in the ANSI code page; at most 259 characters are kept. Only
// what cannot travel in a header is refused: control characters (CR and LF
// among them) would end the header line or start another.
bool TakeSessionId(const CPacketField& field, CString* out) {
  const BYTE* data = field.GetData();
  std::string bytes;
  for (DWORD i = 0; data && i < field.GetLength() && data[i] != 0; ++i) {
    if (bytes.size() >= static_cast<std::size_t>(CTransport::kSessionIdChars)) break;
    if (data[i] < 0x20 || data[i] == 0x7F) return false;
    bytes.push_back(static_cast<char>(data[i]));
  }
  *out = CString::FromAnsi(bytes);
  return true;
}

}  // namespace

CTransport::CTransport() = default;

CTransport::~CTransport() { Shutdown(); }

// ---- Life -------------------------------------------------------------------

int CTransport::Init() {
  if (m_running) return 1;
  m_stopping = false;
  m_loggedIn = false;
  m_pending = false;
  m_closed = true;
  m_mode = TRANSPORT_HTTP;
  m_socket = winsock::INVALID_SOCKET;
  m_ansiPassword.fill(0);
  m_sessionId.Empty();
  m_dispatchCount = 0;
  m_lastDispatch = 0;
  m_receiveStream.Reset();
  m_replyStream.Reset();
  m_replyRefused = false;
  m_pageSize = 0;

  m_sendBuffer.reset(new (std::nothrow) BYTE[kSendBufferSize]());
  m_receiveBuffer.reset(new (std::nothrow) BYTE[kReceiveBufferSize]());
  m_httpBuffer.reset(new (std::nothrow) BYTE[kReceiveBufferSize]());
  m_downloadBuffer.reset(new (std::nothrow) BYTE[kPageReadBytes]());
  m_sendEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_downloadEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_replyEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_openEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto fail = [this] {
    for (HANDLE* h : {&m_sendEvent, &m_replyEvent, &m_stopEvent, &m_openEvent, &m_downloadEvent}) {
      if (*h) CloseHandle(*h);
      *h = nullptr;
    }
    return 0;
  };
  if (!m_sendBuffer || !m_receiveBuffer || !m_httpBuffer || !m_downloadBuffer || !m_sendEvent || !m_replyEvent ||
      !m_stopEvent || !m_openEvent || !m_downloadEvent) {
    return fail();
  }

  winsock::WSADATA data;
  if (winsock::WSAStartup(0x0101, &data) != 0) return fail();
  m_socketsStarted = true;

  m_ageingTimer = SetTimer(nullptr, 0, kAgeingPeriodMs, &CTransport::AgeingTimerProc);
  if (!m_ageingTimer) {
    winsock::WSACleanup();
    m_socketsStarted = false;
    return fail();
  }
  {
    std::lock_guard lock(g_timerLock);
    TimerOwners()[m_ageingTimer] = this;
  }
  m_running = true;
  m_sendThread = core::Thread([this] { SendThread(); });
  m_receiveThread = core::Thread([this] { ReceiveThread(); });
  m_downloadThread = core::Thread([this] { DownloadThread(); });
  return 1;
}

void CTransport::Shutdown() {
  if (!m_running) return;
  // 1. Stop every thread and wait for it: nothing below may be freed while
  //    a worker can still touch it.
  m_stopping = true;
  SetEvent(m_stopEvent);
  CancelActiveRequest();   // an exchange blocked in a read
  CancelActiveDownload();  // a download blocked in a read
  const winsock::SOCKET connecting = m_connectingSocket.exchange(winsock::INVALID_SOCKET);
  if (connecting != winsock::INVALID_SOCKET) winsock::closesocket(connecting);
  const winsock::SOCKET s = m_socket.exchange(winsock::INVALID_SOCKET);
  if (s != winsock::INVALID_SOCKET) winsock::closesocket(s);  // wakes a blocked read
  m_sendThread.Join();
  m_receiveThread.Join();
  m_downloadThread.Join();
  {
    std::vector<std::unique_ptr<ConnectWorker>> connects;
    {
      std::lock_guard lock(m_connectThreadsLock);
      connects.swap(m_connectThreads);
    }
    for (auto& w : connects) w->thread.Join();
  }
  // A connect thread may have opened a socket after the first close.
  const winsock::SOCKET late = m_socket.exchange(winsock::INVALID_SOCKET);
  if (late != winsock::INVALID_SOCKET) winsock::closesocket(late);
  m_running = false;

  // 2. Now only this thread is left.
  if (m_ageingTimer) {
    KillTimer(nullptr, m_ageingTimer);
    std::lock_guard lock(g_timerLock);
    TimerOwners().erase(m_ageingTimer);
    m_ageingTimer = 0;
  }
  {
    std::lock_guard lock(m_transportLock);
    m_outgoingQueue.clear();
    m_downloadQueue.clear();
    m_inFlight = CPacket();
    m_closed = true;
    m_loggedIn = false;
    m_pending = false;
  }
  {
    std::lock_guard lock(m_incomingLock);
    m_incomingQueue.Clear();
  }
  ReleaseConnection();
  for (HANDLE* h : {&m_sendEvent, &m_replyEvent, &m_stopEvent, &m_openEvent, &m_downloadEvent}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  SecureZero(m_ansiPassword.data(), m_ansiPassword.size());
  if (m_sendBuffer) SecureZero(m_sendBuffer.get(), kSendBufferSize);
  m_receiveStream.Reset();
  m_replyStream.Reset();
  if (m_socketsStarted) {
    winsock::WSACleanup();
    m_socketsStarted = false;
  }
}

void CTransport::SetMainWindow(HWND window) { m_mainWindow = window; }
void CTransport::SetNotifyWindow(HWND window) { m_notifyWindow = window; }
void CTransport::SetMode(int mode) { m_mode = mode == TRANSPORT_TCP ? TRANSPORT_TCP : TRANSPORT_HTTP; }
HWND CTransport::GetMainWindow() const { return m_mainWindow; }
HWND CTransport::GetNotifyWindow() const { return m_notifyWindow; }
int CTransport::GetMode() const { return m_mode; }

CString CTransport::GetSessionId() const {
  std::lock_guard lock(m_transportLock);
  return m_sessionId;
}

bool CTransport::IsLoggedIn() const { return m_loggedIn; }
bool CTransport::IsClosed() const { return m_closed; }
bool CTransport::IsPending() const { return m_pending; }

std::size_t CTransport::IncomingCount() const {
  std::lock_guard lock(m_incomingLock);
  return m_incomingQueue.Size();
}

std::size_t CTransport::OutgoingCount() const {
  std::lock_guard lock(m_transportLock);
  return m_outgoingQueue.size();
}

bool CTransport::IsSending() const {
  std::lock_guard lock(m_transportLock);
  return m_sending || !m_outgoingQueue.empty();
}

void CTransport::SeedDispatchCount(std::uint32_t count) {
  std::lock_guard lock(m_transportLock);
  m_dispatchCount = count;
}

// ---- Requests -----------------------------------------------------------------

bool CTransport::DataConnectionUp() const {
  DWORD status = 0;
  return ConnMgrConnectionStatus(m_connection, &status) == S_OK && status == CONNMGR_STATUS_CONNECTED;
}

void CTransport::ReleaseConnection() {
  std::lock_guard lock(m_transportLock);
  if (m_connection) ConnMgrReleaseConnection(m_connection, 0);
  m_connection = nullptr;
}

HWND CTransport::LostWindowLocked() const { return m_loggedIn ? m_mainWindow.load() : m_notifyWindow.load(); }

void CTransport::ReportLost(HWND window, GatewayLostReason why) {
  const std::string line = std::string("Gateway connection lost: ") + GatewayLostText(why) + ".";
  WriteBugLog(line.c_str());
  PostMessage(window, WM_GATEWAY_LOST, static_cast<WPARAM>(why), 0);
}

int CTransport::SendPacket(const CPacket& packet) {
  if (!m_running || m_stopping) return 0;
  {
    std::lock_guard lock(m_transportLock);
    // 1. The data connection must still be there.
    if (!DataConnectionUp()) {
      const HWND lost = LostWindowLocked();
      const winsock::SOCKET s = m_socket.exchange(winsock::INVALID_SOCKET);
      if (s != winsock::INVALID_SOCKET) {
        winsock::shutdown(s, winsock::SD_BOTH);
        winsock::closesocket(s);
      }
      ResetEvent(m_openEvent);
      m_loggedIn = false;
      m_closed = true;
      m_pending = false;
      SetEvent(m_replyEvent);
      ReportLost(lost, GatewayLostReason::kRefused);
      return 0;
    }
    // 2. It must fit the send buffer.
    if (packet.GetTotalSize() > kSendBufferSize) {
      PostMessage(m_mainWindow, WM_PACKET_TOO_LARGE, 0, 0);
      return 0;
    }
    // 3. A new page request replaces the page and image requests waiting.
    if (packet.GetType() == PKT_FETCH_PAGE) {
      const auto isDownload = [](const CPacket& p) {
        return p.GetType() == PKT_FETCH_PAGE || p.GetType() == PKT_FETCH_IMAGE;
      };
      std::erase_if(m_outgoingQueue, isDownload);
      std::erase_if(m_downloadQueue, isDownload);
    }
    m_outgoingQueue.push_back(packet);
    if (const HWND owner = packet.GetWindow()) {
      m_outgoingQueue.back().SetRequestNumber(++m_requestCount);
      m_lastRequestNumber[owner] = m_requestCount;
    }
  }
  SetEvent(m_sendEvent);
  return 1;
}

int CTransport::QueueRequest(std::unique_ptr<CPacket> packet) {
  if (!packet) return 0;
  return SendPacket(*packet);
}

int CTransport::QueueRequest(HWND owner, std::unique_ptr<CPacket> packet) {
  if (!packet) return 0;
  packet->SetWindow(owner);
  return SendPacket(*packet);
}

int CTransport::SetLoginPassword(LPCTSTR password) {
  if (!password) return 0;
  std::string ansi = CString(password).ToAnsi();
  if (ansi.size() + 1 > kPasswordBytes) {
    SecureZero(ansi.data(), ansi.size());
    return 0;
  }
  std::lock_guard lock(m_transportLock);
  SecureZero(m_ansiPassword.data(), m_ansiPassword.size());
  std::memcpy(m_ansiPassword.data(), ansi.data(), ansi.size());
  SecureZero(ansi.data(), ansi.size());
  return 1;
}

// ---- Received packets ----------------------------------------------------------------

void CTransport::PushIncoming(const CPacket& packet) {
  std::lock_guard lock(m_incomingLock);
  m_incomingQueue.Push(packet);
}

void CTransport::SetIncomingLimits(std::size_t maxPackets, std::size_t maxBytes) {
  std::lock_guard lock(m_incomingLock);
  m_incomingQueue.SetLimits(maxPackets, maxBytes);
}

void CTransport::SetUnsolicitedTypeFilter(std::function<bool(short type)> takes) {
  std::lock_guard lock(m_transportLock);
  m_unsolicitedTakes = std::move(takes);
}

void CTransport::TakePackets(HWND window, short type, short id, std::vector<CPacket>& out) {
  std::lock_guard lock(m_incomingLock);
  m_incomingQueue.Take(window, type, id, out);
}

void CTransport::AgeIncomingPackets() {
  std::lock_guard lock(m_incomingLock);
  m_incomingQueue.Age(static_cast<LONG>(kAgeingPeriodMs));
}

void CTransport::AgeingTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  std::lock_guard lock(g_timerLock);
  auto it = TimerOwners().find(id);
  if (it != TimerOwners().end()) it->second->AgeIncomingPackets();
}

CPacket CTransport::StampedReply(const CPacket& reply) const {
  CPacket stamped = reply;
  stamped.SetRequestNumber(m_inFlight.GetRequestNumber());
  return stamped;
}

std::uint32_t CTransport::LastRequestNumber(HWND window) const {
  std::lock_guard lock(m_transportLock);
  auto it = m_lastRequestNumber.find(window);
  return it == m_lastRequestNumber.end() ? 0 : it->second;
}

void CTransport::QueueForWindow(CPacket packet, HWND window) {
  packet.SetWindow(window);
  packet.SetTimeToLive(kIncomingTimeToLiveMs);
  const short type = packet.GetType();
  const short id = packet.GetId();
  PushIncoming(packet);
  PostMessage(window, WM_PACKET_ARRIVED, static_cast<WPARAM>(static_cast<WORD>(type)),
              static_cast<LPARAM>(static_cast<WORD>(id)));
}

void CTransport::NotePageAddress(const CPacket& reply) {
  // The gateway's answer to a page address request names a page of the
  // service: its host gets the client's page headers.
  if (m_inFlight.GetType() == PKT_GET_PAGE_URL && reply.GetType() == PKT_OK) {
    AddPageHostOf(reply.GetField(1).GetString());
  }
}

void CTransport::QueueUnsolicited(const CPacket& packet) {
  // A type the main window never takes would only wait to age out: a
  // gateway sending such packets without end must not fill the queue.
  if (m_unsolicitedTakes && !m_unsolicitedTakes(packet.GetType())) return;
  QueueForWindow(packet, m_mainWindow);
}

int CTransport::HandleControlPacket(const CPacket& packet) {
  std::lock_guard lock(m_transportLock);
  switch (packet.GetType()) {
    case PKT_PING_REPLY:
      PostMessage(m_inFlight.GetWindow(), WM_PING_ANSWERED, 0, 0);
      return 1;
    case PKT_LOGIN_CHALLENGE: {
      const HWND window = m_inFlight.GetWindow();
      CString sessionId;
      const CPacketField challenge = packet.GetField(1);
      // A challenge without its challenge bytes cannot be answered: it is as
      // malformed as a session id that cannot travel.
      if (challenge.GetLength() == 0 || !challenge.GetData() || !TakeSessionId(packet.GetField(2), &sessionId)) {
        // Malformed: not answered; the receiving side drops the connection
        // (TCP) or fails the exchange (HTTP) and reports the loss.
        m_replyRefused = true;
        return 1;
      }
      PostMessage(window, WM_LOGIN_CHALLENGE, 0, 0);
      m_sessionId = sessionId;
      SendLoginResponse(window, challenge.GetData(), challenge.GetLength());
      return 1;
    }
    case PKT_SESSION_ENDED:
      m_loggedIn = false;
      return 0;
    case PKT_CONTACT_LIST_END:
      m_loggedIn = true;
      return 0;
    case PKT_MAIL_COUNT:
      PostMessage(m_mainWindow, WM_MAIL_COUNT, static_cast<WPARAM>(packet.GetField(1).GetInt()), 0);
      return 1;
    default:
      return 0;
  }
}

bool CTransport::TakeReplyRefused() {
  std::lock_guard lock(m_transportLock);
  const bool refused = m_replyRefused;
  m_replyRefused = false;
  return refused;
}

bool CTransport::IsFinalReply(short requestType, short replyType) {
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

void CTransport::EndWaitOnFinalReply(const CPacket& packet) {
  std::lock_guard lock(m_transportLock);
  if (packet.GetId() != m_inFlight.GetId()) return;
  if (IsFinalReply(m_inFlight.GetType(), packet.GetType())) {
    m_pending = false;
    SetEvent(m_replyEvent);
  }
}

void CTransport::RouteTcpPacket(const CPacket& packet) {
  std::lock_guard lock(m_transportLock);
  if (m_pending && packet.GetId() == m_inFlight.GetId()) {
    if (!m_inFlight.GetWindow()) {  // the answer to a keep-alive ping
      m_pending = false;
      SetEvent(m_replyEvent);
      return;
    }
    if (!HandleControlPacket(packet)) {
      NotePageAddress(packet);
      QueueForWindow(StampedReply(packet), m_inFlight.GetWindow());
    }
    EndWaitOnFinalReply(packet);
    return;
  }
  if (!m_pending && packet.GetId() > 0) return;  // a late reply: its wait has ended
  if (!HandleControlPacket(packet)) QueueUnsolicited(packet);
}

void CTransport::RouteHttpPacket(const CPacket& packet) {
  std::lock_guard lock(m_transportLock);
  if (packet.GetId() == m_inFlight.GetId()) {
    if (HandleControlPacket(packet)) return;
    NotePageAddress(packet);
    if (m_inFlight.GetWindow()) QueueForWindow(StampedReply(packet), m_inFlight.GetWindow());
    return;
  }
  if (!HandleControlPacket(packet)) QueueUnsolicited(packet);
}
