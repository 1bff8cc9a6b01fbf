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
// The face over three parts, each with one job and its own locks:
//   GatewayConnection  the link: connecting, TCP or HTTP framing, losses,
//                      the session it carries (logged in, session id);
//   RequestQueue       requests and replies: transaction ids, the keep-alive
//                      of an idle session, the reply wait, matching
//                      replies, the incoming queue;
//   Downloader         the page and image requests, on a thread of its own.
// The transport itself runs the send thread (take the next request, hand a
// download over, write it or exchange it, wait for the reply), routes what
// the connection receives (control packets, then the window's queue) and
// owns the ageing timer. Lock order where two are held at once: the
// connection's before the queue's (a close ends the reply wait), the
// queue's before the downloader's (the hand-over), the timer owners' before
// the queue's (ageing). Nothing else nests.
//
// Threads: the caller's (UI) thread, the send thread, the receive thread,
// the download thread and one connect thread per Connect. Workers reach
// windows only by posting. Shutdown stops and joins every thread before
// anything they use is released; the destructor shuts down a transport that
// is still running.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "afx/cstring.h"
#include "core/sync.h"
#include "core/win_types.h"
#include "net/downloader.h"
#include "net/dropped_packets.h"
#include "net/gateway_connection.h"
#include "net/gateway_lost.h"
#include "net/packet.h"
#include "net/request_queue.h"
#include "net/send_buffer.h"
#include "net/send_result.h"
#include "store/transport_mode.h"

class CTransport;
class HttpLink;
struct ImAccountBlock;  // net/packet_builders.h (the request builders use it)

// How requests reach the gateway.

class CTransport {
 public:
  // Sizes of the wire buffers.
  static constexpr std::size_t kSendBufferSize = kMaxPacketSize;
  static constexpr std::size_t kReceiveBufferSize = GatewayConnection::kReceiveBufferSize;
  // Largest packet accepted from the gateway. A photo message may be sent
  // at the send buffer's full size, and the gateway relays it with fields
  // of its own (sender, peer, group chat id, flags): the headroom covers
  // those with user names of the longest length a form accepts.
  static constexpr std::size_t kRelayedFieldsRoom = 4096;
  static constexpr std::size_t kReceiveLimit = kSendBufferSize + kRelayedFieldsRoom;
  static constexpr std::size_t kPasswordBytes = GatewayConnection::kPasswordBytes;
  static constexpr int kSessionIdChars = GatewayConnection::kSessionIdChars;
  static constexpr std::size_t kPageReadBytes = Downloader::kPageReadBytes;
  static constexpr std::size_t kImageReadBytes = Downloader::kImageReadBytes;
  static constexpr std::size_t kDefaultMaxPageBytes = Downloader::kDefaultMaxPageBytes;
  static constexpr std::size_t kDefaultMaxImageBytes = Downloader::kDefaultMaxImageBytes;
  static constexpr WORD kHttpPort = 80;

  // Times, in platform-clock milliseconds.
  static constexpr DWORD kSendLoopWaitMs = 1000;
  static constexpr DWORD kTcpIdleMs = 60000;  // keep-alive ping after this much idle
  static constexpr DWORD kHttpIdleMs = 5000;  // HTTP poll after this much idle
  static constexpr DWORD kReplyWaitMs = 60000;
  static constexpr DWORD kLongReplyWaitMs = 90000;  // contact list, VoIP call, IM sign-in, photo
  static constexpr DWORD kAgeingPeriodMs = 30000;
  static constexpr LONG kIncomingTimeToLiveMs = 90000;
  // While held for room, the receiving side looks this often whether the
  // gateway has closed the connection.
  static constexpr DWORD kHeldLookMs = 1000;
  static constexpr DWORD kClosedPollMs = GatewayConnection::kClosedPollMs;
  static constexpr DWORD kErrorPauseMs = GatewayConnection::kErrorPauseMs;
  static constexpr DWORD kConnectTimeoutMs = GatewayConnection::kConnectTimeoutMs;
  // Whole time one page or image download may take, however steadily its
  // host sends (a read in progress still ends at the idle time-out).
  static constexpr DWORD kPageDeadlineMs = Downloader::kPageDeadlineMs;
  static constexpr DWORD kImageDeadlineMs = Downloader::kImageDeadlineMs;

  CTransport();
  CTransport(const CTransport&) = delete;
  CTransport& operator=(const CTransport&) = delete;
  virtual ~CTransport();

