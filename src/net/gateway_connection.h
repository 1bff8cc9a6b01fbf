#pragma once

// GatewayConnection: the transport's link to the gateway. Over TCP: the
// data connection, the connect threads, the socket, the receive thread that
// cuts the stream into packets, and writing a request. Over HTTP: one
// exchange per request, its reply body cut into packets the same way. The
// session the link carries (logged in, the session id, the password kept
// for the challenge) and every loss, reported as WM_GATEWAY_LOST to the
// main window in a session, else to the notify window.
//
// What it cuts from the stream it hands to the transport's routing
// (Events::route); a close, an abort or a connect ends the reply wait
// (Events::endWait).
//
// Locks: m_link guards the socket, the connect attempt and the session; the
// connect threads have their own (m_connects), and so does the HTTP request
// in progress (m_active). The routing is never called with one of them
// held. Single values set by the UI thread and read alone (the windows, the
// mode, the stop flag) are atomics.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "afx/cstring.h"
#include "core/guarded.h"
#include "core/sync.h"
#include "core/win_types.h"
#include "inet/winsock.h"
#include "net/gateway_lost.h"
#include "net/packet.h"
#include "net/packet_stream.h"
#include "store/transport_mode.h"

class HttpLink;
class HttpRequest;

class GatewayConnection {
 public:
  static constexpr std::size_t kReceiveBufferSize = 40960;
  static constexpr std::size_t kPasswordBytes = 260;  // ANSI, terminator included
  static constexpr int kSessionIdChars = 259;         // without terminator
  static constexpr WORD kHttpPort = 80;
  static constexpr DWORD kClosedPollMs = 5000;        // receive thread idle while no socket
  static constexpr DWORD kErrorPauseMs = 1000;        // receive thread after a failed read
  static constexpr DWORD kConnectTimeoutMs = 100000;  // data connection

  struct Events {
    // A packet cut from the TCP stream or an HTTP reply; `tcp` says which.
    std::function<void(const CPacket& packet, bool tcp)> route;
    // The reply wait ends (a close, an abort, a connect).
    std::function<void()> endWait;
  };

  // `receiveLimit`: the largest packet taken from the gateway.
  GatewayConnection(Events events, std::size_t receiveLimit);
  GatewayConnection(const GatewayConnection&) = delete;
  GatewayConnection& operator=(const GatewayConnection&) = delete;
  ~GatewayConnection();

  // Starts the sockets layer and the receive thread; false when either
  // could not be had (nothing is left running).
  bool Start();
  // From the thread that stops the transport: ends what blocks (closes the
  // sockets, cancels an exchange in a read); every later call fails at once.
  void Interrupt();
  // Interrupts, joins the receive and connect threads, releases the data
  // connection and forgets the session. Call once the send thread, which
  // uses the HTTP exchange, has been joined. Safe to call twice.
  void Stop();
  bool IsStopping() const { return m_stopping.load(); }

  void SetMainWindow(HWND window) { m_mainWindow = window; }
  void SetNotifyWindow(HWND window) { m_notifyWindow = window; }
  void SetMode(int mode) { m_mode = mode == TRANSPORT_TCP ? TRANSPORT_TCP : TRANSPORT_HTTP; }
  HWND MainWindow() const { return m_mainWindow; }
  HWND NotifyWindow() const { return m_notifyWindow; }
  int Mode() const { return m_mode; }
  void SetHttpLink(HttpLink* link);
  void SetHttpHost(const CString& host);

  // ---- Data connection and TCP ------------------------------------------------------------------
  bool EstablishConnection();
  bool DataConnectionUp() const;
  // The data connection is gone when a request is queued: the socket is
  // closed, the session ends, the wait ends, and the loss is reported.
  void DropForLostDataConnection();
  void Connect(const CString& host, int port);
  void CloseSocket();
  void AbortTcp();
  // The reply wait timed out: the connection is gone.
  void ReplyTimedOut();
  // Writes a serialized request to the socket of the moment (send thread,
  // no lock held); a failed write is not reported (the reply wait times out).
  void WriteTcp(const BYTE* bytes, std::size_t length);
  std::size_t ConnectThreadCount() const;
  std::size_t ConnectsInFlight() const;

  // ---- HTTP ---------------------------------------------------------------------------------------
  // One exchange: POST the serialized request (`bytes`), or GET for the poll
  // (`type` PKT_HTTP_POLL, no body); the reply body is cut into packets and
  // routed. 1 when the body was read to its end, 0 on failure.
  int HttpExchange(short type, const BYTE* bytes, std::size_t length);

  // ---- Receive side ----------------------------------------------------------------------------------
  // Cuts received TCP bytes into packets and routes them; a refused reply
  // or a packet too large drops the connection and reports it.
  void DeliverReceived(const BYTE* data, std::size_t length);

