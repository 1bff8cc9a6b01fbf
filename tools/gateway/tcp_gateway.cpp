/*
 * Acts as the server of a packet protocol over TCP and HTTP, with scripted, built-in or
 * handler-made replies. One thread accepts a client in Run, and Serve cuts its bytes into packets;
 * Answer records and logs each packet and asks RepliesFor for the replies. TCP replies are written
 * to the socket, while ServeHttp returns them in the response body, followed by the bytes
 * QueueForHttp has stored. m_mutex guards the shared state and m_writeMutex keeps one write whole;
 * code that needs both takes m_writeMutex first.
 */
#include "tcp_gateway.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "catalogue.h"
#include "net/packet_stream.h"
#include "net/packet_types.h"

namespace gateway {

namespace {

// Pause after each single byte, so a 100-byte packet takes at least 200 ms.
constexpr int kTrickleGapMs = 2;
constexpr std::size_t kLogLinesKept = 1000;

std::string Serialize(const CPacket& p) {
  std::string out(p.GetTotalSize(), '\0');
  p.Serialize(reinterpret_cast<BYTE*>(out.data()), out.size());
  return out;
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::send(fd, data, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    data += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

CPacket TextPacket(short type, short number, const char16_t* text) {
  CPacket p(type, nullptr);
  CPacketField f;
  f.InitString(number, text);
  p.AddField(f);
  return p;
}

// The condition is tested before the clock, so one that already holds succeeds even with a cap of
// 0. No lock is held here, so pred may take m_mutex.
template <typename Pred>
bool PollUntil(Pred pred, int capMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A request path with its %XX escapes turned back into bytes (the session
// id travels percent-encoded). A "%" without two hex digits stays as it is.
std::string PercentDecoded(const std::string& path) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // "%2F" gives 2 * 16 + 15 = 47, a slash. For "/%4" the index test fails and the text is copied
    // as it is. Output is not decoded again: "%2541" ends as "%41".
    if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2])));
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

}  // namespace

// Hashes challenge and password joined, each cut at its first NUL and the whole at 259 bytes. For
// "a" and "b" that is 31 * 97 + 98 = 3105.
int ChallengeAnswer(const std::string& challenge, const std::string& ansiPassword) {
  std::string join = challenge.substr(0, challenge.find('\0'));
  join += ansiPassword.substr(0, ansiPassword.find('\0'));
  if (join.size() > 259) join.resize(259);
  std::uint32_t h = 0;
  for (char c : join) {
    // Bytes count as signed, so 0xE9 adds -23 and not 233. The sum is unsigned because it is meant
    // to wrap at 32 bits, which would be undefined for int.
    h = 31u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  }
  return static_cast<int>(h);
}

TcpGateway::TcpGateway() = default;

TcpGateway::~TcpGateway() { Stop(); }

bool TcpGateway::Start(std::uint16_t port) {
  if (m_thread.joinable()) return true;
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listener < 0) return false;
  // SO_REUSEADDR lets a restart bind the port while connections of the previous run are still in
  // TIME_WAIT.
  int one = 1;
  ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || ::listen(m_listener, 4) < 0) {
    ::close(m_listener);
    m_listener = -1;
    return false;
  }
  // With port 0 the kernel picks a free one, so the real number is read back.
  socklen_t len = sizeof a;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
  m_port = ntohs(a.sin_port);
  if (::pipe2(m_wakePipe, O_CLOEXEC) < 0) return false;
  // Cleared before the thread starts, since Stop leaves it set and Run would return at once.
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
  return true;
}

void TcpGateway::Stop() {
  // The HTTP servers stop even when the TCP thread was never started.
  m_httpFront.Stop();
  m_web.Stop();
  {
    std::lock_guard lock(m_mutex);
    m_httpStarted = false;
  }
  if (!m_thread.joinable()) return;
  m_stop = true;
  // m_stop is set before this byte is written, so a woken thread sees it. Nobody reads the byte:
  // the pipe stays readable and ends the poll in Serve and then the one in Run.
  const char c = 'x';
  (void)!::write(m_wakePipe[1], &c, 1);
  // The descriptors are closed only after the join, because the thread polls them until it ends.
  m_thread.join();
  ::close(m_listener);
  ::close(m_wakePipe[0]);
  ::close(m_wakePipe[1]);
  m_listener = m_wakePipe[0] = m_wakePipe[1] = -1;
}

