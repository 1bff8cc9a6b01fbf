/*
 * Implements a handle-based HTTP client on top of http_client::Transfer. Host, port and time-outs
 * are copied down from session to connection to request, and the request gathers headers until
 * HttpSendRequest passes everything to its transfer; the query and read calls then take their
 * answers from that same transfer. One locked table maps handle numbers to shared objects, and a
 * call keeps its own reference, so closing a handle does not free an object in use. Calls that
 * touch a request's state take its mutex, except InternetCloseHandle, which must get past a
 * blocked call to cancel it. The sent flag enforces the order: headers, send, then query and read.
 */
#include "inet/wininet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "core/guarded.h"
#include "core/utf.h"
#include "inet/http_transfer.h"

namespace {

// The length counts UTF-16 units, not bytes, and the text needs no terminator. Null gives an empty
// string.
std::string ToUtf8(LPCTSTR text, std::size_t length) {
  if (!text) return {};
  return utf::Utf16ToUtf8(std::u16string_view(text, length));
}

std::size_t Length(LPCTSTR text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

std::string ToUtf8(LPCTSTR text) { return ToUtf8(text, Length(text)); }

// Accepts the characters HTTP allows in a method or header name. Spaces, colons and line breaks
// are refused, so such a name cannot spill into the rest of its line.
bool IsToken(const std::string& s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", u);
  });
}

// The request target: a "/" in front when missing; spaces, controls and
// bytes above ASCII are escaped, so the target cannot end the request line
// or start a header.
std::string MakeTarget(const std::string& object) {
  // An empty object becomes "/", and "a b" becomes "/a%20b". A "%" is copied as it stands, so text
  // the caller has already escaped is not escaped twice.
  std::string out = object.empty() || object[0] != '/' ? "/" : "";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : object) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// In milliseconds. A child handle gets a copy when it is opened, so a later change on the parent
// does not reach it.
struct Timeouts {
  DWORD connect = kInternetDefaultConnectTimeout;
  DWORD send = kInternetDefaultReceiveTimeout;
  DWORD receive = kInternetDefaultReceiveTimeout;
};

struct Session {
  Timeouts timeouts;
};

// Only a record of where requests go; it holds no socket, since each request has its own transfer.
struct Connection {
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  Timeouts timeouts;
};

struct Request {
  http_client::TransferRequest request;
  Timeouts timeouts;
  std::mutex lock;  // one call at a time on a request
  // Atomic because InternetCloseHandle sets it without taking the lock, while another thread may
  // be inside the transfer.
  std::atomic<bool> cancelled{false};
  // Goes from false to true once and is never reset, so a request handle serves a single exchange.
  bool sent = false;
  http_client::Transfer transfer;
};

using Object = std::variant<std::shared_ptr<Session>, std::shared_ptr<Connection>, std::shared_ptr<Request>>;

// Handles are numbers from a counter, never handed out twice, so a closed
// handle names nothing.
class HandleTable {
 public:
  HINTERNET Add(Object object) {
    auto table = table_.Lock();
    std::uintptr_t id = table->next++;
    table->objects.emplace(id, std::move(object));
    return reinterpret_cast<HINTERNET>(id);
  }
  // Copies the shared pointer while the table is locked, so the object outlives a close from
  // another thread. The error is written only on failure, and tells an unknown handle from one of
  // the wrong kind.
  template <typename T>
  std::shared_ptr<T> Find(HINTERNET handle, DWORD& error) {
    auto table = table_.Lock();
    auto it = table->objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table->objects.end()) {
      error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second)) return *p;
    error = ERROR_INTERNET_INCORRECT_HANDLE_TYPE;
    return nullptr;
  }
  // Moves the object out to the caller, so whatever its destruction involves runs after the table
  // lock is released.
  bool Remove(HINTERNET handle, Object& removed) {
    auto table = table_.Lock();
    auto it = table->objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table->objects.end()) return false;
    removed = std::move(it->second);
    table->objects.erase(it);
    return true;
  }
  // Works for all three kinds of handle because each has a timeouts member; a new kind in the
  // variant needs one too. The returned pointer leads into the object, so the caller must hold
  // keep for as long as it uses it.
  Timeouts* TimeoutsOf(HINTERNET handle, std::shared_ptr<void>& keep) {
    auto table = table_.Lock();
    auto it = table->objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table->objects.end()) return nullptr;
    return std::visit(
        [&](auto& p) -> Timeouts* {
          keep = p;
          return &p->timeouts;
        },
        it->second);
  }

 private:
  struct Table {
    // Starting above zero keeps a handle from being null, which the opening functions return for
    // failure.
    std::uintptr_t next = 0x1000;
    std::map<std::uintptr_t, Object> objects;
  };
  Guarded<Table> table_;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// Sets the error and returns FALSE in one step, so a caller can write "return Fail(code)".
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