  // ---- Life --------------------------------------------------------------------
  // Creates the events, starts the sockets layer, the send and receive
  // threads, and the 30 s ageing timer on the calling thread (which must
  // pump messages: the timer is a thread timer). False when it failed
  // (nothing is left running; SendPacket then refuses).
  bool Init();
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
  // Queues a copy of the packet (its window gets the replies). Queued, or
  // refused: no data connection (WM_GATEWAY_LOST reported, connection state
  // reset) or the transport not running (kNotConnected), larger than
  // kMaxPacketSize bytes (kTooLarge, WM_PACKET_TOO_LARGE to the main window). A page request (998) first
  // removes every queued page and image request (998, 999).
  SendResult SendPacket(const CPacket& packet);
  // For the request builders: queues a built packet. A null packet (a
  // builder refused a missing argument) gives kMissingArgument and queues
  // nothing; everything else is SendPacket's result. The owner overload stamps the window.
  SendResult QueueRequest(std::unique_ptr<CPacket> packet);
  SendResult QueueRequest(HWND owner, std::unique_ptr<CPacket> packet);
  // Keeps the account password in the ANSI code page for the login
  // challenge answer. 0 (nothing kept) for a null password or one whose
  // ANSI form with its terminator does not fit in 260 bytes. The password is
  // never sent; it is wiped at Shutdown.
  int SetLoginPassword(LPCTSTR password);

  // ---- Received packets -----------------------------------------------------------------
  // Moves every queued packet with exactly this window, type and id into
  // `out`, in queue order, without walking the other windows' packets; or
  // only the oldest `most` of them, the rest left queued in order. A
  // window is told of its packets once per burst (one WM_PACKET_ARRIVED
  // waits per window, type and id, however many packets come meanwhile);
  // when a take leaves some behind, the notice is posted again, so a
  // window that takes at least one for each message still takes them all.
  // `id` is the WM_PACKET_ARRIVED lParam's low 16 bits.
  void TakePackets(HWND window, short type, short id, std::vector<CPacket>& out, std::size_t most = SIZE_MAX);
  // The number of the request this window queued last (0: none). A screen
  // reads it right after queueing to know which replies are its own
  // (CPacket::GetRequestNumber of a reply).
  std::uint32_t LastRequestNumber(HWND window) const;
  // Appends a copy to the incoming queue without waiting. The queue is
  // bounded (count and bytes, see IncomingQueue): past a bound the oldest
  // packets go first (logged). Received packets do not come this way: the
  // receiving side waits for room instead (see QueueForWindow).
  void PushIncoming(const CPacket& packet);
  void SetIncomingLimits(std::size_t maxPackets, std::size_t maxBytes);
  // Which packet types the main window takes when they come unasked; the
  // others are dropped on arrival instead of waiting to age out. Unset (the
  // default), every type is queued.
  void SetUnsolicitedTypeFilter(std::function<bool(short type)> takes);
  // One ageing tick: packets with more than 30 s to live lose 30 s, the
  // others are removed. Called by the 30 s thread timer.
  void AgeIncomingPackets();
  // Control packets, for a packet beside the in-flight request: 1
  // consumed, 0 route it.
  int HandleControlPacket(const CPacket& packet);
  // Ends the TCP reply wait when the packet is the in-flight request's final reply.
  void EndWaitOnFinalReply(const CPacket& packet);
  // The final-reply rule: whether a reply of this type ends the wait of a
  // request of that type (list rows and the like do not).
  static bool IsFinalReply(short requestType, short replyType);
  // Routing of one received packet (receive side, or the HTTP exchange).
  void RouteTcpPacket(const CPacket& packet);
  void RouteHttpPacket(const CPacket& packet);

  // ---- Connection --------------------------------------------------------------------------
  // Brings up the data connection and the TCP connection on a connect
  // thread; WM_GATEWAY_CONNECTED or WM_GATEWAY_LOST to the notify window.
  // Every WM_GATEWAY_LOST carries its GatewayLostReason in wParam.
  void Connect(const CString& host, int port);
  // Brings up the data connection synchronously (HTTP mode); false when it
  // failed.
  bool EstablishConnection();
  // Shuts down and closes the socket; not logged in, closed, nothing
  // pending; ends a reply wait. A connect in flight is cancelled: it opens
  // nothing and posts nothing. Nothing is posted.
  void CloseSocket();
  // Ends a reply wait and drops the TCP connection (and cancels a connect
  // in flight) without touching the logged-in state, before a session goes
  // on over HTTP.
  void AbortTcp();
  // The login challenge answer on behalf of `window`: kMissingArgument
  // without a challenge, else SendPacket's result.
  SendResult SendLoginResponse(HWND window, const BYTE* challenge, std::size_t length);

