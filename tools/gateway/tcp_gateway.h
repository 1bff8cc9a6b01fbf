#pragma once

// The scriptable test gateway over loopback TCP.
//
// It speaks the wire protocol the way the service's gateway does as far as
// the client can tell:
// - a PKT_LOGIN is answered with PKT_LOGIN_CHALLENGE (challenge in field 1,
//   session id in field 2), the PKT_LOGIN_RESPONSE is checked against the
//   hash of the challenge followed by the account's password, and answered
//   with PKT_LOGIN_OK or PKT_ERROR;
// - a PKT_PING is answered with PKT_PING_REPLY;
// - any other request is answered from the script (request type -> reply
//   packets) or, when the script has nothing, by the request handler hook
//   (the catalogue and the demo mode plug in there), else not at all.
// Tests can also push unsolicited packets or raw bytes, drop the connection,
// and make it misbehave: stay silent, trickle its bytes one at a time,
// close in the middle of its next packet, or send garbage before it.
//
// One client connection at a time (a new one replaces the old). Everything
// runs on the gateway's own thread in real time; the test side waits for it
// with the Wait* helpers, which poll briefly in real time with a cap.
//
// HTTP mode (StartHttp): every request is one HTTP exchange on the gateway's
// HTTP front. A POST body holds request packets; the response body holds
// their replies followed by everything queued for the client meanwhile
// (unsolicited packets and raw bytes wait for the next exchange when no TCP
// client is connected). A GET is a poll and gets only the queued bytes. The
// path is "/" before the login and "/<session id>" after it; any other path
// is answered 404. The web server (StartWeb, Web()) serves pages and images
// on its own port, with the HTTP server's faults (302, 404, reset, a stalled
// body).
//
// Every request is logged as the catalogue describes it (LogLines, and the
// sink given to SetLog).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"
#include "net/packet.h"

namespace gateway {

// How a scripted reply gets its transaction id.
enum class ReplyId {
  kRequest,      // the id of the request it answers
  kUnsolicited,  // 0
  kAsBuilt,      // whatever the packet carries
};

struct ScriptedReply {
  CPacket packet;
  ReplyId id = ReplyId::kRequest;
};

enum class Misbehaviour {
  kNone,
  kSilent,          // read requests, answer nothing (pings included)
  kTrickle,         // write every byte with its own send, a little apart
  kCloseMidPacket,  // the next packet written is cut in half, then the connection closes
  kGarbage,         // the next packet written is preceded by bytes that are no packet
};

// What the gateway saw of a login answer.
struct LoginCheck {
  int expected = 0;
  int received = 0;
  bool ok = false;
};

// The challenge answer: h = 31 * h + b over the challenge (up to its first
// zero byte) followed by the password, each byte read as signed 8 bits,
// wrapping in 32 bits; the join is cut at 259 bytes.
int ChallengeAnswer(const std::string& challenge, const std::string& ansiPassword);

// One account as the login check sees it (demo mode: several accounts).
struct LoginAccount {
  std::string password;  // ANSI, as the challenge answer is made from it
  CPacket loginOk;       // the PKT_LOGIN_OK sent when the answer is right
};

class TcpGateway {
 public:
  using RequestHandler = std::function<std::vector<ScriptedReply>(const CPacket& request)>;
  // Asked when a login answer arrives, with the user name (UTF-8) of the
  // PKT_LOGIN it answers; no account refuses the login. Called on the
  // gateway's thread, without the gateway's lock held.
  using AccountLookup = std::function<std::optional<LoginAccount>(const std::string& userName)>;

  TcpGateway();
  ~TcpGateway();
  TcpGateway(const TcpGateway&) = delete;
  TcpGateway& operator=(const TcpGateway&) = delete;

  // Listens on 127.0.0.1 (port 0 = any free port).
  bool Start(std::uint16_t port = 0);
  // Closes everything and joins the thread.
  void Stop();
  std::uint16_t Port() const { return m_port; }

