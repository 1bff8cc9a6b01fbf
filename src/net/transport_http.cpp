// CTransport: the HTTP exchange with the gateway and the page and image
// downloads. All of it runs on the send thread without the transport lock
// (it locks what it shares): a slow host must not hold up the screens.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/message.h"
#include "core/window.h"
#include "crypt/data_protection.h"
#include "inet/wininet.h"
#include "net/client_version.h"
#include "net/downloads.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "net/transport_messages.h"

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

// One request's handles: session, connection, request.
struct Exchange {
  InternetHandle session;
  InternetHandle connection;
  InternetHandle request;

  Exchange(const CString& host, LPCTSTR verb, const CString& object)
      : session(InternetOpen(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)),
        connection(session ? InternetConnect(session.get(), host, CTransport::kHttpPort, nullptr, nullptr,
                                             INTERNET_SERVICE_HTTP, 0, 0)
                           : nullptr),
        request(connection ? Open(connection.get(), verb, object) : nullptr) {}

  static HINTERNET Open(HINTERNET connection, LPCTSTR verb, const CString& object) {
    LPCTSTR accept[] = {u"*/*", nullptr};
    return HttpOpenRequest(connection, verb, object, u"HTTP/1.1", nullptr, accept, INTERNET_FLAG_RELOAD, 0);
  }

  bool AddHeader(const CString& line) {
    return HttpAddRequestHeaders(request.get(), line, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD) != FALSE;
  }

  bool StatusIs200() {
    TCHAR status[8] = {};  // 16 bytes
    DWORD length = sizeof status;
    if (!HttpQueryInfo(request.get(), HTTP_QUERY_STATUS_CODE, status, &length, nullptr)) return false;
    return CString(status) == u"200";
  }
};

CString Decimal(long value) {
  CString text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

// A device path as a real file path; its folder is created when missing.
bool RealPathFor(const char16_t* devicePath, std::filesystem::path* out) {
  if (!device_root::MapPath(devicePath, out)) return false;
  std::error_code ec;
  std::filesystem::create_directories(out->parent_path(), ec);
  return true;
}

// The request path of an exchange: the session id's ANSI bytes, each byte
// that may not stand in a path segment as it is written as %XX. An empty id
// gives the root path.
CString SessionPath(const CString& sessionId) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path;
  for (const char c : sessionId.ToAnsi()) {
    if (downloads::IsPathSegmentText(std::string_view(&c, 1))) {
      path.push_back(c);
    } else {
      const auto b = static_cast<unsigned char>(c);
      path += {'%', kHex[b >> 4], kHex[b & 15]};
    }
  }
  return CString(u"/") + CString::FromUtf8(path);
}

}  // namespace

// ---- Hosts, limits, cancelling -----------------------------------------------------------

void CTransport::SetHttpHost(const CString& host) {
  std::lock_guard lock(m_transportLock);
  m_httpHost = host;
}

void CTransport::SetPageHost(const CString& host) {
  std::lock_guard lock(m_transportLock);
  m_pageHost = host;
}

void CTransport::SetDownloadLimits(std::size_t maxPageBytes, std::size_t maxImageBytes) {
  m_maxPageBytes = maxPageBytes;
  m_maxImageBytes = maxImageBytes;
}

CString CTransport::HttpHost() const {
  std::lock_guard lock(m_transportLock);
  return m_httpHost.IsEmpty() ? downloads::ConfiguredGatewayHost() : m_httpHost;
}

CString CTransport::PageHost() const {
  std::lock_guard lock(m_transportLock);
  return m_pageHost.IsEmpty() ? downloads::ConfiguredPageHost() : m_pageHost;
}

void CTransport::AddPageHostOf(const CString& address) {
  downloads::PageAddress split;
  if (!downloads::IsHttpAddress(address) || !downloads::SplitAddress(address, &split)) return;
  std::lock_guard lock(m_transportLock);
  for (const CString& known : m_gatewayPageHosts) {
    if (downloads::SameHost(known, split.host)) return;
  }
  if (m_gatewayPageHosts.size() >= kMaxPageHosts) return;
  m_gatewayPageHosts.push_back(split.host);
}

bool CTransport::IsPageHost(const CString& host) const {
  const CString configured = PageHost();
  if (!configured.IsEmpty() && downloads::SameHost(host, configured)) return true;
  std::lock_guard lock(m_transportLock);
  for (const CString& known : m_gatewayPageHosts) {
    if (downloads::SameHost(known, host)) return true;
  }
  return false;
}

void CTransport::SetActiveRequest(void* request) {
  m_activeRequest = request;
  // Shutdown may have looked before the request was stored.
  if (request && m_stopping) CancelActiveRequest();
}