HINTERNET FailHandle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Gives "Accept" for "Accept: text/html". A line without a colon would come back whole.
std::string HeaderName(const std::string& line) { return line.substr(0, line.find(':')); }

// Ignores case. Comparing the lengths first keeps "Content" from matching "Content-Type".
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Writes text as UTF-16 with a terminator into a caller's byte buffer.
BOOL AnswerText(const std::string& text, LPVOID buffer, LPDWORD bufferLength) {
  // The size needed counts the terminator, the size reported on success does not: "200" needs 8
  // bytes and reports 6.
  DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(TCHAR));
  if (!buffer || *bufferLength < needed) {
    *bufferLength = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* out = static_cast<TCHAR*>(buffer);
  // Each byte becomes one UTF-16 unit without decoding, which is why the byte count above is
  // enough. The cast stops sign extension: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[text.size()] = 0;
  *bufferLength = static_cast<DWORD>(text.size() * sizeof(TCHAR));
  return TRUE;
}

}  // namespace

HINTERNET InternetOpen(LPCTSTR agent, DWORD accessType, LPCTSTR proxy, LPCTSTR proxyBypass, DWORD flags) {
  // The agent name is not sent: a request carries only the headers its
  // caller adds. There is no proxy; every access type connects directly.
  auto session = std::make_shared<Session>();
  return Handles().Add(session);
}

HINTERNET InternetConnect(HINTERNET sessionHandle, LPCTSTR serverName, INTERNET_PORT port, LPCTSTR userName,
                          LPCTSTR password, DWORD service, DWORD flags, DWORD_PTR context) {
  DWORD error = 0;
  auto session = Handles().Find<Session>(sessionHandle, error);
  if (!session) return FailHandle(error);
  // The name is only checked for being present; one that does not resolve shows up as an error
  // from HttpSendRequest.
  if (service != INTERNET_SERVICE_HTTP || !serverName || !serverName[0]) return FailHandle(ERROR_INVALID_PARAMETER);
  auto connection = std::make_shared<Connection>();
  connection->host = ToUtf8(serverName);
  connection->port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
  connection->timeouts = session->timeouts;
  return Handles().Add(connection);
}

HINTERNET HttpOpenRequest(HINTERNET connectionHandle, LPCTSTR verb, LPCTSTR objectName, LPCTSTR version,
                          LPCTSTR referrer, LPCTSTR* acceptTypes, DWORD flags, DWORD_PTR context) {
  DWORD error = 0;
  auto connection = Handles().Find<Connection>(connectionHandle, error);
  if (!connection) return FailHandle(error);
  auto request = std::make_shared<Request>();
  http_client::TransferRequest& r = request->request;
  r.verb = verb && verb[0] ? ToUtf8(verb) : "GET";
  // A verb such as "GET /x" is refused here, before it could alter the request line.
  if (!IsToken(r.verb)) return FailHandle(ERROR_INVALID_PARAMETER);
  std::string v = version ? ToUtf8(version) : "";
  // Only this exact text selects HTTP/1.0; a null or different version leaves the flag off.
  r.http10 = v == "HTTP/1.0";
  r.host = connection->host;
  r.port = connection->port;
  r.target = MakeTarget(ToUtf8(objectName));
  // Joins the types into one header: "text/html" and "text/plain" give "Accept: text/html,
  // text/plain". A line break in a type would start another header, so it fails the call. The
  // request is not in the table yet and is simply freed.
  if (acceptTypes && acceptTypes[0]) {
    std::string accept;
    for (LPCTSTR* t = acceptTypes; *t; ++t) {
      std::string type = ToUtf8(*t);
      if (type.find_first_of("\r\n") != std::string::npos) return FailHandle(ERROR_INVALID_PARAMETER);
      if (!accept.empty()) accept += ", ";
      accept += type;
    }
    r.headers.push_back("Accept: " + accept);
  }
  if (referrer && referrer[0]) {
    std::string ref = ToUtf8(referrer);
    if (ref.find_first_of("\r\n") != std::string::npos) return FailHandle(ERROR_INVALID_PARAMETER);
    r.headers.push_back("Referer: " + ref);
  }
  request->timeouts = connection->timeouts;
  return Handles().Add(request);
}