  // ---- The session --------------------------------------------------------------------------------------
  bool IsLoggedIn() const;
  void SetLoggedIn(bool loggedIn);
  bool IsClosed() const;
  CString SessionId() const;
  // The session id from a login challenge's field; false (nothing taken)
  // when it holds what cannot travel in a header.
  bool TakeSessionId(const CPacketField& field);
  int SetLoginPassword(LPCTSTR password);
  // The challenge answer: the challenge up to its first zero byte and the
  // password joined into at most 259 bytes, hashed h = 31h + b with bytes
  // read as signed.
  std::int32_t ChallengeAnswer(const BYTE* challenge, std::size_t length) const;
  // Routing met a reply that failed its checks, or could not keep a packet
  // the session needs: the receiving side drops the connection (TCP) or
  // fails the exchange (HTTP), and reports the loss with this reason.
  void RefuseReply(GatewayLostReason why = GatewayLostReason::kMalformed);
  // Whether the TCP connection the receive thread is delivering from is
  // still the open one (false outside the receive thread's delivery). A
  // receiving side held for room reads nothing, so a close by the gateway
  // is noticed here: the connection is lost then ("closed by the gateway",
  // with the bytes left unread logged), not when a wait runs out.
  bool StillReceiving();
  // Whether that connection is still the open one, asked of nobody else.
  bool DeliveringFromOpenSocket() const;
  // Routing gave up a packet because its stream is over (closed, or the
  // transport stopping): the rest of what was read is dropped (logged)
  // instead of being routed packet by packet into the same end. Called
  // from the routing, on the thread that delivers.
  void DropRestOfStream() { m_dropRest = true; }

  // Posts WM_GATEWAY_LOST (wParam: the reason) and logs the reason.
  static void ReportLost(HWND window, GatewayLostReason why);
  // Where a loss goes now: the main window in a session, else the notify window.
  HWND LostWindow() const;

 private:
  struct Link {
    HANDLE connection = nullptr;  // Connection Manager handle
    winsock::SOCKET socket = winsock::INVALID_SOCKET;
    winsock::SOCKET connecting = winsock::INVALID_SOCKET;
    // Bumped by every Connect and every close: a connect thread publishes
    // its socket and posts only while its attempt is still the current one.
    std::uint64_t attempt = 0;
    bool closed = true;
    bool loggedIn = false;
    GatewayLostReason refusal = GatewayLostReason::kUnknown;  // kUnknown: none
    CString sessionId;
    CString httpHost;
    std::array<char, kPasswordBytes> password{};
  };
  struct ConnectWorker {
    std::atomic<bool> done{false};
    core::Thread thread;
  };

  void ReceiveThread();
  void ConnectThread(CString host, int port, std::uint64_t attempt);
  // With m_link held.
  void CloseLocked(Link& link);
  static void CancelConnectLocked(Link& link);
  HWND LostWindowOf(const Link& link) const { return link.loggedIn ? m_mainWindow.load() : m_notifyWindow.load(); }
  // Closes the connection and reports the loss.
  void Lose(GatewayLostReason why);
  // The refusal routing asked for (kUnknown: none), cleared.
  GatewayLostReason TakeRefusal();
  // One line in the debug log for bytes the stream dropped.
  static void LogDrop(const char* mode, const CPacketStream::Drop& drop);
  CString HttpHost() const;
  void SetActiveRequest(HttpRequest* request);

  Events m_events;
  Guarded<Link> m_link;
  std::atomic<HWND> m_mainWindow{nullptr};
  std::atomic<HWND> m_notifyWindow{nullptr};
  std::atomic<int> m_mode{TRANSPORT_HTTP};
  std::atomic<bool> m_stopping{false};
  HANDLE m_openEvent = nullptr;  // set while a socket is open: wakes the receive thread
  HANDLE m_stopEvent = nullptr;
  bool m_socketsStarted = false;

  Guarded<std::vector<std::unique_ptr<ConnectWorker>>> m_connects;
  core::Thread m_receiveThread;

  // The socket the receive thread is delivering from, while it delivers.
  std::atomic<winsock::SOCKET> m_delivering{winsock::INVALID_SOCKET};
  // Set by the routing (DropRestOfStream), taken by the thread delivering.
  std::atomic<bool> m_dropRest{false};

  // Receive thread only.
  std::unique_ptr<BYTE[]> m_receiveBuffer;
  CPacketStream m_receiveStream;

  // Send thread only (the HTTP exchange).
  HttpLink* m_httpLink;
  std::unique_ptr<BYTE[]> m_httpBuffer;
  CPacketStream m_replyStream;
  Guarded<HttpRequest*> m_active{nullptr};
};
