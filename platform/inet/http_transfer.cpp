/*
 * Runs one HTTP request over libcurl's multi interface on the caller's thread. Send resolves the
 * host, sets up the handles and drives the transfer until the response head is complete; Read then
 * drives it further whenever its buffer is empty. The libcurl callbacks fill the shared State
 * during those calls, so nothing moves between them. Time-outs run on the platform clock rather
 * than on libcurl's own timers, and a full buffer pauses the transfer until the reader catches up.
 */
#include "inet/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "inet/http_platform.h"
#include "inet/wininet.h"

namespace http_client {
namespace {

// Body bytes held ahead of the reader; past this the transfer pauses, so a
// large body is never held whole in memory.
constexpr std::size_t kBufferCap = 64 * 1024;
// How long one wait for socket activity lasts in real time before the
// loop looks at the clock and the cancel flag again.
constexpr int kPollMs = 10;

// libcurl's global set-up must come before the first handle and must not run twice at once, even
// when several threads send their first request together.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD MapError(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERROR_INTERNET_OPERATION_CANCELLED;
    // Codes without a counterpart above end up here, so a failed transfer never maps to 0.
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// Host names we put in a URL: letters, digits, dots, hyphens, underscores.
// Anything else (a "@", a "/", a space, a control character) could change
// what the URL means, so such a name does not resolve.
bool IsPlainHostName(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-' ||
           u == '_';
  });
}

// Looks for the name without regard to case, directly followed by ":" or by ";", libcurl's mark
// for an empty value. Checking that character keeps "Accept" from matching "Accept-Language: en",
// where h[6] is "-".
bool HasHeader(const std::vector<std::string>& headers, const char* name) {
  std::size_t n = std::strlen(name);
  for (const auto& h : headers)
    if (h.size() > n && (h[n] == ':' || h[n] == ';') && strncasecmp(h.c_str(), name, n) == 0) return true;
  return false;
}

}  // namespace

// libcurl keeps raw pointers to this object and to its body and header list, so it must stay at
// one address for as long as the easy handle lives; Transfer holds it through a unique_ptr.
struct Transfer::State {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  // CURLOPT_POSTFIELDS does not copy, so the request's body is kept here until the transfer is
  // gone.
  std::string body;

  std::string statusLine;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  bool headDone = false;

  std::string data;  // body bytes not yet handed out start at readPos
  std::size_t readPos = 0;
  bool paused = false;
  bool finished = false;
  CURLcode result = CURLE_OK;

  bool connected = false;
  // Platform time of the last progress: the start of Send, the connection being made, or the
  // latest header or body bytes. Both time-outs count from it, and a limit of 0 means none.
  std::uint64_t lastActivity = 0;
  DWORD connectTimeout = 0;
  DWORD receiveTimeout = 0;

