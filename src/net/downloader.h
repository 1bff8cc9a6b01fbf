#pragma once

// Downloader: the transport's page and image requests (PKT_FETCH_PAGE,
// PKT_FETCH_IMAGE), served on a thread of its own so a slow or stalled web
// host holds up neither the gateway's requests nor the keep-alive.
//
// The send thread gives each request its id and hands it over (Queue); the
// download thread takes them one at a time, in order, fetches each over
// HTTP and streams its body to a file through one bounded routine,
// DownloadToFile. A page goes to the page file and is announced with
// WM_PAGE_DOWNLOADED (byte count, result); an image goes to a file named by
// our own counter, its path joins the downloaded-image list, and
// WM_IMAGE_DOWNLOADED (0, result) is posted.
//
// Locks, each guarding only what its type holds: the waiting requests
// (m_waiting), the downloaded-image list (m_images), the page hosts
// (m_hosts) and the request being served (m_active, so Stop can cancel a
// blocked read). None is held while another is taken.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "afx/cstring.h"
#include "core/guarded.h"
#include "core/sync.h"
#include "core/win_types.h"
#include "net/packet.h"

class HttpLink;
class HttpRequest;

// How one body may be read: in reads of `readBytes`, at most `maxBytes`
// kept, and no read after `deadlineMs` from `startedMs` (platform clock).
struct DownloadBounds {
  std::size_t readBytes = 4096;
  std::size_t maxBytes = 1024 * 1024;
  DWORD deadlineMs = 30000;
  DWORD startedMs = 0;
};

// How a body ended.
enum class DownloadEnd {
  kComplete,     // read to its end
  kReadFailed,   // the connection failed (or the request was cancelled)
  kTooLarge,     // more than maxBytes: the first maxBytes are kept
  kTimedOut,     // still sending at the deadline
  kWriteFailed,  // the file could not take the bytes
};

struct DownloadOutcome {
  DownloadEnd end = DownloadEnd::kReadFailed;
  std::size_t written = 0;
};

// Reads the body of a sent request into `file` through `buffer` (at least
// bounds.readBytes long), flushing after every read. Never holds more than
// one read in memory and never writes more than bounds.maxBytes.
DownloadOutcome DownloadToFile(HttpRequest& request, std::FILE* file, BYTE* buffer, const DownloadBounds& bounds);

class Downloader {
 public:
  static constexpr std::size_t kPageReadBytes = 40960;  // one read of a page body
  static constexpr std::size_t kImageReadBytes = 4096;  // one read of an image body
  static constexpr std::size_t kDefaultMaxPageBytes = 1024 * 1024;
  static constexpr std::size_t kDefaultMaxImageBytes = 1024 * 1024;
  // Whole time one page or image download may take, however steadily its
  // host sends (a read in progress still ends at the idle time-out).
  static constexpr DWORD kPageDeadlineMs = 60000;
  static constexpr DWORD kImageDeadlineMs = 30000;
  static constexpr WORD kHttpPort = 80;
  static constexpr std::size_t kMaxPageHosts = 16;

  // `sessionId` gives the id the page headers carry, read when a page is
  // requested.
  explicit Downloader(std::function<CString()> sessionId);
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;
  ~Downloader();

  // Starts the download thread; false when it could not be had.
  bool Start();
  // Cancels the download in progress, joins the thread, drops the waiting
  // requests. Safe to call twice.
  void Stop();

  // Where requests go: the platform's HTTP client unless set (tests, fuzz).
  // Only while stopped.
  void SetHttpLink(HttpLink* link);

  // Hands a request over (send thread), to be served after those waiting.
  void Queue(const CPacket& request);
  // Drops every waiting request (a new page request replaces them); the
  // download in progress goes on.
  void DropWaiting();
  std::size_t WaitingCount() const;

  // Serves one request on the calling thread and posts its message; 1 or
  // 0. Only while the download thread is not running (tests, fuzz targets).
  int Serve(const CPacket& request);

  // Page hosts: the client's page headers, with the session id, go to these
  // hosts only. An empty host means the "PageHost" setting.
  void SetPageHost(const CString& host);
  void AddPageHostOf(const CString& address);
  bool IsPageHost(const CString& host) const;
  void SetLimits(std::size_t maxPageBytes, std::size_t maxImageBytes);

  int ReadPageFile(BYTE* buffer, std::size_t size) const;
  std::uint32_t PageSize() const { return m_pageSize.load(); }
  CString PopDownloadedImage();
  void ClearDownloadedImages();

 private:
  // An open request, published for Stop to cancel while it lives; letting
  // it go unpublishes it before it is closed.
  struct Unpublish {
    Downloader* downloader;
    void operator()(HttpRequest* request) const;
  };
  using OpenRequest = std::unique_ptr<HttpRequest, Unpublish>;

  void Run();
  int FetchPage(const CPacket& request, std::uint32_t* bytes);
  int FetchImage(const CPacket& request);
  // Opens the request and publishes it; null when it could not be opened or
  // the downloader is stopping.
  OpenRequest Open(const CString& host, LPCTSTR verb, const CString& object);
  // Writes the body of a sent request to the file at `path` (created or
  // emptied); nothing when the file cannot be opened.
  std::optional<DownloadOutcome> SaveBody(HttpRequest& request, const std::filesystem::path& path,
                                          const DownloadBounds& bounds);
  CString PageHost() const;

  struct Hosts {
    CString configured;
    std::vector<CString> fromGateway;
  };

  std::function<CString()> m_sessionId;
  HttpLink* m_link;
  std::atomic<bool> m_stopping{false};
  HANDLE m_wake = nullptr;  // set while requests wait
  HANDLE m_stop = nullptr;
  core::Thread m_thread;

  Guarded<std::vector<CPacket>> m_waiting;
  Guarded<std::vector<CString>> m_images;  // device paths, oldest first
  Guarded<Hosts> m_hosts;
  Guarded<HttpRequest*> m_active{nullptr};

  // Single values read alone: no lock needed.
  std::atomic<std::uint32_t> m_pageSize{0};
  std::atomic<std::size_t> m_maxPageBytes{kDefaultMaxPageBytes};
  std::atomic<std::size_t> m_maxImageBytes{kDefaultMaxImageBytes};

  // The thread that serves (the download thread, or a caller of Serve).
  std::uint32_t m_imageCounter = 0;
  std::unique_ptr<BYTE[]> m_buffer;  // one page read
};
