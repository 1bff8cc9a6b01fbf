#pragma once

// CTransport: the client's single connection to the gateway.
//
// Screens never touch the network. A request builder makes a CPacket owned
// by the requesting window and queues it (QueueRequest / SendPacket); the
// send thread dispatches one request at a time and, over TCP, waits for its
// final reply; the receive thread cuts the stream into packets and routes
// each either to the window of the request it answers or to the main window,
// by queueing it and posting WM_PACKET_ARRIVED (type, id). The window then
// takes it with TakePackets.
//
// Threads: the caller's (UI) thread, the send thread, the receive thread and
// one connect thread per Connect. Workers reach windows only by posting.
// Locks: m_transportLock (outgoing queue, in-flight packet, flags, socket,
// routing) before m_incomingLock (incoming queue); both re-entrant, because
// routing a login challenge queues the answer on the same thread.
//
// Shutdown stops and joins every thread before anything they use is
// released; the destructor shuts down a transport that is still running.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "afx/cstring.h"
#include "core/sync.h"
#include "core/win_types.h"
#include "inet/winsock.h"
#include "net/gateway_lost.h"
#include "net/incoming_queue.h"
#include "net/packet.h"
#include "net/packet_stream.h"
#include "store/transport_mode.h"

class CTransport;
struct ImAccountBlock;  // net/packet_builders.h (the request builders use it)

// How requests reach the gateway.

class CTransport {
 public:
  // Sizes of the wire buffers.
  static constexpr std::size_t kSendBufferSize = 153600;
  static constexpr std::size_t kReceiveBufferSize = 40960;
  // Largest packet accepted from the gateway. A photo message may be sent
  // at the send buffer's full size, and the gateway relays it with fields
  // of its own (sender, peer, group chat id, flags): the headroom covers
  // those with user names of the longest length a form accepts.
  static constexpr std::size_t kRelayedFieldsRoom = 4096;
  static constexpr std::size_t kReceiveLimit = kSendBufferSize + kRelayedFieldsRoom;
  static constexpr std::size_t kPasswordBytes = 260;    // ANSI, terminator included
  static constexpr int kSessionIdChars = 259;           // without terminator
  static constexpr std::size_t kPageReadBytes = 40960;  // one read of a page body
  static constexpr std::size_t kImageReadBytes = 4096;  // one read of an image body
  static constexpr std::size_t kDefaultMaxPageBytes = 1024 * 1024;
  static constexpr std::size_t kDefaultMaxImageBytes = 1024 * 1024;
  static constexpr WORD kHttpPort = 80;

  // Times, in platform-clock milliseconds.
  static constexpr DWORD kSendLoopWaitMs = 1000;
  static constexpr DWORD kTcpIdleMs = 60000;  // keep-alive ping after this much idle
  static constexpr DWORD kHttpIdleMs = 5000;  // HTTP poll after this much idle
  static constexpr DWORD kReplyWaitMs = 60000;
  static constexpr DWORD kLongReplyWaitMs = 90000;  // contact list, VoIP call, IM sign-in, photo
  static constexpr DWORD kAgeingPeriodMs = 30000;
  static constexpr LONG kIncomingTimeToLiveMs = 90000;
  static constexpr DWORD kClosedPollMs = 5000;        // receive thread idle while no socket
  static constexpr DWORD kErrorPauseMs = 1000;        // receive thread after a failed read
  static constexpr DWORD kConnectTimeoutMs = 100000;  // data connection
  // Whole time one page or image download may take, however steadily its
  // host sends (a read in progress still ends at the idle time-out).
  static constexpr DWORD kPageDeadlineMs = 60000;
  static constexpr DWORD kImageDeadlineMs = 30000;

  CTransport();
  CTransport(const CTransport&) = delete;
  CTransport& operator=(const CTransport&) = delete;
  virtual ~CTransport();

  // ---- Life --------------------------------------------------------------------
  // Creates the events, starts the sockets layer, the send and receive
  // threads, and the 30 s ageing timer on the calling thread (which must
  // pump messages: the timer is a thread timer). 1 ok, 0 failed (nothing is
  // left running; SendPacket then refuses).
  int Init();
  // Stops and joins every thread, then empties the queues, kills the ageing
  // timer and stops the sockets layer. Call on the thread that called Init.
  // Nothing is posted. Safe to call twice.
  void Shutdown();