void CTransport::CancelActiveRequest() {
  // Closing the request from here makes the send thread's blocked call fail
  // at once; its own close later finds the handle gone, which is harmless.
  if (void* request = m_activeRequest.exchange(nullptr)) InternetCloseHandle(request);
}

void CTransport::SetActiveDownload(void* request) {
  m_activeDownload = request;
  if (request && m_stopping) CancelActiveDownload();
}

void CTransport::CancelActiveDownload() {
  if (void* request = m_activeDownload.exchange(nullptr)) InternetCloseHandle(request);
}

// ---- HTTP exchange ----------------------------------------------------------------------------

int CTransport::HttpExchange(CPacket& inFlight) {
  // A failed exchange ends the HTTP session: polling stops, and the next
  // login starts a new session at the root path. The loss goes to whoever
  // waited for it (the main window in a session, else the notify window).
  auto fail = [this](GatewayLostReason why = GatewayLostReason::kExchangeFailed) {
    std::lock_guard lock(m_transportLock);
    const HWND lost = LostWindowLocked();
    m_loggedIn = false;
    m_sessionId.Empty();
    ReportLost(lost, why);
    return 0;
  };
  const bool poll = inFlight.GetType() == PKT_HTTP_POLL;
  if (inFlight.GetType() == PKT_LOGIN) {
    // A login always opens a new session: the old session's path is gone.
    std::lock_guard lock(m_transportLock);
    m_sessionId.Empty();
  }
  Exchange exchange(HttpHost(), poll ? u"GET" : u"POST", SessionPath(GetSessionId()));
  if (!exchange.request) return fail();
  SetActiveRequest(exchange.request.get());
  struct Clear {
    CTransport* t;
    ~Clear() { t->SetActiveRequest(nullptr); }
  } clear{this};

  BOOL sent = FALSE;
  if (poll) {
    sent = HttpSendRequest(exchange.request.get(), nullptr, 0, nullptr, 0);
  } else {
    if (!exchange.AddHeader(u"Content-Type:image/gif") || !exchange.AddHeader(u"User-Agent:Zintu")) {
      return fail();
    }
    const std::size_t total = inFlight.GetTotalSize();
    if (!inFlight.Serialize(m_sendBuffer.get(), kSendBufferSize)) return fail();
    sent = HttpSendRequest(exchange.request.get(), nullptr, 0, m_sendBuffer.get(), static_cast<DWORD>(total));
    // The packet may carry a password: it does not stay in the buffer.
    SecureZeroBytes(m_sendBuffer.get(), total);
  }
  if (!sent || !exchange.StatusIs200()) return fail();

  int result = 1;
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(exchange.request.get(), m_httpBuffer.get(), static_cast<DWORD>(kReceiveBufferSize), &got)) {
      m_replyStream.Reset();
      return fail();
    }
    if (got == 0) return result;  // a partial packet stays for the next exchange
    m_replyStream.Append(m_httpBuffer.get(), got);
    for (bool more = true; more;) {
      CPacket packet;
      switch (m_replyStream.Next(packet)) {
        case CPacketStream::Result::kPacket:
          RouteHttpPacket(packet);
          if (TakeReplyRefused()) {
            m_replyStream.Reset();
            return fail(GatewayLostReason::kMalformed);
          }
          break;
        case CPacketStream::Result::kNeedMore:
          more = false;
          break;
        case CPacketStream::Result::kMalformed:
        case CPacketStream::Result::kTooLarge:
          // Not packets: everything kept is dropped (the stream did), and
          // the exchange ends without a message.
          return 0;
      }
    }
  }
}

// ---- Page download -------------------------------------------------------------------------------

int CTransport::FetchPage(const CPacket& request) {
  std::uint32_t bytes = 0;
  const int result = DownloadPage(request, &bytes);
  PostMessage(request.GetWindow(), WM_PAGE_DOWNLOADED, static_cast<WPARAM>(bytes), result);
  return result;
}