BOOL HttpAddRequestHeaders(HINTERNET requestHandle, LPCTSTR headers, DWORD headersLength, DWORD modifiers) {
  DWORD error = 0;
  auto request = Handles().Find<Request>(requestHandle, error);
  if (!request) return Fail(error);
  if (!headers) return Fail(ERROR_INVALID_PARAMETER);
  std::size_t length = headersLength == static_cast<DWORD>(-1) ? Length(headers) : headersLength;
  std::string text = ToUtf8(headers, length);
  // Check every line first, so a bad line adds nothing.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Runs until pos passes the end of the text. "A:1", CR LF, "B:2", CR LF has 10 characters: pos
  // goes 0, 5, 10, and the last round finds an empty line, which is skipped, so a closing CR LF is
  // accepted.
  while (pos <= text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) continue;
    // The name must be a token right up to the colon, so "Host : x" fails. Searching for stray CR
    // or LF can start at the colon because the token check has already covered the part before it.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || !IsToken(line.substr(0, colon)) ||
        line.find_first_of("\r\n", colon) != std::string::npos || line.find('\0') != std::string::npos)
      return Fail(ERROR_HTTP_INVALID_HEADER);
    lines.push_back(line);
  }
  // Sent is tested under the lock, so the header list cannot change while HttpSendRequest is using
  // it.
  std::lock_guard<std::mutex> g(request->lock);
  if (request->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  auto& list = request->request.headers;
  // Lines apply in order and see the effect of earlier ones: with REPLACE, two lines of the same
  // name in one call leave only the second.
  for (const auto& line : lines) {
    std::string name = HeaderName(line);
    auto same = [&](const std::string& h) { return SameName(HeaderName(h), name); };
    bool exists = std::any_of(list.begin(), list.end(), same);
    // REPLACE is tested first and so wins over ADD_IF_NEW. It drops every header of that name,
    // then adds the line only if something other than blanks follows the colon: "Accept:" alone
    // just deletes the header.
    if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
      std::size_t v = line.find_first_not_of(" \t", name.size() + 1);
      if (v != std::string::npos) list.push_back(line);
    } else if ((modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) && exists) {
      return Fail(ERROR_HTTP_INVALID_HEADER);
    } else {
      // Without either flag the line is appended even when the name is already there, giving two
      // separate header lines.
      list.push_back(line);
    }
  }
  return TRUE;
}