  // ---- State (for screens and tests) ----------------------------------------------------------------
  CString GetSessionId() const;
  bool IsLoggedIn() const;
  bool IsClosed() const;
  bool IsPending() const;
  bool IsRunning() const { return m_running.load(); }
  // The parts, for their own tests and the fuzz targets.
  GatewayConnection& Connection() { return m_connection; }
  RequestQueue& Requests() { return m_requests; }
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
  static constexpr std::size_t kMaxPageHosts = Downloader::kMaxPageHosts;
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
  std::uint32_t GetPageSize() const { return m_downloader.PageSize(); }
  // The oldest downloaded image's device path; "" when there is none.
  CString PopDownloadedImage();
  void ClearDownloadedImages();
  // Where the HTTP exchanges and the downloads go: the platform's HTTP
  // client unless set (tests and fuzz targets give a scripted one). Only
  // while the transport is stopped.
  void SetHttpLink(HttpLink* link);

  // ---- Request builders ---------------------------------------------------------------------------------------
  // Each builds one request owned by `window` (the window that receives its
  // replies) with the builders of net/packet_builders.h and queues it; the
  // result says queued or why not (a required argument missing, the data
  // connection down, the packet too large). A text argument is given when not null, an
  // id when not -1. Defined in requests_*.cpp, one file per group.
  // ---- Generic shapes (requests_generic.cpp) --------------------------------------------------
  // PKT_PING, PKT_LOGOUT, PKT_GET_CONTACT_LIST, PKT_GET_IM_ACCOUNTS: no fields.
  SendResult SendEmptyPacket(HWND window, short type);
  // Field 1 = text (required): PKT_AUTH_CODE, PKT_RESEND_AUTH_CODE,
  // PKT_REJECT_CONTACT_REQUEST, PKT_GET_EMOTICON, the room and group chat requests.
  SendResult SendStringPacket(HWND window, short type, LPCTSTR text);
  // Field 1 = int id: PKT_DELETE_CONTACT, PKT_DELETE_GROUP.
  SendResult SendIdPacket(HWND window, short type, int id);

  // ---- Session and account (requests_account.cpp) --------------------------------------
  // PKT_LOGIN. Keeps the password (ANSI) for the challenge answer and never
  // sends it; refuses a null user name or password and a password too long
  // to keep. Width and height are the full screen's; the request carries
  // them less the caption and soft-key bars.
  SendResult SendLogin(HWND window, LPCTSTR userName, LPCTSTR password, int presence, int wifiFlag, int field11,
                       int screenWidth, int screenHeight, int field14);
  SendResult SendRegister(HWND window, LPCTSTR userName, LPCTSTR password, LPCTSTR mobileNumber);
  SendResult SendForgotDetails(HWND window, LPCTSTR mobileNumber);
  // PKT_IM_SIGN_IN (all three bytes) or PKT_IM_SIGN_OUT (network only).
  SendResult SendImSignInOut(HWND window, short type, int network, int second, int showOffline);
  // PKT_SET_IM_ACCOUNTS from the main dialog's IM-account block (required).
  // (The elaborated name declares the block type at namespace scope.)
  SendResult SendImAccounts(HWND window, const struct ImAccountBlock* block);

