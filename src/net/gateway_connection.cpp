#include "net/gateway_connection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/clock.h"
#include "core/message.h"
#include "crypt/data_protection.h"
#include "inet/connmgr.h"
#include "net/downloads.h"
#include "net/http_link.h"
#include "net/packet_types.h"
#include "net/transport_messages.h"
#include "store/debug_log.h"

using namespace winsock;

namespace {

CONNMGR_CONNECTIONINFO InternetConnectionRequest() {
  CONNMGR_CONNECTIONINFO info;
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.guidDestNet = IID_DestNetInternet;
  return info;
}

// The request path of an exchange: the session id's ANSI bytes, each byte
// that may not stand in a path segment as it is written as %XX. An empty id
// gives the root path.
CString SessionPath(const CString& sessionId) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path;
  for (const char c : sessionId.ToAnsi()) {
    if (downloads::IsPathSegmentText(std::string_view(&c, 1))) {
      path.push_back(c);
    } else {
      const auto b = static_cast<unsigned char>(c);
      path += {'%', kHex[b >> 4], kHex[b & 15]};
    }
  }
  return CString(u"/") + CString::FromUtf8(path);
}

void CloseIfOpen(SOCKET s) {
  if (s == INVALID_SOCKET) return;
  shutdown(s, SD_BOTH);
  closesocket(s);
}

}  // namespace

GatewayConnection::GatewayConnection(Events events, std::size_t receiveLimit)
    : m_events(std::move(events)),
      m_receiveStream(receiveLimit),
      m_httpLink(&PlatformHttpLink()),
      m_replyStream(receiveLimit) {}

GatewayConnection::~GatewayConnection() { Stop(); }

// ---- Life ------------------------------------------------------------------------------------------

bool GatewayConnection::Start() {
  m_stopping = false;
  {
    auto link = m_link.Lock();
    // The data connection and the configured host outlive a restart.
    const HANDLE connection = link->connection;
    const CString host = link->httpHost;
    *link = Link();
    link->connection = connection;
    link->httpHost = host;
  }
  m_mode = TRANSPORT_HTTP;
  m_receiveStream.Reset();
  m_replyStream.Reset();
  m_receiveBuffer.reset(new (std::nothrow) BYTE[kReceiveBufferSize]());
  m_httpBuffer.reset(new (std::nothrow) BYTE[kReceiveBufferSize]());
  m_openEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  winsock::WSADATA data;
  if (!m_receiveBuffer || !m_httpBuffer || !m_openEvent || !m_stopEvent || winsock::WSAStartup(0x0101, &data) != 0) {
    Stop();
    return false;
  }
  m_socketsStarted = true;
  m_receiveThread = core::Thread([this] { ReceiveThread(); });
  return true;
}

void GatewayConnection::Interrupt() {
  m_stopping = true;
  if (m_stopEvent) SetEvent(m_stopEvent);
  // An exchange blocked in a read ends at once.
  m_active.With([](HttpRequest* active) {
    if (active) active->Cancel();
  });
  // Closing the sockets wakes a blocked read and ends a connect.
  auto link = m_link.Lock();
  for (SOCKET* s : {&link->connecting, &link->socket}) {
    if (*s != INVALID_SOCKET) closesocket(*s);
    *s = INVALID_SOCKET;
  }
}