// Clients are served one at a time; while Serve runs, further connections wait in the listen
// backlog.
void TcpGateway::Run() {
  while (!m_stop) {
    pollfd p[2] = {{m_listener, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
    if (m_stop) break;
    if (!(p[0].revents & POLLIN)) continue;
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Without TCP_NODELAY the kernel could gather small writes, and the single bytes of kTrickle
    // would arrive in lumps.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
      std::lock_guard lock(m_mutex);
      m_client = fd;
    }
    ++m_connections;
    m_changed.notify_all();
    Serve(fd);
    {
      // Taking the write lock waits for a write in progress, so the descriptor is not closed, and
      // its number reused, under it. Clearing m_client in the same step keeps CloseConnection from
      // shutting down a stranger's socket.
      std::lock_guard wlock(m_writeMutex);
      std::lock_guard lock(m_mutex);
      m_client = -1;
      ::close(fd);
    }
    m_changed.notify_all();
  }
}

void TcpGateway::Serve(int fd) {
  // Lives as long as the connection, so a packet split over several reads is put together.
  CPacketStream stream;
  char buf[16384];
  while (!m_stop) {
    pollfd p[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (m_stop) return;
    // Hang-up and error also lead to recv, which reports them as 0 or -1 and ends the loop.
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    stream.Append(reinterpret_cast<const BYTE*>(buf), static_cast<std::size_t>(n));
    // One read can hold several packets, so the stream is drained until it asks for more.
    for (;;) {
      CPacket request;
      const auto r = stream.Next(request);
      if (r == CPacketStream::Result::kPacket) {
        Handle(request);
        continue;
      }
      if (r != CPacketStream::Result::kNeedMore) return;  // a client speaking garbage is dropped
      break;
    }
  }
}

// A script for the type wins over everything. Ping and the two login steps are then answered here,
// so the request handler only sees other types; without a handler they get no reply.
std::vector<ScriptedReply> TcpGateway::RepliesFor(const CPacket& request) {
  RequestHandler handler;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [type, replies] : m_script) {
      // The replies are copied, so a script answers each request of its type anew. An empty list
      // means no reply.
      if (type == request.GetType()) return replies;
    }
    handler = m_handler;
  }
  switch (request.GetType()) {
    case PKT_PING:
      return {{CPacket(PKT_PING_REPLY, nullptr), ReplyId::kRequest}};
    case PKT_LOGIN: {
      std::lock_guard lock(m_mutex);
      CPacket challenge(PKT_LOGIN_CHALLENGE, nullptr);
      CPacketField f;
      f.InitBytes(1, m_challenge.data(), static_cast<DWORD>(m_challenge.size()));
      challenge.AddField(f);
      f.InitBytes(2, m_sessionId.data(), static_cast<DWORD>(m_sessionId.size()));
      challenge.AddField(f);
      // The check in the next step uses the challenge really sent, even if SetChallenge is called
      // in between. Only the latest login is remembered.
      m_lastChallenge = m_challenge;
      m_lastUser = request.GetField(5).GetString().ToUtf8();
      return {{challenge, ReplyId::kRequest}};
    }
    case PKT_LOGIN_RESPONSE: {
      AccountLookup lookup;
      std::string user;
      {
        std::lock_guard lock(m_mutex);
        lookup = m_accountLookup;
        user = m_lastUser;
      }
      std::optional<LoginAccount> account;
      // Called without the lock, so the lookup may use this gateway's other methods.
      if (lookup) account = lookup(user);
      std::lock_guard lock(m_mutex);
      LoginCheck check;
      // Once a lookup is set, m_password is out of play. An unknown user gets an empty password
      // here and still fails, because ok also asks for an account.
      const std::string& password = lookup ? (account ? account->password : std::string()) : m_password;
      check.expected = ChallengeAnswer(m_lastChallenge, password);
      check.received = request.GetField(1).GetInt();
      // An empty last challenge, as before the first PKT_LOGIN, fails whatever the client sent.
      check.ok = !m_lastChallenge.empty() && check.expected == check.received && (!lookup || account);
      m_logins.push_back(check);
      if (!check.ok) {
        return {{TextPacket(PKT_ERROR, 2, u"Wrong user name or password."), ReplyId::kRequest}};
      }
      // The account's own packet comes first, then the one from SetLoginOk, then a bare
      // PKT_LOGIN_OK.
      if (account) return {{account->loginOk, ReplyId::kRequest}};
      return {{m_loginOk ? *m_loginOk : CPacket(PKT_LOGIN_OK, nullptr), ReplyId::kRequest}};
    }
    default:
      break;
  }
  if (handler) return handler(request);
  return {};
}