int CTransport::DownloadPage(const CPacket& request, std::uint32_t* bytes) {
  const DWORD started = GetTickCount();
  downloads::PageAddress address;
  if (!downloads::SplitAddress(request.GetField(1).GetString(), &address)) return 0;
  const CPacketField form = request.GetField(2);
  const bool post = form.GetLength() > 0;

  Exchange exchange(address.host, post ? u"POST" : u"GET", address.object);
  if (!exchange.request) return 0;
  SetActiveDownload(exchange.request.get());
  struct Clear {
    CTransport* t;
    ~Clear() { t->SetActiveDownload(nullptr); }
  } clear{this};

  // The client's own headers carry the session id: they go to the service's
  // page host only, never to another host a page links to.
  if (IsPageHost(address.host)) {
    RECT client = {};
    GetClientRect(request.GetWindow(), &client);
    const CString width = Decimal(client.right - client.left);
    const CString version(app_version::VersionText());
    for (const CString& line : {u"zintu:" + version, u"sid:" + GetSessionId(), u"sw:" + width, u"sh:" + width,
                                u"ver:" + version, CString(u"User-Agent:j2me")}) {
      if (!exchange.AddHeader(line)) return 0;
    }
  }
  if (post && !exchange.AddHeader(u"Content-Type:application/x-www-form-urlencoded")) return 0;

  // A host that does not resolve, resets or answers otherwise fails this
  // request alone: the gateway session is not touched.
  if (!HttpSendRequest(exchange.request.get(), nullptr, 0, post ? const_cast<BYTE*>(form.GetData()) : nullptr,
                       post ? form.GetLength() : 0)) {
    return 0;
  }
  if (!exchange.StatusIs200()) return 0;

  std::filesystem::path path;
  if (!RealPathFor(downloads::kPageFile, &path)) return 0;
  m_pageSize = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  const std::size_t limit = m_maxPageBytes;
  std::size_t written = 0;
  int result = 0;
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(exchange.request.get(), m_downloadBuffer.get(), static_cast<DWORD>(kPageReadBytes), &got)) {
      break;
    }
    if (got == 0) {
      result = 1;
      break;
    }
    // A host that keeps trickling bytes cannot hold a download for ever.
    if (GetTickCount() - started > kPageDeadlineMs) break;
    // A page over the limit is cut off there and the request fails.
    const std::size_t keep = std::min<std::size_t>(got, limit - written);
    if (keep > 0 && std::fwrite(m_downloadBuffer.get(), 1, keep, file) != keep) break;
    std::fflush(file);
    written += keep;
    m_pageSize = static_cast<std::uint32_t>(written);
    if (keep < got) break;
  }
  std::fclose(file);
  *bytes = static_cast<std::uint32_t>(written);
  return result;
}

// ---- Image download ------------------------------------------------------------------------------

int CTransport::FetchImage(const CPacket& request) {
  const int result = DownloadImage(request);
  PostMessage(request.GetWindow(), WM_IMAGE_DOWNLOADED, 0, result);
  return result;
}

int CTransport::DownloadImage(const CPacket& request) {
  const DWORD started = GetTickCount();
  const CPacketField field = request.GetField(1);
  downloads::PageAddress address;
  if (!downloads::SplitAddress(field.GetString(), &address)) return 0;

  Exchange exchange(address.host, u"GET", address.object);
  if (!exchange.request) return 0;
  SetActiveDownload(exchange.request.get());
  struct Clear {
    CTransport* t;
    ~Clear() { t->SetActiveDownload(nullptr); }
  } clear{this};
  if (!HttpSendRequest(exchange.request.get(), nullptr, 0, nullptr, 0)) return 0;
  if (!exchange.StatusIs200()) return 0;

  // The name is our own counter; the address gives only one of four
  // extensions.
  const std::string bytes(reinterpret_cast<const char*>(field.GetData() ? field.GetData() : (const BYTE*)""),
                          field.GetLength());
  const CString devicePath = downloads::ImageFilePath(++m_imageCounter, downloads::ImageExtension(bytes));
  std::filesystem::path path;
  if (!RealPathFor(devicePath, &path)) return 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  const std::size_t limit = m_maxImageBytes;
  std::size_t written = 0;
  int result = 0;
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(exchange.request.get(), m_downloadBuffer.get(), static_cast<DWORD>(kImageReadBytes), &got)) {
      break;
    }
    if (got == 0) {
      result = 1;
      break;
    }
    if (got > limit - written) break;                        // over the limit: cut off, and the file goes
    if (GetTickCount() - started > kImageDeadlineMs) break;  // trickling for too long
    if (std::fwrite(m_downloadBuffer.get(), 1, got, file) != got) break;
    std::fflush(file);
    written += got;
  }
  std::fclose(file);
  if (!result) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // nobody would ever delete a failed image
    return 0;
  }
  std::lock_guard lock(m_transportLock);
  m_downloadedImages.push_back(devicePath);
  return 1;
}

// ---- Page file and image list ----------------------------------------------------------------------

int CTransport::ReadPageFile(BYTE* buffer, std::size_t size) {
  if (!buffer || size < m_pageSize.load()) return 0;
  std::filesystem::path path;
  if (!device_root::MapPath(downloads::kPageFile, &path)) return 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  std::memset(buffer, 0, size);
  (void)std::fread(buffer, 1, size, file);
  std::fclose(file);
  return 1;
}

CString CTransport::PopDownloadedImage() {
  std::lock_guard lock(m_transportLock);
  if (m_downloadedImages.empty()) return CString();
  CString path = m_downloadedImages.front();
  m_downloadedImages.erase(m_downloadedImages.begin());
  return path;
}

void CTransport::ClearDownloadedImages() {
  std::lock_guard lock(m_transportLock);
  m_downloadedImages.clear();
}