void GatewayConnection::Stop() {
  Interrupt();
  m_receiveThread.Join();
  std::vector<std::unique_ptr<ConnectWorker>> connects;
  m_connects.Lock()->swap(connects);
  for (auto& w : connects) w->thread.Join();
  {
    auto link = m_link.Lock();
    // A connect thread may have opened a socket after the first close.
    if (link->socket != INVALID_SOCKET) closesocket(link->socket);
    link->socket = INVALID_SOCKET;
    if (link->connection) ConnMgrReleaseConnection(link->connection, 0);
    link->connection = nullptr;
    link->closed = true;
    link->loggedIn = false;
    SecureZeroBytes(link->password.data(), link->password.size());
  }
  for (HANDLE* h : {&m_openEvent, &m_stopEvent}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  m_receiveStream.Reset();
  m_replyStream.Reset();
  if (m_socketsStarted) {
    winsock::WSACleanup();
    m_socketsStarted = false;
  }
}

void GatewayConnection::SetHttpLink(HttpLink* link) { m_httpLink = link ? link : &PlatformHttpLink(); }

void GatewayConnection::SetHttpHost(const CString& host) { m_link.Lock()->httpHost = host; }

CString GatewayConnection::HttpHost() const {
  const CString host = m_link.Lock()->httpHost;
  return host.IsEmpty() ? downloads::ConfiguredGatewayHost() : host;
}

// ---- Losses ------------------------------------------------------------------------------------------

void GatewayConnection::ReportLost(HWND window, GatewayLostReason why) {
  const std::string line = std::string("Gateway connection lost: ") + GatewayLostText(why) + ".";
  WriteBugLog(line.c_str());
  PostMessage(window, WM_GATEWAY_LOST, static_cast<WPARAM>(why), 0);
}

HWND GatewayConnection::LostWindow() const { return LostWindowOf(*m_link.Lock()); }

void GatewayConnection::Lose(GatewayLostReason why) {
  auto link = m_link.Lock();
  const HWND lost = LostWindowOf(*link);
  CloseLocked(*link);
  ReportLost(lost, why);
}

// ---- Data connection and TCP connection ------------------------------------------------------------

bool GatewayConnection::EstablishConnection() {
  const CONNMGR_CONNECTIONINFO info = InternetConnectionRequest();
  HANDLE handle = nullptr;
  DWORD status = 0;
  const HRESULT hr = ConnMgrEstablishConnectionSync(&info, &handle, kConnectTimeoutMs, &status);
  auto link = m_link.Lock();
  // The previous handle is released, not leaked, when a new one replaces it.
  if (link->connection && link->connection != handle) ConnMgrReleaseConnection(link->connection, 0);
  link->connection = handle;
  return hr == S_OK;
}

bool GatewayConnection::DataConnectionUp() const {
  DWORD status = 0;
  const HANDLE connection = m_link.Lock()->connection;
  return ConnMgrConnectionStatus(connection, &status) == S_OK && status == CONNMGR_STATUS_CONNECTED;
}

void GatewayConnection::DropForLostDataConnection() {
  auto link = m_link.Lock();
  const HWND lost = LostWindowOf(*link);
  CloseIfOpen(link->socket);
  link->socket = INVALID_SOCKET;
  if (m_openEvent) ResetEvent(m_openEvent);
  link->loggedIn = false;
  link->closed = true;
  m_events.endWait();
  ReportLost(lost, GatewayLostReason::kRefused);
}

void GatewayConnection::Connect(const CString& host, int port) {
  if (m_stopping) return;
  // A newer attempt supersedes any connect still in flight.
  const std::uint64_t attempt = ++m_link.Lock()->attempt;
  auto connects = m_connects.Lock();
  // Finished connect threads are joined here so they do not pile up (a
  // thread that has returned stays joinable until someone joins it).
  std::erase_if(*connects, [](const std::unique_ptr<ConnectWorker>& w) {
    if (!w->done) return false;
    w->thread.Join();
    return true;
  });
  auto worker = std::make_unique<ConnectWorker>();
  ConnectWorker* self = worker.get();
  worker->thread = core::Thread([this, self, host, port, attempt] {
    ConnectThread(host, port, attempt);
    self->done = true;
  });
  connects->push_back(std::move(worker));
}

std::size_t GatewayConnection::ConnectThreadCount() const { return m_connects.Lock()->size(); }

std::size_t GatewayConnection::ConnectsInFlight() const {
  auto connects = m_connects.Lock();
  return static_cast<std::size_t>(
      std::count_if(connects->begin(), connects->end(), [](const auto& w) { return !w->done; }));
}

void GatewayConnection::ConnectThread(CString host, int port, std::uint64_t attempt) {
  // Only the current attempt may publish a socket or tell a window anything:
  // a close or a newer Connect since it started has abandoned it.
  auto current = [this, attempt](const Link& link) { return !m_stopping && link.attempt == attempt; };

  if (!EstablishConnection()) {
    auto link = m_link.Lock();
    if (current(*link)) ReportLost(m_notifyWindow, GatewayLostReason::kRefused);
    return;
  }
  {
    auto link = m_link.Lock();
    if (!current(*link)) return;
    if (link->socket != INVALID_SOCKET) {  // the existing connection is reused
      m_events.endWait();
      PostMessage(m_notifyWindow, WM_GATEWAY_CONNECTED, 0, 0);
      return;
    }
  }

  auto fail = [this, &current](SOCKET s) {
    auto link = m_link.Lock();
    if (s != INVALID_SOCKET) {
      if (link->connecting == s) link->connecting = INVALID_SOCKET;
      closesocket(s);  // harmless when a close got to it first
    }
    if (current(*link)) ReportLost(m_notifyWindow, GatewayLostReason::kRefused);
  };

  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return fail(s);
  {
    // Stored under the lock, so a close either sees it (and closes it, which
    // ends the connect) or came before it (and the attempt is no longer
    // current here). An abandoned attempt never overwrites a newer one's.
    auto link = m_link.Lock();
    if (!current(*link)) {
      closesocket(s);
      return;
    }
    link->connecting = s;
  }
  winsock::u_long blocking = 0;
  ioctlsocket(s, FIONBIO, &blocking);

  const std::string ansiHost = host.ToAnsi();
  if (ansiHost.empty() || port <= 0 || port > 0xFFFF) return fail(s);
  sockaddr_in address;
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<winsock::u_short>(port));
  address.sin_addr.s_addr = inet_addr(ansiHost.c_str());
  if (address.sin_addr.s_addr == INADDR_NONE) {
    hostent* entry = gethostbyname(ansiHost.c_str());
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) return fail(s);
    std::memcpy(&address.sin_addr.s_addr, entry->h_addr_list[0], sizeof address.sin_addr.s_addr);
  }
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail(s);

  auto link = m_link.Lock();
  const bool stillOurs = link->connecting == s;
  if (stillOurs) link->connecting = INVALID_SOCKET;
  if (!current(*link) || !stillOurs) {
    // Abandoned while connecting: the socket is not left open to the gateway.
    if (stillOurs) closesocket(s);
    return;
  }
  link->socket = s;
  link->closed = false;
  m_events.endWait();
  SetEvent(m_openEvent);
  PostMessage(m_notifyWindow, WM_GATEWAY_CONNECTED, 0, 0);
}