BOOL HttpSendRequest(HINTERNET requestHandle, LPCTSTR headers, DWORD headersLength, LPVOID optional,
                     DWORD optionalLength) {
  // Must come before the lock below: HttpAddRequestHeaders takes the same mutex, which is not
  // recursive.
  if (headers && headersLength != 0 &&
      !HttpAddRequestHeaders(requestHandle, headers, headersLength, HTTP_ADDREQ_FLAG_ADD))
    return FALSE;
  DWORD error = 0;
  auto request = Handles().Find<Request>(requestHandle, error);
  if (!request) return Fail(error);
  std::lock_guard<std::mutex> g(request->lock);
  if (request->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // Set before the transfer starts, so a failed send also uses up the request; another attempt
  // needs a new handle.
  request->sent = true;
  http_client::TransferRequest& r = request->request;
  if (optional && optionalLength > 0) {
    // Copied by length, so zero bytes in the body survive.
    r.body.assign(static_cast<const char*>(optional), optionalLength);
    r.hasBody = true;
  }
  // Time-outs are picked up here, so options set on the request after it was opened still count if
  // they are set before sending.
  r.connectTimeoutMs = request->timeouts.connect;
  r.receiveTimeoutMs = request->timeouts.receive;
  // The lock stays held while this blocks, so other calls on the request wait until it returns.
  error = request->transfer.Send(r, request->cancelled);
  if (error != 0) return Fail(error);
  return TRUE;
}

BOOL HttpQueryInfo(HINTERNET requestHandle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) {
  DWORD error = 0;
  auto request = Handles().Find<Request>(requestHandle, error);
  if (!request) return Fail(error);
  if (!bufferLength) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(request->lock);
  const http_client::Transfer& t = request->transfer;
  // Status 0 is taken to mean that there is no response head to query, as after a failed send.
  if (!request->sent || t.Status() == 0) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);

  // The flag sits above the low 16 bits that carry the level: 0x20000013 asks for level 19, the
  // status code, as a number.
  bool asNumber = (infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
  DWORD level = infoLevel & 0xFFFF;
  std::string text;
  // Leaves the value of the first header with that name in text, so a repeated header answers with
  // its first occurrence.
  auto header = [&](const char* name) -> bool {
    for (const auto& [key, value] : t.Headers())
      if (SameName(key, name)) {
        text = value;
        return true;
      }
    return false;
  };
  switch (level) {
    case HTTP_QUERY_STATUS_CODE:
      text = std::to_string(t.Status());
      break;
    case HTTP_QUERY_STATUS_TEXT: {
      const std::string& line = t.StatusLine();
      // The reason is what follows the second space: in "HTTP/1.1 404 Not Found" the spaces are at
      // 8 and 12, so the text starts at 13. A line with no second space gives an empty text.
      std::size_t sp = line.find(' ');
      sp = sp == std::string::npos ? std::string::npos : line.find(' ', sp + 1);
      text = sp == std::string::npos ? "" : line.substr(sp + 1);
      break;
    }
    // Rebuilt from the parsed pairs, with one ": " between name and value, and closed by an empty
    // line.
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      text = t.StatusLine() + "\r\n";
      for (const auto& [key, value] : t.Headers()) text += key + ": " + value + "\r\n";
      text += "\r\n";
      break;
    case HTTP_QUERY_CONTENT_TYPE:
      if (!header("Content-Type")) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    case HTTP_QUERY_CONTENT_LENGTH:
      if (!header("Content-Length")) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    case HTTP_QUERY_LOCATION:
      if (!header("Location")) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    case HTTP_QUERY_TRANSFER_ENCODING:
      if (!header("Transfer-Encoding")) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    default:
      return Fail(ERROR_INTERNET_INVALID_OPTION);
  }
  if (index) *index = 0;
  if (asNumber) {
    if (!buffer || *bufferLength < sizeof(DWORD)) {
      *bufferLength = sizeof(DWORD);
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    DWORD value = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
    // The caller's buffer is untyped and may not be aligned for a DWORD, hence the byte copy.
    std::memcpy(buffer, &value, sizeof value);
    *bufferLength = sizeof(DWORD);
    return TRUE;
  }
  return AnswerText(text, buffer, bufferLength);
}

BOOL InternetReadFile(HINTERNET requestHandle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  DWORD error = 0;
  auto request = Handles().Find<Request>(requestHandle, error);
  if (!request) return Fail(error);
  // A null buffer is accepted only when no bytes are asked for. The count is cleared next, so a
  // later failure leaves it at 0.
  if (!bytesRead || (!buffer && bytesToRead > 0)) return Fail(ERROR_INVALID_PARAMETER);
  *bytesRead = 0;
  std::lock_guard<std::mutex> g(request->lock);
  if (!request->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // Bytes are counted locally and handed to the caller only when the read succeeds.
  std::size_t got = 0;
  error = request->transfer.Read(buffer, bytesToRead, got, request->cancelled);
  if (error != 0) return Fail(error);
  *bytesRead = static_cast<DWORD>(got);
  return TRUE;
}

// Removes just this handle. Requests opened from a closed session or connection go on working,
// because they hold copies of what they need. Closing the same handle twice fails the second time.
BOOL InternetCloseHandle(HINTERNET handle) {
  Object removed;
  if (!Handles().Remove(handle, removed)) return Fail(ERROR_INVALID_HANDLE);
  if (auto* request = std::get_if<std::shared_ptr<Request>>(&removed)) {
    // A call blocked on this request sees the flag and returns; the
    // transfer is freed by whoever lets go of it last.
    (*request)->cancelled = true;
  }
  return TRUE;
}

BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
  std::shared_ptr<void> keep;
  Timeouts* timeouts = Handles().TimeoutsOf(handle, keep);
  if (!timeouts) return Fail(ERROR_INVALID_HANDLE);
  // A longer buffer is accepted, but only its first DWORD is read.
  if (!buffer || bufferLength < sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD value;
  std::memcpy(&value, buffer, sizeof value);
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      timeouts->connect = value;
      break;
    case INTERNET_OPTION_SEND_TIMEOUT:
      timeouts->send = value;
      break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      timeouts->receive = value;
      break;
    default:
      return Fail(ERROR_INTERNET_INVALID_OPTION);
  }
  return TRUE;
}

// An unknown option is refused before the buffer is looked at. A null or short buffer gets the
// needed size back, so a caller can ask for the size first and then for the value.
BOOL InternetQueryOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength) {
  std::shared_ptr<void> keep;
  Timeouts* timeouts = Handles().TimeoutsOf(handle, keep);
  if (!timeouts) return Fail(ERROR_INVALID_HANDLE);
  if (!bufferLength) return Fail(ERROR_INVALID_PARAMETER);
  DWORD value;
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      value = timeouts->connect;
      break;
    case INTERNET_OPTION_SEND_TIMEOUT:
      value = timeouts->send;
      break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      value = timeouts->receive;
      break;
    default:
      return Fail(ERROR_INTERNET_INVALID_OPTION);
  }
  if (!buffer || *bufferLength < sizeof(DWORD)) {
    *bufferLength = sizeof(DWORD);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, &value, sizeof value);
  *bufferLength = sizeof(DWORD);
  return TRUE;
}