  void SetMainWindow(HWND window);
  void SetNotifyWindow(HWND window);
  void SetMode(int mode);  // TRANSPORT_TCP or TRANSPORT_HTTP
  HWND GetMainWindow() const;
  HWND GetNotifyWindow() const;
  int GetMode() const;

  // ---- Requests ------------------------------------------------------------------
  // Queues a copy of the packet (its window gets the replies). 1 queued, 0
  // refused: no data connection (WM_GATEWAY_LOST reported, connection state
  // reset), larger than 153600 bytes (WM_PACKET_TOO_LARGE to the main
  // window), or the transport not running. A page request (998) first
  // removes every queued page and image request (998, 999).
  int SendPacket(const CPacket& packet);
  // For the request builders: queues a built packet. A null packet (a
  // builder refused a missing argument) gives 0 and queues nothing; so does
  // everything SendPacket refuses. The owner overload stamps the window.
  int QueueRequest(std::unique_ptr<CPacket> packet);
  int QueueRequest(HWND owner, std::unique_ptr<CPacket> packet);
  // Keeps the account password in the ANSI code page for the login
  // challenge answer. 0 (nothing kept) for a null password or one whose
  // ANSI form with its terminator does not fit in 260 bytes. The password is
  // never sent; it is wiped at Shutdown.
  int SetLoginPassword(LPCTSTR password);

  // ---- Received packets -----------------------------------------------------------------
  // Moves every queued packet with exactly this window, type and id into
  // `out`, in queue order, without walking the other windows' packets.
  // `id` is the WM_PACKET_ARRIVED lParam's low 16 bits.
  void TakePackets(HWND window, short type, short id, std::vector<CPacket>& out);
  // The number of the request this window queued last (0: none). A screen
  // reads it right after queueing to know which replies are its own
  // (CPacket::GetRequestNumber of a reply).
  std::uint32_t LastRequestNumber(HWND window) const;
  // Appends a copy to the incoming queue. The queue is bounded (count and
  // bytes, see IncomingQueue): past a bound the oldest packets go first.
  void PushIncoming(const CPacket& packet);
  void SetIncomingLimits(std::size_t maxPackets, std::size_t maxBytes);
  // Which packet types the main window takes when they come unasked; the
  // others are dropped on arrival instead of waiting to age out. Unset (the
  // default), every type is queued.
  void SetUnsolicitedTypeFilter(std::function<bool(short type)> takes);
  // One ageing tick: packets with more than 30 s to live lose 30 s, the
  // others are removed. Called by the 30 s thread timer.
  void AgeIncomingPackets();
  // Control packets: 1 consumed, 0 route it.
  int HandleControlPacket(const CPacket& packet);
  // Ends the TCP reply wait when the packet is the in-flight request's final reply.
  void EndWaitOnFinalReply(const CPacket& packet);
  // The final-reply rule: whether a reply of this type ends the wait of a
  // request of that type (list rows and the like do not).
  static bool IsFinalReply(short requestType, short replyType);
  // Routing of one received packet (receive side; takes the transport lock).
  void RouteTcpPacket(const CPacket& packet);
  void RouteHttpPacket(const CPacket& packet);

  // ---- Connection --------------------------------------------------------------------------
  // Brings up the data connection and the TCP connection on a connect
  // thread; WM_GATEWAY_CONNECTED or WM_GATEWAY_LOST to the notify window.
  // Every WM_GATEWAY_LOST carries its GatewayLostReason in wParam.
  // Always 1.
  int Connect(const CString& host, int port);
  // Brings up the data connection synchronously (HTTP mode). 1 ok, 0 failed.
  int EstablishConnection();
  // Shuts down and closes the socket; not logged in, closed, nothing
  // pending; ends a reply wait. A connect in flight is cancelled: it opens
  // nothing and posts nothing. Nothing is posted. Always 1.
  int CloseSocket();
  // Ends a reply wait and drops the TCP connection (and cancels a connect
  // in flight) without touching the logged-in state, before a session goes
  // on over HTTP.
  void AbortTcp();
  // The login challenge answer on behalf of `window`: 0 without a
  // challenge, else SendPacket's result.
  int SendLoginResponse(HWND window, const BYTE* challenge, std::size_t length);