void GatewayConnection::CancelConnectLocked(Link& link) {
  ++link.attempt;
  // Closing the connecting socket ends a connect that is waiting for a peer.
  if (link.connecting != INVALID_SOCKET) closesocket(link.connecting);
  link.connecting = INVALID_SOCKET;
}

void GatewayConnection::CloseLocked(Link& link) {
  CancelConnectLocked(link);
  CloseIfOpen(link.socket);
  link.socket = INVALID_SOCKET;
  if (m_openEvent) ResetEvent(m_openEvent);
  link.loggedIn = false;
  link.closed = true;
  m_events.endWait();
}

void GatewayConnection::CloseSocket() { CloseLocked(*m_link.Lock()); }

void GatewayConnection::AbortTcp() {
  auto link = m_link.Lock();
  CancelConnectLocked(*link);
  m_events.endWait();
  // The connection is dropped for good: a socket merely shut down would be
  // taken for an open connection by a later Connect, and would keep the
  // receive thread reading end-of-stream.
  CloseIfOpen(link->socket);
  link->socket = INVALID_SOCKET;
  if (m_openEvent) ResetEvent(m_openEvent);
  link->closed = true;
}

void GatewayConnection::ReplyTimedOut() {
  // No final reply in time: the connection is gone. Reported to the main
  // window in a session, else to the screen that waits.
  Lose(GatewayLostReason::kTimedOut);
}

void GatewayConnection::WriteTcp(const BYTE* bytes, std::size_t length) {
  // Without a lock: a write lasts as long as the link (or a peer that
  // stopped reading) makes it, and meanwhile the receive thread must route
  // replies and screens must queue requests. A socket closed meanwhile
  // fails the write.
  const SOCKET s = m_link.Lock()->socket;
  std::size_t sent = 0;
  while (sent < length) {
    const int r = send(s, reinterpret_cast<const char*>(bytes) + sent, static_cast<int>(length - sent), 0);
    if (r <= 0) break;
    sent += static_cast<std::size_t>(r);
  }
}

// ---- Receive thread ------------------------------------------------------------------------------

