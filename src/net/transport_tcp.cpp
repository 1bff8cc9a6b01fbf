// CTransport: the data connection, the TCP connection, the send, receive and
// connect threads, and the login challenge answer.

#include <algorithm>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/message.h"
#include "crypt/data_protection.h"
#include "inet/connmgr.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "net/transport_messages.h"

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

}  // namespace

// ---- Data connection and TCP connection ------------------------------------------

int CTransport::EstablishConnection() {
  const CONNMGR_CONNECTIONINFO info = InternetConnectionRequest();
  HANDLE handle = nullptr;
  DWORD status = 0;
  const HRESULT hr = ConnMgrEstablishConnectionSync(&info, &handle, kConnectTimeoutMs, &status);
  std::lock_guard lock(m_transportLock);
  // The previous handle is released, not leaked, when a new one replaces it.
  if (m_connection && m_connection != handle) ConnMgrReleaseConnection(m_connection, 0);
  m_connection = handle;
  return hr == S_OK ? 1 : 0;
}

int CTransport::Connect(const CString& host, int port) {
  if (!m_running || m_stopping) return 1;
  // A newer attempt supersedes any connect still in flight.
  const std::uint64_t attempt = ++m_connectAttempt;
  std::lock_guard lock(m_connectThreadsLock);
  // Finished connect threads are joined here so they do not pile up (a
  // thread that has returned stays joinable until someone joins it).
  std::erase_if(m_connectThreads, [](const std::unique_ptr<ConnectWorker>& w) {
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
  m_connectThreads.push_back(std::move(worker));
  return 1;
}

std::size_t CTransport::ConnectThreadCount() const {
  std::lock_guard lock(m_connectThreadsLock);
  return m_connectThreads.size();
}

std::size_t CTransport::ConnectsInFlight() const {
  std::lock_guard lock(m_connectThreadsLock);
  return static_cast<std::size_t>(
      std::count_if(m_connectThreads.begin(), m_connectThreads.end(), [](const auto& w) { return !w->done; }));
}

void CTransport::ConnectThread(CString host, int port, std::uint64_t attempt) {
  // Only the current attempt may publish a socket or tell a window anything:
  // a close or a newer Connect since it started has abandoned it.
  auto current = [this, attempt] { return !m_stopping && m_connectAttempt == attempt; };

  if (!EstablishConnection()) {
    std::lock_guard lock(m_transportLock);
    if (current()) ReportLost(m_notifyWindow, GatewayLostReason::kRefused);
    return;
  }
  {
    std::lock_guard lock(m_transportLock);
    if (!current()) return;
    if (m_socket != INVALID_SOCKET) {  // the existing connection is reused
      m_pending = false;
      SetEvent(m_replyEvent);
      PostMessage(m_notifyWindow, WM_GATEWAY_CONNECTED, 0, 0);
      return;
    }
  }

  auto fail = [this, &current](SOCKET s) {
    if (s != INVALID_SOCKET) {
      SOCKET expected = s;
      m_connectingSocket.compare_exchange_strong(expected, INVALID_SOCKET);
      closesocket(s);  // harmless when a close got to it first
    }
    std::lock_guard lock(m_transportLock);
    if (current()) ReportLost(m_notifyWindow, GatewayLostReason::kRefused);
  };

  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return fail(s);
  {
    // Stored under the lock, so a close either sees it (and closes it, which
    // ends the connect) or came before it (and the attempt is no longer
    // current here). An abandoned attempt never overwrites a newer one's.
    std::lock_guard lock(m_transportLock);
    if (!current()) return fail(s);
    m_connectingSocket = s;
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

  std::lock_guard lock(m_transportLock);
  SOCKET expected = s;
  m_connectingSocket.compare_exchange_strong(expected, INVALID_SOCKET);
  if (!current()) {
    // Abandoned while connecting: the socket is not left open to the gateway.
    closesocket(s);
    return;
  }
  m_socket = s;
  m_closed = false;
  m_pending = false;
  SetEvent(m_replyEvent);
  SetEvent(m_openEvent);
  PostMessage(m_notifyWindow, WM_GATEWAY_CONNECTED, 0, 0);
}

void CTransport::CancelConnectLocked() {
  ++m_connectAttempt;
  // Closing the connecting socket ends a connect that is waiting for a peer.
  const SOCKET connecting = m_connectingSocket.exchange(INVALID_SOCKET);
  if (connecting != INVALID_SOCKET) closesocket(connecting);
}

int CTransport::CloseSocketLocked() {
  CancelConnectLocked();
  const SOCKET s = m_socket.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) {
    shutdown(s, SD_BOTH);
    closesocket(s);
  }
  if (m_openEvent) ResetEvent(m_openEvent);
  m_loggedIn = false;
  m_closed = true;
  m_pending = false;
  if (m_replyEvent) SetEvent(m_replyEvent);
  return 1;
}

int CTransport::CloseSocket() {
  std::lock_guard lock(m_transportLock);
  return CloseSocketLocked();
}

void CTransport::AbortTcp() {
  std::lock_guard lock(m_transportLock);
  CancelConnectLocked();
  m_pending = false;
  if (m_replyEvent) SetEvent(m_replyEvent);
  // The connection is dropped for good: a socket merely shut down would be
  // taken for an open connection by a later Connect, and would keep the
  // receive thread reading end-of-stream.
  const SOCKET s = m_socket.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) {
    shutdown(s, SD_BOTH);
    closesocket(s);
  }
  if (m_openEvent) ResetEvent(m_openEvent);
  m_closed = true;
}

// ---- Login challenge -------------------------------------------------------------------

int CTransport::SendLoginResponse(HWND window, const BYTE* challenge, std::size_t length) {
  if (!challenge) return 0;
  // The challenge up to its first zero byte, then the password up to its
  // terminator, joined into at most 259 bytes.
  constexpr std::size_t kJoinMax = kPasswordBytes - 1;
  std::array<char, kPasswordBytes> join{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < length && challenge[i] != 0 && n < kJoinMax; ++i) {
    join[n++] = static_cast<char>(challenge[i]);
  }
  {
    std::lock_guard lock(m_transportLock);
    for (std::size_t i = 0; i < m_ansiPassword.size() && m_ansiPassword[i] != 0 && n < kJoinMax; ++i) {
      join[n++] = m_ansiPassword[i];
    }
  }
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < n; ++i) {
    h = 31u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(join[i])));
  }
  volatile char* wipe = join.data();
  for (std::size_t i = 0; i < join.size(); ++i) wipe[i] = 0;

  CPacket response(PKT_LOGIN_RESPONSE, window);
  CPacketField answer;
  answer.InitInt(1, static_cast<int>(h));
  response.AddField(answer);
  return SendPacket(response);
}