std::vector<CPacket> TcpGateway::Answer(const CPacket& request, const std::string& via) {
  Misbehaviour m;
  std::function<void(const std::string&)> sink;
  const std::string line = via + " " + DescribeRequest(request);
  {
    std::lock_guard lock(m_mutex);
    m_received.push_back(request);
    m = m_misbehaviour;
    // The oldest line makes room once 1000 are kept.
    if (m_log.size() >= kLogLinesKept) m_log.erase(m_log.begin());
    m_log.push_back(line);
    sink = m_logSink;
  }
  m_changed.notify_all();
  // Runs on the serving thread but outside the lock, so the sink may call LogLines and the like.
  if (sink) sink(line);
  std::vector<CPacket> out;
  // A silent gateway has still recorded and logged the request, but RepliesFor is skipped, so no
  // login check is made.
  if (m == Misbehaviour::kSilent) return out;
  for (ScriptedReply& reply : RepliesFor(request)) {
    // Any other id mode leaves the packet with the id it was scripted with.
    if (reply.id == ReplyId::kRequest)
      reply.packet.SetId(request.GetId());
    else if (reply.id == ReplyId::kUnsolicited)
      reply.packet.SetId(0);
    out.push_back(std::move(reply.packet));
  }
  return out;
}

void TcpGateway::Handle(const CPacket& request) {
  for (const CPacket& reply : Answer(request, "tcp")) {
    // After a failed write the remaining replies are dropped.
    if (!Write(reply)) return;
  }
}

// ---- HTTP mode -------------------------------------------------------------------

bool TcpGateway::StartHttp(std::uint16_t port) {
  // The fallback is set before the server starts, so the first request already finds it.
  m_httpFront.SetFallback([this](const HttpRequest& r) { return ServeHttp(r); });
  if (!m_httpFront.Start(port)) return false;
  std::lock_guard lock(m_mutex);
  m_httpStarted = true;
  return true;
}

bool TcpGateway::StartWeb(std::uint16_t port) { return m_web.Start(port); }

std::size_t TcpGateway::HttpQueued() const {
  std::lock_guard lock(m_mutex);
  // Counts bytes, not packets.
  return m_httpOutbox.size();
}

HttpResponse TcpGateway::ServeHttp(const HttpRequest& request) {
  {
    // "/" before the login, "/<session id>" after it.
    std::lock_guard lock(m_mutex);
    // Decoded before comparing, as the session id is stored in plain form. The lock ends with this
    // block, because Answer takes it again.
    const std::string path = PercentDecoded(request.path);
    if (path != "/" && path != "/" + m_sessionId) return HttpResponse::Status(404);
  }
  std::string body;
  if (request.method == "POST") {
    CPacketStream stream;
    stream.Append(reinterpret_cast<const BYTE*>(request.body.data()), request.body.size());
    for (;;) {
      CPacket packet;
      const auto r = stream.Next(packet);
      if (r == CPacketStream::Result::kNeedMore) break;
      if (r != CPacketStream::Result::kPacket) return HttpResponse::Status(400);
      // Replies to all packets of one POST are joined in the order of the requests.
      for (const CPacket& reply : Answer(packet, "http " + request.path)) body += Serialize(reply);
    }
    if (stream.Buffered() != 0) return HttpResponse::Status(400);  // a cut packet
  } else if (request.method != "GET") {
    return HttpResponse::Status(405);
  }
  {
    std::lock_guard lock(m_mutex);
    // Queued bytes follow the direct replies. Taking and clearing them under one lock means that
    // none is sent twice or lost; a GET does only this step.
    body += m_httpOutbox;
    m_httpOutbox.clear();
  }
  return HttpResponse::Ok(std::move(body), "application/octet-stream");
}

bool TcpGateway::QueueForHttp(const std::string& bytes) {
  std::lock_guard lock(m_mutex);
  // Before StartHttp there is nobody to fetch the bytes, so they are refused.
  if (!m_httpStarted) return false;
  m_httpOutbox += bytes;
  return true;
}

void TcpGateway::SetLog(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(m_mutex);
  m_logSink = std::move(sink);
}

std::vector<std::string> TcpGateway::LogLines() const {
  std::lock_guard lock(m_mutex);
  return m_log;
}

bool TcpGateway::Write(const CPacket& packet) { return WriteBytes(Serialize(packet)); }

bool TcpGateway::WriteBytes(std::string bytes) {
  // Held for the whole write, so that replies from the serving thread and packets from
  // SendUnsolicited do not mix. m_mutex is held only to read the state, which stays reachable
  // during a slow trickle.
  std::lock_guard wlock(m_writeMutex);
  int fd;
  Misbehaviour m;
  {
    std::lock_guard lock(m_mutex);
    fd = m_client;
    m = m_misbehaviour;
    // One-shot misbehaviours apply to the next packet only.
    if (m == Misbehaviour::kCloseMidPacket || m == Misbehaviour::kGarbage) m_misbehaviour = Misbehaviour::kNone;
  }
  if (fd < 0) return false;
  switch (m) {
    case Misbehaviour::kTrickle:
      for (char c : bytes) {
        if (!SendAll(fd, &c, 1)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kTrickleGapMs));
      }
      return true;
    case Misbehaviour::kCloseMidPacket:
      // A 21-byte packet is cut after 10 bytes; max makes sure at least one is sent. The socket is
      // only shut down here, which makes recv in Serve return, and Run then closes it.
      SendAll(fd, bytes.data(), std::max<std::size_t>(1, bytes.size() / 2));
      ::shutdown(fd, SHUT_RDWR);
      return false;
    case Misbehaviour::kGarbage: {
      const std::string garbage = "\x41\x7f garbage \x02";
      // The packet follows the garbage unchanged.
      return SendAll(fd, (garbage + bytes).data(), garbage.size() + bytes.size());
    }
    default:
      return SendAll(fd, bytes.data(), bytes.size());
  }
}

