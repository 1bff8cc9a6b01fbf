/*
 * Carries HTTP requests over WinINet. Opening one builds a session, a connection and a request
 * handle in turn, and a single object then owns all three until it is destroyed. The caller adds
 * headers, sends, checks the status and reads the body, each step working on the request handle.
 * That handle sits in an atomic because another thread may cancel by closing it, which makes the
 * blocked step fail.
 */
#include "net/http_link.h"

#include <atomic>

#include "inet/wininet.h"

namespace {

// Closes an Internet handle when it goes out of scope.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : m_handle(h) {}
  ~InternetHandle() {
    if (m_handle) InternetCloseHandle(m_handle);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  HINTERNET m_handle;
};

class PlatformRequest final : public HttpRequest {
 public:
  PlatformRequest(HINTERNET session, HINTERNET connection, HINTERNET request)
      : m_session(session), m_connection(connection), m_request(request) {}
  ~PlatformRequest() override {
    // A handle Cancel closed first is closed once only.
    if (HINTERNET h = m_request.exchange(nullptr)) InternetCloseHandle(h);
  }

  bool AddHeader(const CString& line) override {
    return HttpAddRequestHeaders(m_request.load(), line, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD) != FALSE;
  }
  bool Send(const BYTE* body, DWORD length) override {
    return HttpSendRequest(m_request.load(), nullptr, 0, length ? const_cast<BYTE*>(body) : nullptr, length) != FALSE;
  }
  bool StatusIs200() override {
    // The length goes in as bytes, not characters: three digits and the terminator take 8 of the
    // 16.
    TCHAR status[8] = {};  // 16 bytes
    DWORD length = sizeof status;
    if (!HttpQueryInfo(m_request.load(), HTTP_QUERY_STATUS_CODE, status, &length, nullptr)) return false;
    return CString(status) == u"200";
  }
  bool Read(BYTE* buffer, DWORD capacity, DWORD* got) override {
    return InternetReadFile(m_request.load(), buffer, capacity, got) != FALSE;
  }
  void Cancel() override {
    // Closing the request from another thread makes its blocked call fail
    // at once; later calls on the closed handle fail as well.
    if (HINTERNET h = m_request.exchange(nullptr)) InternetCloseHandle(h);
  }

 private:
  // Members are destroyed in reverse order, after the destructor body has closed the request, so
  // handles go child first: request, connection, session.
  InternetHandle m_session;
  InternetHandle m_connection;
  std::atomic<HINTERNET> m_request;
};

class PlatformLink final : public HttpLink {
 public:
  std::unique_ptr<HttpRequest> Open(const CString& host, WORD port, LPCTSTR verb, const CString& object) override {
    HINTERNET session = InternetOpen(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session) return nullptr;
    HINTERNET connection = InternetConnect(session, host, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // No object owns the handles until PlatformRequest is built, so each failure from here on
    // closes what was opened before it.
    if (!connection) {
      InternetCloseHandle(session);
      return nullptr;
    }
    // The list of accepted types ends with a null pointer.
    LPCTSTR accept[] = {u"*/*", nullptr};
    HINTERNET request =
        HttpOpenRequest(connection, verb, object, u"HTTP/1.1", nullptr, accept, INTERNET_FLAG_RELOAD, 0);
    if (!request) {
      InternetCloseHandle(connection);
      InternetCloseHandle(session);
      return nullptr;
    }
    return std::make_unique<PlatformRequest>(session, connection, request);
  }
};

}  // namespace

HttpLink& PlatformHttpLink() {
  static PlatformLink link;
  return link;
}