// ---- Send thread ---------------------------------------------------------------------------

short CTransport::NextTransactionId() { return static_cast<short>(m_dispatchCount % 32767 + 1); }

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

std::size_t CTransport::DispatchTcp() {
  // Transport lock held: the reply wait starts before the first byte goes.
  m_pending = true;
  ResetEvent(m_replyEvent);
  if (!m_inFlight.Serialize(m_sendBuffer.get(), kSendBufferSize)) return 0;
  return m_inFlight.GetTotalSize();
}

void CTransport::SendTcp(SOCKET s, std::size_t total) {
  // Without the transport lock: a write lasts as long as the link (or a
  // peer that stopped reading) makes it, and meanwhile the receive thread
  // must route replies and screens must queue requests. The send buffer is
  // this thread's own; a socket closed meanwhile fails the write.
  std::size_t sent = 0;
  // A failed send is not reported here: the reply wait times out.
  while (sent < total) {
    const int r = send(s, reinterpret_cast<const char*>(m_sendBuffer.get()) + sent, static_cast<int>(total - sent), 0);
    if (r <= 0) break;
    sent += static_cast<std::size_t>(r);
  }
  // The packet may carry a password: it does not stay in the buffer.
  SecureZeroBytes(m_sendBuffer.get(), total);
}