  // The easy handle leaves the multi handle before either is cleaned up, and the header list goes
  // last because the easy handle refers to it.
  ~State() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headerList);
  }

  std::size_t Buffered() const { return data.size() - readPos; }

  static std::size_t OnHeader(char* ptr, std::size_t size, std::size_t count, void* self) {
    auto* s = static_cast<State*>(self);
    std::size_t n = size * count;
    std::string line(ptr, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    s->lastActivity = NowMs();
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line starts a new head (after a 1xx answer).
      s->statusLine = line;
      s->headers.clear();
      s->headDone = false;
      // In "HTTP/1.1 200 OK" the space is at 8, so the number is read from index 9 and gives 200.
      // A line without a space gives status 0.
      std::size_t sp = line.find(' ');
      s->status = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
    } else if (line.empty()) {
      // The blank line after a 1xx head does not count, so Send goes on waiting for the final
      // answer.
      if (s->status >= 200) s->headDone = true;
    } else {
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::size_t v = line.find_first_not_of(" \t", colon + 1);
        s->headers.emplace_back(line.substr(0, colon), v == std::string::npos ? "" : line.substr(v));
      }
    }
    // Any other count would make libcurl abort the transfer.
    return n;
  }

  static std::size_t OnBody(char* ptr, std::size_t size, std::size_t count, void* self) {
    auto* s = static_cast<State*>(self);
    std::size_t n = size * count;
    // The limit is checked before appending, so the buffer can pass it by one delivery: with 65535
    // bytes held, the next block is still taken whole. A refused block is not lost; libcurl
    // delivers it again after the pause.
    if (s->Buffered() >= kBufferCap) {
      s->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // Handed-out bytes are dropped only once they make up at least half of the string, so moving
    // the rest costs little per byte. With 40000 bytes held, that happens from readPos 20000 on.
    if (s->readPos > 0 && s->readPos >= s->data.size() / 2) {
      s->data.erase(0, s->readPos);
      s->readPos = 0;
    }
    s->data.append(ptr, n);
    s->lastActivity = NowMs();
    return n;
  }

  // Runs the transfer until done() holds, the transfer ends, it is
  // cancelled or a time-out passes. 0 when done() holds.
  template <typename Done>
  DWORD Drive(Done done, const std::atomic<bool>& cancelled) {
    // Its destructor withdraws the shown deadline on every way out of the loop.
    ClockWait wait;
    for (;;) {
      // Asked before the end and the errors are looked at, so bytes already buffered are still
      // handed out when the transfer has finished or failed.
      if (done()) return 0;
      // A clean end without what the caller waited for counts as a bad response here; Read turns
      // that case into the end of the body.
      if (finished) return result == CURLE_OK ? ERROR_HTTP_INVALID_SERVER_RESPONSE : MapError(result);
      if (cancelled) return ERROR_INTERNET_OPERATION_CANCELLED;
      std::uint64_t now = NowMs();
      if (!connected) {
        curl_off_t t = 0;
        // The connect time stays 0 until the connection is made. From then on the receive time-out
        // applies, counted afresh from this moment.
        if (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &t) == CURLE_OK && t > 0) {
          connected = true;
          lastActivity = now;
        }
      }
      DWORD limit = connected ? receiveTimeout : connectTimeout;
      // With lastActivity 1000 and a limit of 500, the wait ends at 1500, the same moment that is
      // shown as the deadline below.
      if (limit != 0 && now - lastActivity >= limit) return ERROR_INTERNET_TIMEOUT;
      wait.Set(limit != 0 ? lastActivity + limit : 0);
      int running = 0;
      curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
          finished = true;
          // The message belongs to libcurl and does not outlast the handle's removal, so the
          // result is copied.
          result = m->data.result;
        }
      }
    }
  }
};

Transfer::Transfer() = default;
Transfer::~Transfer() = default;

