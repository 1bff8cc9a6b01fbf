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

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

class TcpGateway {
 public:
  using RequestHandler = std::function<std::vector<ScriptedReply>(const CPacket& request)>;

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

  // ---- Script -----------------------------------------------------------------
  // Replaces the replies to a request type. An empty list answers nothing.
  void Script(short requestType, std::vector<ScriptedReply> replies);
  void ClearScript();
  // Asked for request types the script and the built-in replies do not cover.
  void SetRequestHandler(RequestHandler handler);
  void SetMisbehaviour(Misbehaviour m);

  // ---- Actions on the current connection --------------------------------------
  // false when no client is connected.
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
  bool WaitForReceived(std::size_t count, int capMs = 5000) const;
  bool WaitForRequest(short type, int capMs = 5000) const;
  bool WaitForConnections(int count, int capMs = 5000) const;
  bool WaitForDisconnect(int capMs = 5000) const;

 private:
  void Run();
  void Serve(int fd);
  void Handle(const CPacket& request);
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
  std::mutex m_writeMutex;     // one writer at a time on the connection
  int m_client = -1;
  std::string m_password;
  std::string m_challenge = "c0ffee42";
  std::string m_sessionId = "S3SS10N";
  std::optional<CPacket> m_loginOk;
  std::string m_lastChallenge;
  std::vector<std::pair<short, std::vector<ScriptedReply>>> m_script;
  RequestHandler m_handler;
  Misbehaviour m_misbehaviour = Misbehaviour::kNone;
  std::vector<CPacket> m_received;
  std::vector<LoginCheck> m_logins;
};

}  // namespace gateway