  // ---- State (for screens and tests) ----------------------------------------------------------------
  CString GetSessionId() const;
  bool IsLoggedIn() const;
  bool IsClosed() const;
  bool IsPending() const;
  bool IsRunning() const { return m_running.load(); }
  std::size_t IncomingCount() const;
  std::size_t OutgoingCount() const;
  // A request waits to go or is on its way: queued, in an HTTP exchange
  // that has not ended (its replies are posted before it ends), or being
  // written to the socket.
  bool IsSending() const;
  // For tests: the next dispatch gets the id (count % 32767) + 1. Only
  // while nothing is being dispatched.
  void SeedDispatchCount(std::uint32_t count);
  // For tests: connect threads not yet joined (finished ones are joined by
  // the next Connect).
  std::size_t ConnectThreadCount() const;
  // For tests: connect threads that have not returned yet.
  std::size_t ConnectsInFlight() const;

  // ---- Page and image downloads, HTTP exchange -------------------------------------------------------
  // HTTP mode talks to the gateway host on port 80; pages and images come
  // from the hosts their addresses name. Only the page host (the service's
  // own) gets the client's page headers, the session id among them. An
  // empty host (the default) means the setting: "Server" for the gateway,
  // "PageHost" for pages.
  void SetHttpHost(const CString& host);
  void SetPageHost(const CString& host);
  // The service's page hosts are also the hosts of the addresses the
  // gateway itself hands out: a page address answering PKT_GET_PAGE_URL
  // (noted by the routing) and the server's menu entries (noted by the
  // main dialog through this). An address a page names on its own never
  // makes its host one. At most kMaxPageHosts are kept.
  static constexpr std::size_t kMaxPageHosts = 16;
  void AddPageHostOf(const CString& address);
  bool IsPageHost(const CString& host) const;
  // Most bytes one page or one image may have; a larger body is cut off
  // there and the request fails (WM_PAGE_DOWNLOADED with lParam 0 and the
  // bytes kept; an image file is removed).
  void SetDownloadLimits(std::size_t maxPageBytes, std::size_t maxImageBytes);
  // 0 when the buffer is null or smaller than the last page, or the page
  // file does not open; else the buffer is zeroed and filled from the page
  // file (at most `size` bytes), 1.
  int ReadPageFile(BYTE* buffer, std::size_t size);
  std::uint32_t GetPageSize() const { return m_pageSize.load(); }
  // The oldest downloaded image's device path; "" when there is none.
  CString PopDownloadedImage();
  void ClearDownloadedImages();

  // ---- Request builders (declared by the packet catalogue) ------------------------------------------
#include "net/transport_requests.inc"

 private:
  // Threads.
  void SendThread();
  // Serves the page and image requests the send thread hands over, one at
  // a time in order, so a slow host never holds up the gateway's requests.
  void DownloadThread();
  // Send thread: hands a page or image request to the download thread.
  void QueueDownload(const CPacket& request);
  void ReceiveThread();
  void ConnectThread(CString host, int port, std::uint64_t attempt);

  // Send-thread steps.
  short NextTransactionId();
  std::size_t DispatchTcp();  // lock held: bytes to send, 0 for none
  void SendTcp(winsock::SOCKET s, std::size_t total);
  DWORD ReplyWaitFor(short type) const;

  // Receive-thread steps.
  void DeliverReceived(const BYTE* data, std::size_t length);

  // HTTP exchange and the local page and image requests (send thread,
  // transport lock not held).
  int HttpExchange(CPacket& inFlight);
  int FetchPage(const CPacket& request);
  int FetchImage(const CPacket& request);
  int DownloadPage(const CPacket& request, std::uint32_t* bytes);
  int DownloadImage(const CPacket& request);
  CString HttpHost() const;
  CString PageHost() const;
  // The request being served, so Shutdown can cancel a blocked read.
  void SetActiveRequest(void* request);
  void CancelActiveRequest();
  void SetActiveDownload(void* request);
  void CancelActiveDownload();
  // True once after routing met a reply that failed its checks.
  bool TakeReplyRefused();

  // Helpers; *Locked ones expect m_transportLock held.
  int CloseSocketLocked();
  // Cancels the connect in flight: its thread publishes nothing.
  void CancelConnectLocked();
  // Posts WM_GATEWAY_LOST (wParam: the reason) and logs the reason.
  void ReportLost(HWND window, GatewayLostReason why);
  HWND LostWindowLocked() const;
  void QueueForWindow(CPacket packet, HWND window);
  void QueueUnsolicited(const CPacket& packet);  // lock held
  void NotePageAddress(const CPacket& reply);    // lock held: a reply to the in-flight request
  // A routed reply carrying the in-flight request's number (lock held).
  CPacket StampedReply(const CPacket& reply) const;
  bool DataConnectionUp() const;
  void ReleaseConnection();
  static void AgeingTimerProc(HWND, UINT, UINT_PTR, DWORD);