void CTransport::SendThread() {
  const HANDLE sendWait[2] = {m_sendEvent, m_stopEvent};
  const HANDLE replyWait[2] = {m_replyEvent, m_stopEvent};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, sendWait, FALSE, kSendLoopWaitMs);
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_FAILED || m_stopping) return;

    bool awaitReply = false;
    short inFlightType = 0;
    std::size_t tcpBytes = 0;
    SOCKET tcpSocket = INVALID_SOCKET;
    {
      std::unique_lock lock(m_transportLock);
      if (m_outgoingQueue.empty()) {
        const int mode = m_mode;
        const DWORD idleLimit = mode == TRANSPORT_TCP ? kTcpIdleMs : kHttpIdleMs;
        if (m_loggedIn && GetTickCount() - m_lastDispatch > idleLimit) {
          if (mode == TRANSPORT_TCP) {
            m_inFlight = CPacket(PKT_PING, nullptr);  // keep-alive, answered to nobody
            m_inFlight.SetId(NextTransactionId());
          } else {
            m_inFlight.SetType(PKT_HTTP_POLL);  // keeps the id, window and fields
          }
        } else {
          ResetEvent(m_sendEvent);
          continue;
        }
      } else {
        m_inFlight = std::move(m_outgoingQueue.front());
        m_outgoingQueue.erase(m_outgoingQueue.begin());
        m_inFlight.SetId(NextTransactionId());
      }
      inFlightType = m_inFlight.GetType();
      if (inFlightType == PKT_FETCH_IMAGE || inFlightType == PKT_FETCH_PAGE) {
        // Pages and images come from whatever host a page names: the
        // download thread serves them, so a slow or stalled host holds up
        // neither the gateway's requests nor the keep-alive. The hand-over
        // happens under the same lock that took the request: a new page
        // request in between would miss it in both queues, and the image
        // it should have dropped would still be fetched. Page and image
        // requests are not activity either: the keep-alive still runs.
        QueueDownload(m_inFlight);
        continue;
      }
      m_sending = true;
      lock.unlock();
      lock.lock();  // let a waiting SendPacket in between

      if (m_mode == TRANSPORT_HTTP) {
        // An exchange lasts as long as the network takes: the lock stays
        // free for screens queueing requests meanwhile. Only this thread
        // writes m_inFlight, so reading it unlocked is safe.
        lock.unlock();
        HttpExchange(m_inFlight);
        lock.lock();
      } else {
        tcpBytes = DispatchTcp();
        tcpSocket = m_socket;
        awaitReply = true;
      }
      m_lastDispatch = GetTickCount();
    }

    if (tcpBytes) SendTcp(tcpSocket, tcpBytes);
    m_sending = false;
    if (awaitReply) {
      const DWORD r = WaitForMultipleObjects(2, replyWait, FALSE, ReplyWaitFor(inFlightType));
      if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED || m_stopping) return;
      if (r == WAIT_TIMEOUT) {
        std::lock_guard lock(m_transportLock);
        if (m_pending) {
          // No final reply in time: the connection is gone. Reported to the
          // main window in a session, else to the screen that waits.
          const HWND lost = LostWindowLocked();
          m_pending = false;
          CloseSocketLocked();
          ReportLost(lost, GatewayLostReason::kTimedOut);
        }
      }
    }
    ++m_dispatchCount;
  }
}

// ---- Receive thread ------------------------------------------------------------------------------

void CTransport::DeliverReceived(const BYTE* data, std::size_t length) {
  m_receiveStream.Append(data, length);
  for (;;) {
    CPacket packet;
    switch (m_receiveStream.Next(packet)) {
      case CPacketStream::Result::kPacket:
        RouteTcpPacket(packet);
        if (TakeReplyRefused()) {
          // A reply we must not act on: the connection is dropped and reported.
          std::lock_guard lock(m_transportLock);
          const HWND lost = LostWindowLocked();
          CloseSocketLocked();
          ReportLost(lost, GatewayLostReason::kMalformed);
          m_receiveStream.Reset();
          return;
        }
        continue;
      case CPacketStream::Result::kNeedMore:
        return;
      case CPacketStream::Result::kMalformed:
        // Not a packet: the rest of this read and any kept bytes are dropped.
        return;
      case CPacketStream::Result::kTooLarge: {
        // A packet no buffer of ours may hold: the stream cannot be resumed,
        // so the connection is dropped and reported.
        std::lock_guard lock(m_transportLock);
        const HWND lost = LostWindowLocked();
        CloseSocketLocked();
        ReportLost(lost, GatewayLostReason::kTooLarge);
        return;
      }
    }
  }
}

void CTransport::ReceiveThread() {
  const HANDLE idleWait[2] = {m_stopEvent, m_openEvent};
  SOCKET current = INVALID_SOCKET;
  while (!m_stopping) {
    const SOCKET s = m_socket;
    if (m_closed || s == INVALID_SOCKET) {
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
      DeliverReceived(m_receiveBuffer.get(), static_cast<std::size_t>(n));
      continue;
    }
    DWORD pause = 0;
    {
      std::lock_guard lock(m_transportLock);
      if (m_socket != s) {
        // Closed by us (CloseSocket, AbortTcp, a time-out) while reading.
        pause = 0;
      } else if (n == 0 && m_mode == TRANSPORT_TCP) {
        // The gateway closed the connection: the session is lost, and the
        // screen that would otherwise wait for ever is told.
        const HWND lost = LostWindowLocked();
        CloseSocketLocked();
        ReportLost(lost, GatewayLostReason::kClosedByGateway);
      } else if (m_closed || m_mode == TRANSPORT_HTTP) {
        pause = kErrorPauseMs;
      } else {
        const HWND lost = LostWindowLocked();
        CloseSocketLocked();
        ReportLost(lost, GatewayLostReason::kReadFailed);
      }
    }
    if (pause && WaitForSingleObject(m_stopEvent, pause) == WAIT_OBJECT_0) return;
  }
}