DWORD Transfer::Send(const TransferRequest& request, const std::atomic<bool>& cancelled) {
  // One object carries one request. A name that does not resolve leaves state_ empty, so Send may
  // be called again; after any later failure it may not.
  if (state_) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  if (!IsPlainHostName(request.host)) return ERROR_INTERNET_NAME_NOT_RESOLVED;
  std::optional<Endpoint> endpoint = Resolve(request.host, request.port);
  if (!endpoint) return ERROR_INTERNET_NAME_NOT_RESOLVED;

  GlobalInit();
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.multi = curl_multi_init();
  s.easy = curl_easy_init();
  if (!s.multi || !s.easy) return ERROR_NOT_ENOUGH_MEMORY;
  s.connectTimeout = request.connectTimeoutMs;
  s.receiveTimeout = request.receiveTimeoutMs;
  s.lastActivity = NowMs();

  // The URL keeps the host name, which libcurl also uses for the Host header, while the connect-to
  // entry "host:port:address:port" sends the connection itself to the resolved endpoint.
  std::string url = "http://" + request.host + ":" + std::to_string(request.port) + request.target;
  std::string connectTo = request.host + ":" + std::to_string(request.port) + ":" + endpoint->address + ":" +
                          std::to_string(endpoint->port);
  curl_slist* connectList = curl_slist_append(nullptr, connectTo.c_str());

  for (const auto& h : request.headers) {
    // libcurl reads "Name:" with nothing after the colon as "drop this
    // header"; a caller's empty header is sent as written ("Name;" is
    // libcurl's spelling of an empty value).
    std::string line = h;
    auto colon = line.find(':');
    if (colon != std::string::npos && line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
      // "X-Tag:  " becomes "X-Tag;", which goes out as a header with an empty value.
      line = line.substr(0, colon) + ";";
    }
    s.headerList = curl_slist_append(s.headerList, line.c_str());
  }
  // libcurl would add these on its own; the caller's request carries only
  // what the caller asked for.
  if (!HasHeader(request.headers, "Accept")) s.headerList = curl_slist_append(s.headerList, "Accept:");
  // Dropping Expect also spares larger bodies the wait for a "100 Continue" answer.
  if (!HasHeader(request.headers, "Expect")) s.headerList = curl_slist_append(s.headerList, "Expect:");
  if (request.hasBody && !HasHeader(request.headers, "Content-Type"))
    s.headerList = curl_slist_append(s.headerList, "Content-Type:");

  CURL* e = s.easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectList);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
  // The empty proxy and the "*" below keep proxy settings in the environment from taking effect.
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  // Keeps libcurl from using signals, which do not mix with threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A redirect is returned to the caller as an ordinary response.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Leaves "/a/../b" in the target as written rather than shortening it to "/b".
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headerList);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &State::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);

  if (request.hasBody || request.verb == "POST") {
    s.body = request.body;
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The explicit size lets the body contain zero bytes, and makes a POST without a body send a
    // length of 0.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.data());
    // Replaces only the word in the request line; the request is still sent the way a POST is.
    if (request.verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
  } else if (request.verb == "HEAD") {
    // Tells libcurl that no body follows the head, whatever length the head states.
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (request.verb != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
  }

  curl_multi_add_handle(s.multi, e);
  // Body bytes may arrive in the same step as the end of the head; they wait in the buffer for
  // Read.
  DWORD error = s.Drive([&] { return s.headDone; }, cancelled);
  // The connect list is read when the connection is made; keep it until then.
  curl_easy_setopt(e, CURLOPT_CONNECT_TO, nullptr);
  curl_slist_free_all(connectList);
  return error;
}

// Returns 0 with got above 0 for data, and 0 with got 0 at the end of the body, or when size is 0.
// It hands out what is there rather than filling the buffer: asked for 4096 with 100 bytes held,
// it gives 100.
DWORD Transfer::Read(void* buffer, std::size_t size, std::size_t& got, const std::atomic<bool>& cancelled) {
  got = 0;
  if (!state_ || !state_->headDone) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  State& s = *state_;
  if (size == 0) return 0;
  if (s.paused && s.Buffered() == 0) {
    // Without resuming first, Drive would wait for bytes that a paused transfer cannot deliver.
    // The flag is cleared before the call because libcurl may run OnBody inside it and pause
    // again; clearing it afterwards would lose that.
    s.paused = false;
    curl_easy_pause(s.easy, CURLPAUSE_CONT);
  }
  DWORD error = s.Drive([&] { return s.Buffered() > 0; }, cancelled);
  if (error != 0) {
    // A transfer that ended cleanly with everything handed out is the end.
    if (s.finished && s.result == CURLE_OK) return 0;
    return error;
  }
  got = std::min(size, s.Buffered());
  std::memcpy(buffer, s.data.data() + s.readPos, got);
  s.readPos += got;
  // Resuming only below half the cap, 32768 bytes, keeps small reads from switching the transfer
  // on and off each time.
  if (s.paused && s.Buffered() < kBufferCap / 2) {
    s.paused = false;
    curl_easy_pause(s.easy, CURLPAUSE_CONT);
  }
  return 0;
}

int Transfer::Status() const { return state_ ? state_->status : 0; }

const std::string& Transfer::StatusLine() const {
  // Static, so the returned reference stays valid when nothing has been sent yet.
  static const std::string empty;
  return state_ ? state_->statusLine : empty;
}

const std::vector<std::pair<std::string, std::string>>& Transfer::Headers() const {
  static const std::vector<std::pair<std::string, std::string>> none;
  return state_ ? state_->headers : none;
}

}  // namespace http_client