  // ---- Account and login --------------------------------------------------
  void SetPassword(std::string ansiPassword);
  void SetChallenge(std::string challenge);
  void SetSessionId(std::string sessionId);
  // Packets sent right after a successful login answer (PKT_LOGIN_OK first).
  void SetLoginOk(CPacket loginOk);
  // Replaces the one password and login reply by a lookup per user name.
  void SetAccountLookup(AccountLookup lookup);

  // ---- Script -----------------------------------------------------------------
  // Replaces the replies to a request type. An empty list answers nothing.
  void Script(short requestType, std::vector<ScriptedReply> replies);
  void ClearScript();
  // Asked for request types the script and the built-in replies do not cover.
  void SetRequestHandler(RequestHandler handler);
  void SetMisbehaviour(Misbehaviour m);

  // ---- HTTP mode ---------------------------------------------------------------
  // Starts the HTTP front on 127.0.0.1 (port 0 = any free port).
  bool StartHttp(std::uint16_t port = 0);
  std::uint16_t HttpPort() const { return m_httpFront.Port(); }
  // The front's server: its recorded requests and its faults.
  HttpServer& HttpFront() { return m_httpFront; }
  // Starts the web server for pages and images (port 0 = any free port).
  bool StartWeb(std::uint16_t port = 0);
  HttpServer& Web() { return m_web; }
  // Bytes waiting for the next HTTP exchange.
  std::size_t HttpQueued() const;

  // ---- Log ------------------------------------------------------------------------
  // Called with one line per request read (on the gateway's threads).
  void SetLog(std::function<void(const std::string&)> sink);
  std::vector<std::string> LogLines() const;

  // ---- Actions on the current connection --------------------------------------
  // Over TCP when a client is connected, else queued for the next HTTP
  // exchange when the HTTP front runs; false when neither.
  bool SendUnsolicited(const CPacket& packet);
  bool SendRaw(const std::string& bytes);
  void CloseConnection();

  // ---- What happened (thread-safe copies) ---------------------------------------
  std::vector<CPacket> Received() const;
  std::vector<short> ReceivedTypes() const;
  std::size_t ReceivedCount() const;
  std::vector<LoginCheck> LoginChecks() const;
  int Connections() const { return m_connections.load(); }
  bool Connected() const;
  void ClearReceived();

  // Real-time waits, polling with a cap; true when the condition came true.
  bool WaitForReceived(std::size_t count, int capMs = 60000) const;
  bool WaitForRequest(short type, int capMs = 60000) const;
  bool WaitForConnections(int count, int capMs = 60000) const;
  bool WaitForDisconnect(int capMs = 60000) const;

 private:
  void Run();
  void Serve(int fd);
  void Handle(const CPacket& request);
  // Records and logs the request and gives the replies it gets, ids set.
  std::vector<CPacket> Answer(const CPacket& request, const std::string& via);
  HttpResponse ServeHttp(const HttpRequest& request);
  bool QueueForHttp(const std::string& bytes);
  bool Write(const CPacket& packet);
  bool WriteBytes(std::string bytes);
  std::vector<ScriptedReply> RepliesFor(const CPacket& request);

  std::uint16_t m_port = 0;
  int m_listener = -1;
  int m_wakePipe[2] = {-1, -1};
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};

  mutable std::mutex m_mutex;  // guards everything below
  mutable std::condition_variable m_changed;
  std::mutex m_writeMutex;  // one writer at a time on the connection
  int m_client = -1;
  std::string m_password;
  std::string m_challenge = "c0ffee42";
  std::string m_sessionId = "S3SS10N";
  std::optional<CPacket> m_loginOk;
  std::string m_lastChallenge;
  std::string m_lastUser;
  AccountLookup m_accountLookup;
  std::vector<std::pair<short, std::vector<ScriptedReply>>> m_script;
  RequestHandler m_handler;
  Misbehaviour m_misbehaviour = Misbehaviour::kNone;
  std::vector<CPacket> m_received;
  std::vector<LoginCheck> m_logins;
  std::string m_httpOutbox;  // bytes for the next HTTP exchange
  bool m_httpStarted = false;
  std::function<void(const std::string&)> m_logSink;
  std::vector<std::string> m_log;

  HttpServer m_httpFront;
  HttpServer m_web;
};

}  // namespace gateway