void GatewayConnection::LogDrop(const char* mode, const CPacketStream::Drop& drop) {
  const std::string line =
      std::string("Gateway stream (") + mode + "): " + std::to_string(drop.bytes) + " bytes dropped: " + drop.why + ".";
  WriteBugLog(line.c_str());
}

void GatewayConnection::DeliverReceived(const BYTE* data, std::size_t length) {
  m_dropRest = false;  // asked for by a routing of this delivery only
  m_receiveStream.Append(data, length);
  for (;;) {
    CPacket packet;
    switch (m_receiveStream.Next(packet)) {
      case CPacketStream::Result::kPacket: {
        m_events.route(packet, true);
        const GatewayLostReason refusal = TakeRefusal();
        if (refusal != GatewayLostReason::kUnknown) {
          // A reply we must not act on, or one the session could not keep:
          // the connection is dropped and reported.
          Lose(refusal);
          m_receiveStream.Reset();
          return;
        }
        if (m_dropRest.exchange(false)) {
          LogDrop("TCP", {m_receiveStream.Buffered(), "the connection they came on is over"});
          m_receiveStream.Reset();
          return;
        }
        continue;
      }
      case CPacketStream::Result::kNeedMore:
        return;
      case CPacketStream::Result::kMalformed:
        // Not a packet: the rest of this read and any kept bytes are
        // dropped, and the session goes on with the next read.
        LogDrop("TCP", m_receiveStream.LastDrop());
        return;
      case CPacketStream::Result::kTooLarge:
        // A packet no buffer of ours may hold: the stream cannot be resumed,
        // so the connection is dropped and reported.
        LogDrop("TCP", m_receiveStream.LastDrop());
        Lose(GatewayLostReason::kTooLarge);
        return;
    }
  }
}

bool GatewayConnection::DeliveringFromOpenSocket() const {
  const SOCKET delivering = m_delivering.load();
  if (delivering == INVALID_SOCKET || m_stopping) return false;
  auto link = m_link.Lock();
  return link->socket == delivering && !link->closed;
}

bool GatewayConnection::StillReceiving() {
  if (!DeliveringFromOpenSocket()) return false;
  const SOCKET delivering = m_delivering.load();
  winsock::u_long unread = 0;
  if (PeerHasEnded(delivering, &unread) != 1) return true;
  auto link = m_link.Lock();
  if (link->socket != delivering) return false;  // closed meanwhile by us
  // What the gateway sent before its close goes with the session.
  if (unread) LogDrop("TCP", {unread, "the gateway closed the connection before they were read"});
  const HWND lost = LostWindowOf(*link);
  CloseLocked(*link);
  ReportLost(lost, GatewayLostReason::kClosedByGateway);
  return false;
}

void GatewayConnection::ReceiveThread() {
  const HANDLE idleWait[2] = {m_stopEvent, m_openEvent};
  SOCKET current = INVALID_SOCKET;
  while (!m_stopping) {
    SOCKET s = INVALID_SOCKET;
    bool closed = true;
    {
      auto link = m_link.Lock();
      s = link->socket;
      closed = link->closed;
    }
    if (closed || s == INVALID_SOCKET) {
      // Idle until a connection opens (or at most 5 s, then look again).
      const DWORD r = WaitForMultipleObjects(2, idleWait, FALSE, kClosedPollMs);
      if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
      continue;
    }
    if (s != current) {  // a new connection starts with a clean stream
      m_receiveStream.Reset();
      current = s;
    }
    const int n = recv(s, reinterpret_cast<char*>(m_receiveBuffer.get()), static_cast<int>(kReceiveBufferSize), 0);
    if (m_stopping) return;
    if (n > 0) {
      m_delivering = s;
      DeliverReceived(m_receiveBuffer.get(), static_cast<std::size_t>(n));
      m_delivering = INVALID_SOCKET;
      continue;
    }
    DWORD pause = 0;
    {
      auto link = m_link.Lock();
      if (link->socket != s) {
        // Closed by us (CloseSocket, AbortTcp, a time-out) while reading.
        pause = 0;
      } else if (n == 0 && m_mode == TRANSPORT_TCP) {
        // The gateway closed the connection: the session is lost, and the
        // screen that would otherwise wait for ever is told.
        const HWND lost = LostWindowOf(*link);
        CloseLocked(*link);
        ReportLost(lost, GatewayLostReason::kClosedByGateway);
      } else if (link->closed || m_mode == TRANSPORT_HTTP) {
        pause = kErrorPauseMs;
      } else {
        const HWND lost = LostWindowOf(*link);
        CloseLocked(*link);
        ReportLost(lost, GatewayLostReason::kReadFailed);
      }
    }
    if (pause && WaitForSingleObject(m_stopEvent, pause) == WAIT_OBJECT_0) return;
  }
}