void TcpGateway::SetPassword(std::string ansiPassword) {
  std::lock_guard lock(m_mutex);
  m_password = std::move(ansiPassword);
}

void TcpGateway::SetChallenge(std::string challenge) {
  std::lock_guard lock(m_mutex);
  m_challenge = std::move(challenge);
}

void TcpGateway::SetSessionId(std::string sessionId) {
  std::lock_guard lock(m_mutex);
  m_sessionId = std::move(sessionId);
}

void TcpGateway::SetLoginOk(CPacket loginOk) {
  std::lock_guard lock(m_mutex);
  m_loginOk = std::move(loginOk);
}

void TcpGateway::SetAccountLookup(AccountLookup lookup) {
  std::lock_guard lock(m_mutex);
  m_accountLookup = std::move(lookup);
}

void TcpGateway::Script(short requestType, std::vector<ScriptedReply> replies) {
  std::lock_guard lock(m_mutex);
  // Keeps one entry per type, so the first match in RepliesFor is the only one.
  for (auto& entry : m_script) {
    if (entry.first == requestType) {
      entry.second = std::move(replies);
      return;
    }
  }
  m_script.emplace_back(requestType, std::move(replies));
}

void TcpGateway::ClearScript() {
  std::lock_guard lock(m_mutex);
  m_script.clear();
}

void TcpGateway::SetRequestHandler(RequestHandler handler) {
  std::lock_guard lock(m_mutex);
  m_handler = std::move(handler);
}

void TcpGateway::SetMisbehaviour(Misbehaviour m) {
  std::lock_guard lock(m_mutex);
  // HTTP replies do not pass through WriteBytes, so only kSilent affects them.
  m_misbehaviour = m;
}

bool TcpGateway::SendUnsolicited(const CPacket& packet) {
  // Without a TCP client the packet waits for the next HTTP request.
  if (!Connected()) return QueueForHttp(Serialize(packet));
  return Write(packet);
}

bool TcpGateway::SendRaw(const std::string& bytes) {
  // Shares the write lock with WriteBytes but ignores the misbehaviour setting.
  std::lock_guard wlock(m_writeMutex);
  int fd;
  {
    std::lock_guard lock(m_mutex);
    fd = m_client;
  }
  if (fd < 0) return QueueForHttp(bytes);
  return SendAll(fd, bytes.data(), bytes.size());
}

void TcpGateway::CloseConnection() {
  std::lock_guard lock(m_mutex);
  // Does not take the write lock, so it can cut off a write in progress. Closing is left to Run,
  // which owns the descriptor.
  if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
}

std::vector<CPacket> TcpGateway::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

std::vector<short> TcpGateway::ReceivedTypes() const {
  std::lock_guard lock(m_mutex);
  std::vector<short> types;
  for (const auto& p : m_received) types.push_back(p.GetType());
  return types;
}

std::size_t TcpGateway::ReceivedCount() const {
  std::lock_guard lock(m_mutex);
  return m_received.size();
}

std::vector<LoginCheck> TcpGateway::LoginChecks() const {
  std::lock_guard lock(m_mutex);
  return m_logins;
}

bool TcpGateway::Connected() const {
  std::lock_guard lock(m_mutex);
  return m_client >= 0;
}

void TcpGateway::ClearReceived() {
  std::lock_guard lock(m_mutex);
  m_received.clear();
}

bool TcpGateway::WaitForReceived(std::size_t count, int capMs) const {
  // Counts from the last ClearReceived, so requests that came before this call are included.
  return PollUntil([&] { return ReceivedCount() >= count; }, capMs);
}

bool TcpGateway::WaitForRequest(short type, int capMs) const {
  return PollUntil(
      [&] {
        auto types = ReceivedTypes();
        return std::find(types.begin(), types.end(), type) != types.end();
      },
      capMs);
}

bool TcpGateway::WaitForConnections(int count, int capMs) const {
  // The count alone would also hold for a client that has already gone.
  return PollUntil([&] { return Connections() >= count && Connected(); }, capMs);
}

bool TcpGateway::WaitForDisconnect(int capMs) const {
  // Returns true at once when nobody is connected, even if nobody ever was.
  return PollUntil([&] { return !Connected(); }, capMs);
}

}  // namespace gateway