  // ---- State shared by the threads (guarded by m_transportLock unless atomic) ----
  mutable std::recursive_mutex m_transportLock;
  mutable std::recursive_mutex m_incomingLock;

  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stopping{false};
  HANDLE m_sendEvent = nullptr;
  HANDLE m_replyEvent = nullptr;
  HANDLE m_stopEvent = nullptr;
  HANDLE m_openEvent = nullptr;  // set while a socket is open: wakes the receive thread

  HANDLE m_connection = nullptr;  // Connection Manager handle
  std::atomic<int> m_mode{TRANSPORT_HTTP};
  std::atomic<HWND> m_notifyWindow{nullptr};
  std::atomic<HWND> m_mainWindow{nullptr};
  std::atomic<winsock::SOCKET> m_socket{winsock::INVALID_SOCKET};
  std::atomic<winsock::SOCKET> m_connectingSocket{winsock::INVALID_SOCKET};
  // Bumped by every Connect and every close: a connect thread publishes its
  // socket and posts only while its attempt is still the current one.
  std::atomic<std::uint64_t> m_connectAttempt{0};
  std::atomic<bool> m_closed{true};
  std::atomic<bool> m_loggedIn{false};
  std::atomic<bool> m_pending{false};
  std::atomic<bool> m_sending{false};  // the send thread holds a request
  std::array<char, kPasswordBytes> m_ansiPassword{};
  CString m_sessionId;

  std::vector<CPacket> m_outgoingQueue;
  // Request numbers: the last given, and the last per owner window.
  std::uint32_t m_requestCount = 0;
  std::unordered_map<HWND, std::uint32_t> m_lastRequestNumber;
  IncomingQueue m_incomingQueue;                  // guarded by m_incomingLock
  std::function<bool(short)> m_unsolicitedTakes;  // guarded by m_transportLock
  CPacket m_inFlight;  // written only by the send thread (under the lock), which may read it without
  std::unique_ptr<BYTE[]> m_sendBuffer;

  // Send thread only.
  std::atomic<std::uint32_t> m_dispatchCount{0};
  DWORD m_lastDispatch = 0;

  // Receive thread only.
  std::unique_ptr<BYTE[]> m_receiveBuffer;
  CPacketStream m_receiveStream{kReceiveLimit};

  // HTTP exchange and downloads.
  CPacketStream m_replyStream{kReceiveLimit};
  std::unique_ptr<BYTE[]> m_httpBuffer;
  std::vector<CString> m_downloadedImages;  // guarded by m_transportLock
  std::atomic<std::uint32_t> m_pageSize{0};
  std::uint32_t m_imageCounter = 0;         // names image files; download thread only
  bool m_replyRefused = false;              // a reply failed its checks (routing, lock held)
  CString m_httpHost;                       // guarded by m_transportLock
  CString m_pageHost;                       // guarded by m_transportLock
  std::vector<CString> m_gatewayPageHosts;  // guarded by m_transportLock
  std::atomic<std::size_t> m_maxPageBytes{kDefaultMaxPageBytes};
  std::atomic<std::size_t> m_maxImageBytes{kDefaultMaxImageBytes};
  std::atomic<void*> m_activeRequest{nullptr};
  std::atomic<void*> m_activeDownload{nullptr};

  // Page and image requests waiting for the download thread (guarded by
  // m_transportLock; a new page request drops the waiting ones).
  std::vector<CPacket> m_downloadQueue;
  HANDLE m_downloadEvent = nullptr;
  std::unique_ptr<BYTE[]> m_downloadBuffer;  // download thread only

  // Threads and the ageing timer.
  core::Thread m_sendThread;
  core::Thread m_receiveThread;
  core::Thread m_downloadThread;
  struct ConnectWorker {
    std::atomic<bool> done{false};
    core::Thread thread;
  };
  mutable std::mutex m_connectThreadsLock;
  std::vector<std::unique_ptr<ConnectWorker>> m_connectThreads;
  UINT_PTR m_ageingTimer = 0;
  bool m_socketsStarted = false;
};