// ---- HTTP exchange ----------------------------------------------------------------------------

void GatewayConnection::SetActiveRequest(HttpRequest* request) {
  auto active = m_active.Lock();
  *active = request;
  // Stop may have looked before the request was stored.
  if (request && m_stopping) request->Cancel();
}

int GatewayConnection::HttpExchange(short type, const BYTE* bytes, std::size_t length) {
  // A failed exchange ends the HTTP session: polling stops, and the next
  // login starts a new session at the root path. The loss goes to whoever
  // waited for it (the main window in a session, else the notify window).
  // Bytes kept from a reply belong to the session that sent them.
  auto fail = [this](GatewayLostReason why = GatewayLostReason::kExchangeFailed) {
    if (const std::size_t kept = m_replyStream.Buffered()) {
      LogDrop("HTTP", {kept, "the exchange failed with a packet cut short"});
    }
    m_replyStream.Reset();
    auto link = m_link.Lock();
    const HWND lost = LostWindowOf(*link);
    link->loggedIn = false;
    link->sessionId.Empty();
    ReportLost(lost, why);
    return 0;
  };
  const bool poll = type == PKT_HTTP_POLL;
  // A login always opens a new session: the old session's path is gone,
  // and so is any packet its last reply left cut.
  if (type == PKT_LOGIN) {
    m_link.Lock()->sessionId.Empty();
    if (const std::size_t kept = m_replyStream.Buffered()) {
      LogDrop("HTTP", {kept, "a packet cut short by the last session"});
    }
    m_replyStream.Reset();
  }
  // A packet the last reply cut short: this reply must go on with it. Once
  // it has (a packet came out whole), the rest of the reply is read as any
  // other, and junk further on only ends the exchange.
  bool continuesCutPacket = m_replyStream.Buffered() > 0;
  m_dropRest = false;  // asked for by a routing of this exchange only
  std::unique_ptr<HttpRequest> request =
      m_httpLink->Open(HttpHost(), kHttpPort, poll ? u"GET" : u"POST", SessionPath(SessionId()));
  if (!request) return fail();
  SetActiveRequest(request.get());
  struct Clear {
    GatewayConnection* c;
    ~Clear() { c->SetActiveRequest(nullptr); }
  } clear{this};

  bool sent = false;
  if (poll) {
    sent = request->Send(nullptr, 0);
  } else {
    if (!request->AddHeader(u"Content-Type:image/gif") || !request->AddHeader(u"User-Agent:Zintu")) return fail();
    if (!bytes || length == 0) return fail();  // nothing the send buffer could hold
    sent = request->Send(bytes, static_cast<DWORD>(length));
  }
  if (!sent || !request->StatusIs200()) return fail();

  for (;;) {
    DWORD got = 0;
    if (!request->Read(m_httpBuffer.get(), static_cast<DWORD>(kReceiveBufferSize), &got)) return fail();
    if (got == 0) return 1;  // a partial packet stays for the next exchange
    m_replyStream.Append(m_httpBuffer.get(), got);
    for (bool more = true; more;) {
      CPacket packet;
      switch (m_replyStream.Next(packet)) {
        case CPacketStream::Result::kPacket: {
          continuesCutPacket = false;
          m_events.route(packet, false);
          const GatewayLostReason refusal = TakeRefusal();
          if (refusal != GatewayLostReason::kUnknown) return fail(refusal);
          if (m_dropRest.exchange(false)) {
            LogDrop("HTTP", {m_replyStream.Buffered(), "the transport is stopping"});
            m_replyStream.Reset();
            return 0;
          }
          break;
        }
        case CPacketStream::Result::kNeedMore:
          more = false;
          break;
        case CPacketStream::Result::kMalformed:
          // Not packets: everything kept is dropped (the stream did). A
          // reply that is garbage from its start, or past the packet it
          // completed, ends its exchange and the session goes on; but when
          // the packet the last reply cut short is not continued here, a
          // message is lost: the session ends as it does over TCP when the
          // stream cannot be resumed.
          LogDrop("HTTP", m_replyStream.LastDrop());
          if (continuesCutPacket) return fail(GatewayLostReason::kStreamBroken);
          return 0;
        case CPacketStream::Result::kTooLarge:
          // A packet no buffer of ours may hold: as over TCP, the session
          // ends at once (a login waiting for its reply is told). Read
          // inside the packet the last reply cut short, it is this reply
          // not continuing it (the cut packet's own size was in bounds):
          // the stream is broken.
          LogDrop("HTTP", m_replyStream.LastDrop());
          return fail(continuesCutPacket ? GatewayLostReason::kStreamBroken : GatewayLostReason::kTooLarge);
      }
    }
  }
}