  // ---- Contacts, groups, presence, blocking (requests_contacts.cpp) -------------------------
  // Note the identity order: own, AIM, MSN, Yahoo!, Google Talk.
  SendResult SendAddContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser, LPCTSTR aimUser,
                            LPCTSTR msnUser, LPCTSTR yahooUser, LPCTSTR gtalkUser, int groupId, int shareFlag);
  // Note the identity order: own, MSN, Yahoo!, AIM, Google Talk.
  SendResult SendUpdateContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser, LPCTSTR msnUser,
                               LPCTSTR yahooUser, LPCTSTR aimUser, LPCTSTR gtalkUser, int contactId, int groupId);
  SendResult SendAddGroup(HWND window, LPCTSTR name);
  SendResult SendRenameGroup(HWND window, LPCTSTR name, int groupId);
  SendResult SendMoveContact(HWND window, int contactId, int groupId);
  SendResult SendAllowContactRequest(HWND window, LPCTSTR requester, int addBack, int shareFlag, int groupId);
  SendResult SendGetBlockList(HWND window);
  // blockFlag: BLOCK_USER_BLOCK or BLOCK_USER_UNBLOCK.
  SendResult SendBlockUser(HWND window, LPCTSTR userName, int blockFlag);
  SendResult SendSetPresence(HWND window, int presence);

  // ---- Messages, chat rooms, group chats (requests_messaging.cpp) ---------------------------
  // A private chat, SMS or e-mail: field 8 is the bytes when `bytes` is not
  // null (a photo), else the text.
  SendResult SendDirectMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR recipient, int groupId, LPCTSTR text,
                               const BYTE* bytes, int byteCount, int messageKind);
  // A group chat (CHAT_KIND_GROUP) or chat room (CHAT_KIND_ROOM) message.
  SendResult SendGroupMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR groupOrRoom, LPCTSTR text, int chatKind,
                              const BYTE* bytes, int byteCount, int messageKind);
  // page: -1 for none.
  SendResult SendGetRooms(HWND window, LPCTSTR searchText, int page, LPCTSTR third);
  SendResult SendKickUser(HWND window, LPCTSTR userName, LPCTSTR room);
  // PKT_INVITE_TO_GROUP_CHAT with a group chat id, else PKT_START_GROUP_CHAT
  // from the private chat with `peer`.
  SendResult SendGroupChatInvite(HWND window, LPCTSTR peer, LPCTSTR invitee, LPCTSTR groupChatId);

  // ---- Pages, help, photos (requests_pages.cpp) ------------------------------------------------
  SendResult SendGetPageUrl(HWND window, int pageKind, LPCTSTR userName);
  SendResult SendHelpRequest(HWND window, int topic);
  // Local page request (type PKT_FETCH_PAGE); posted when form data is given.
  SendResult QueuePageFetch(HWND window, short type, LPCTSTR address, LPCTSTR formData);
  SendResult QueueImageFetch(HWND window, LPCTSTR address);
  SendResult SendUploadPhoto(HWND window, int field1, const BYTE* bytes, int byteCount, int field4);

  // ---- Calls and invitations (requests_calls.cpp) ----------------------------------------------
  // stage: CALL_BACK_ASK_TERMS or CALL_BACK_PLACE.
  SendResult SendCallBack(HWND window, LPCTSTR origin, LPCTSTR destination, int stage);
  // request: VOIP_CALL_FIRST_REQUEST or VOIP_CALL_CONFIRMED.
  SendResult SendVoipCall(HWND window, int field1, LPCTSTR callee, int serverId, LPCTSTR serverAddress, int request,
                          int field6);
  SendResult SendVoipReady(HWND window, LPCTSTR caller, int serverId, LPCTSTR serverAddress, int field4, int field5);
  SendResult SendInviteFriend(HWND window, LPCTSTR mobileNumber, LPCTSTR ownName);

 private:
  void SendThread();
  // Routing of a packet the connection cut from the stream.
  void Route(const CPacket& packet, bool tcp);
  // The control packets, for a packet answering or arriving beside the
  // in-flight request of `inFlightWindow`: 1 consumed, 0 route it.
  int HandleControlPacket(const CPacket& packet, HWND inFlightWindow);
  // Queues a received packet for its window and posts WM_PACKET_ARRIVED.
  // On the receiving side the packet waits for room in the incoming queue
  // while the windows take theirs (`tcp`: it came from the TCP stream,
  // which must still be open); a packet the session could not keep ends
  // the session (RefuseReply). The thread of the window itself cannot
  // wait for room (it would wait for itself): the oldest packets make room.
  void QueueForWindow(CPacket packet, HWND window, bool tcp);
  void QueueUnsolicited(const CPacket& packet, bool tcp);
  // WM_PACKET_ARRIVED (type, id) to the window, unless one already waits.
  static void PostPacketArrived(HWND window, short type, short id);
  DWORD ReplyWaitFor(short type) const;
  // The reply wait of a TCP request (or its time-out, which ends the
  // session); false when the transport stops.
  bool AwaitReply(const RequestQueue::Dispatch& d, const HANDLE (&replyWait)[2]);
  static void AgeingTimerProc(HWND, UINT, UINT_PTR, DWORD);

  // Life: set by Init and Shutdown on the UI thread, read alone elsewhere.
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stopping{false};
  HANDLE m_sendEvent = nullptr;  // manual reset: set while requests are queued
  HANDLE m_stopEvent = nullptr;
  core::Thread m_sendThread;
  UINT_PTR m_ageingTimer = 0;
  // Send thread only: the serialized request, wiped after it is sent.
  std::unique_ptr<SendBuffer> m_sendBuffer;

  RequestQueue m_requests;
  // Received packets no window waits for, dropped and logged as counts.
  DroppedPackets m_dropped;
  GatewayConnection m_connection;
  Downloader m_downloader;
};