// ---- The session ---------------------------------------------------------------------------------------

bool GatewayConnection::IsLoggedIn() const { return m_link.Lock()->loggedIn; }

void GatewayConnection::SetLoggedIn(bool loggedIn) { m_link.Lock()->loggedIn = loggedIn; }

bool GatewayConnection::IsClosed() const { return m_link.Lock()->closed; }

CString GatewayConnection::SessionId() const { return m_link.Lock()->sessionId; }

bool GatewayConnection::TakeSessionId(const CPacketField& field) {
  // The session id becomes the path of every HTTP exchange (percent-encoded
  // there) and the "sid:" header of page requests. Its bytes up to the first
  // zero are read in the ANSI code page; at most 259 characters are kept.
  // Only what cannot travel in a header is refused: control characters (CR
  // and LF among them) would end the header line or start another.
  const BYTE* data = field.GetData();
  std::string bytes;
  for (DWORD i = 0; data && i < field.GetLength() && data[i] != 0; ++i) {
    if (bytes.size() >= static_cast<std::size_t>(kSessionIdChars)) break;
    if (data[i] < 0x20 || data[i] == 0x7F) return false;
    bytes.push_back(static_cast<char>(data[i]));
  }
  m_link.Lock()->sessionId = CString::FromAnsi(bytes);
  return true;
}

int GatewayConnection::SetLoginPassword(LPCTSTR password) {
  if (!password) return 0;
  std::string ansi = CString(password).ToAnsi();
  if (ansi.size() + 1 > kPasswordBytes) {
    SecureZeroBytes(ansi.data(), ansi.size());
    return 0;
  }
  {
    auto link = m_link.Lock();
    SecureZeroBytes(link->password.data(), link->password.size());
    std::memcpy(link->password.data(), ansi.data(), ansi.size());
  }
  SecureZeroBytes(ansi.data(), ansi.size());
  return 1;
}

std::int32_t GatewayConnection::ChallengeAnswer(const BYTE* challenge, std::size_t length) const {
  // The challenge up to its first zero byte, then the password up to its
  // terminator, joined into at most 259 bytes.
  constexpr std::size_t kJoinMax = kPasswordBytes - 1;
  std::array<char, kPasswordBytes> join{};
  std::size_t n = 0;
  for (std::size_t i = 0; challenge && i < length && challenge[i] != 0 && n < kJoinMax; ++i) {
    join[n++] = static_cast<char>(challenge[i]);
  }
  {
    auto link = m_link.Lock();
    for (std::size_t i = 0; i < link->password.size() && link->password[i] != 0 && n < kJoinMax; ++i) {
      join[n++] = link->password[i];
    }
  }
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < n; ++i) {
    h = 31u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(join[i])));
  }
  SecureZeroBytes(join.data(), join.size());
  return static_cast<std::int32_t>(h);
}

void GatewayConnection::RefuseReply(GatewayLostReason why) {
  auto link = m_link.Lock();
  // The first refusal of a packet is the one reported.
  if (link->refusal == GatewayLostReason::kUnknown) link->refusal = why;
}

GatewayLostReason GatewayConnection::TakeRefusal() {
  auto link = m_link.Lock();
  return std::exchange(link->refusal, GatewayLostReason::kUnknown);
}
