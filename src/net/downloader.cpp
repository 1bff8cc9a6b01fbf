/*
 * Fetches pages and images over HTTP on one worker thread. Queue adds a packet and sets the wake
 * event, Run takes out the oldest, and Serve fetches it and posts the result to the packet's
 * window. Both fetches split the address, open and publish a request, send it and stream the body
 * to a file under size and time bounds. Stop raises its flag before it looks for a published
 * request, and Open checks that flag under the same lock, so a request opened during a stop is
 * either cancelled or turned away.
 */
#include "net/downloader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/message.h"
#include "core/window.h"
#include "net/client_version.h"
#include "net/downloads.h"
#include "net/http_link.h"
#include "net/packet_types.h"
#include "net/transport_messages.h"

namespace {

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

}  // namespace

DownloadOutcome DownloadToFile(HttpRequest& request, std::FILE* file, BYTE* buffer, const DownloadBounds& bounds) {
  DownloadOutcome out;
  for (;;) {
    DWORD got = 0;
    if (!request.Read(buffer, static_cast<DWORD>(bounds.readBytes), &got)) {
      out.end = DownloadEnd::kReadFailed;
      return out;
    }
    // The end of the body is tested before the clock, so a body that ends just after the deadline
    // still counts as complete.
    if (got == 0) {
      out.end = DownloadEnd::kComplete;
      return out;
    }
    // A host that keeps trickling bytes cannot hold a download for ever.
    if (GetTickCount() - bounds.startedMs > bounds.deadlineMs) {
      // The bytes of this late read are dropped. The unsigned subtraction above stays right when
      // the tick count wraps to zero.
      out.end = DownloadEnd::kTimedOut;
      return out;
    }
    // A body over the limit is cut off there.
    const std::size_t room = bounds.maxBytes - out.written;
    // With maxBytes 1048576 and 1048000 written, room is 576: a read of 4096 keeps 576 and ends as
    // kTooLarge. A body of exactly maxBytes is complete, since the next read gets 0. As keep never
    // exceeds room, the subtraction cannot go below zero.
    const std::size_t keep = std::min<std::size_t>(got, room);
    if (keep > 0 && std::fwrite(buffer, 1, keep, file) != keep) {
      out.end = DownloadEnd::kWriteFailed;
      return out;
    }
    std::fflush(file);
    out.written += keep;
    if (keep < got) {
      out.end = DownloadEnd::kTooLarge;
      return out;
    }
  }
}

// The buffer is sized for a page read (40960 bytes), which also covers the 4096 of an image read.
Downloader::Downloader(std::function<CString()> sessionId)
    : m_sessionId(std::move(sessionId)), m_link(&PlatformHttpLink()), m_buffer(new BYTE[kPageReadBytes]()) {}

Downloader::~Downloader() { Stop(); }

bool Downloader::Start() {
  if (m_thread.Joinable()) return true;
  m_stopping = false;
  // Both events are manual-reset: the wake stays set until Run finds the list empty, and the stop
  // is never reset.
  m_wake = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!m_wake || !m_stop) {
    // Also cleans up a half start: it closes whichever event was created and nulls both handles.
    Stop();
    return false;
  }
  m_thread = core::Thread([this] { Run(); });
  return true;
}

void Downloader::Stop() {
  m_stopping = true;
  if (m_stop) SetEvent(m_stop);
  // Cancelling under the m_active lock keeps the request alive during the call, because Unpublish
  // needs that lock before it deletes.
  m_active.With([](HttpRequest* active) {
    if (active) active->Cancel();  // a read blocked on a stalled host
  });
  // Joined before the handles are closed, since Run waits on them, and before the list is cleared,
  // so no request is taken out afterwards.
  m_thread.Join();
  m_waiting.Lock()->clear();
  for (HANDLE* h : {&m_wake, &m_stop}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

void Downloader::SetHttpLink(HttpLink* link) { m_link = link ? link : &PlatformHttpLink(); }

void Downloader::Queue(const CPacket& request) {
  m_waiting.Lock()->push_back(request);
  if (m_wake) SetEvent(m_wake);
}

void Downloader::DropWaiting() { m_waiting.Lock()->clear(); }

std::size_t Downloader::WaitingCount() const { return m_waiting.Lock()->size(); }

void Downloader::Run() {
  const HANDLE wait[2] = {m_wake, m_stop};
  for (;;) {
    // No time-out: the thread has nothing to do until it is woken.
    const DWORD woke = WaitForMultipleObjects(2, wait, FALSE, INFINITE);
    // When both events are set the wait reports the lower index, the wake, so m_stopping is what
    // ends the loop while requests still wait.
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_FAILED || m_stopping) return;
    CPacket request;
    {
      auto waiting = m_waiting.Lock();
      if (waiting->empty()) {
        // Reset while the list is still locked: a Queue that adds later also sets the event later,
        // so its signal survives. A reset after unlocking could wipe it out and leave a request
        // waiting.
        ResetEvent(m_wake);
        continue;
      }
      request = std::move(waiting->front());
      waiting->erase(waiting->begin());
    }
    // Runs after the list's lock is released, so Queue and DropWaiting do not wait for a download.
    Serve(request);
  }
}

// Any type but PKT_FETCH_IMAGE is served as a page. A message is posted on failure too, so the
// window hears of each request served.
int Downloader::Serve(const CPacket& request) {
  if (request.GetType() == PKT_FETCH_IMAGE) {
    const int result = FetchImage(request);
    PostMessage(request.GetWindow(), WM_IMAGE_DOWNLOADED, 0, result);
    return result;
  }
  std::uint32_t bytes = 0;
  const int result = FetchPage(request, &bytes);
  PostMessage(request.GetWindow(), WM_PAGE_DOWNLOADED, static_cast<WPARAM>(bytes), result);
  return result;
}

// A null handle never runs its deleter, so a failed open leaves m_active alone. When stopping, the
// local pointer still owns the request and closes it.
Downloader::OpenRequest Downloader::Open(const CString& host, LPCTSTR verb, const CString& object) {
  std::unique_ptr<HttpRequest> request = m_link->Open(host, kHttpPort, verb, object);
  if (!request) return OpenRequest(nullptr, Unpublish{this});
  auto active = m_active.Lock();
  // Stop may have looked before the request was published.
  if (m_stopping) return OpenRequest(nullptr, Unpublish{this});
  *active = request.get();
  return OpenRequest(request.release(), Unpublish{this});
}

void Downloader::Unpublish::operator()(HttpRequest* request) const {
  *downloader->m_active.Lock() = nullptr;
  // The lock above lasted for that one statement; by now Stop can no longer reach the pointer, so
  // closing needs no lock.
  delete request;
}

std::optional<DownloadOutcome> Downloader::SaveBody(HttpRequest& request, const std::filesystem::path& path,
                                                    const DownloadBounds& bounds) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::nullopt;
  const DownloadOutcome outcome = DownloadToFile(request, file, m_buffer.get(), bounds);
  // Closed however the body ended, before the caller removes the file or announces it.
  std::fclose(file);
  return outcome;
}

int Downloader::FetchPage(const CPacket& request, std::uint32_t* bytes) {
  // The deadline counts from here, so time spent opening and sending leaves less for the body.
  const DWORD started = GetTickCount();
  downloads::PageAddress address;
  if (!downloads::SplitAddress(request.GetField(1).GetString(), &address)) return 0;
  const CPacketField form = request.GetField(2);
  // A non-empty field 2 is the form body and turns the request into a POST.
  const bool post = form.GetLength() > 0;

  const OpenRequest http = Open(address.host, post ? u"POST" : u"GET", address.object);
  if (!http) return 0;

  // The client's own headers carry the session id: they go to the service's
  // page host only, never to another host a page links to.
  if (IsPageHost(address.host)) {
    RECT client = {};
    GetClientRect(request.GetWindow(), &client);
    const CString width = Decimal(client.right - client.left);
    const CString version(app_version::VersionText());
    for (const CString& line : {u"zintu:" + version, u"sid:" + m_sessionId(), u"sw:" + width, u"sh:" + width,
                                u"ver:" + version, CString(u"User-Agent:j2me")}) {
      if (!http->AddHeader(line)) return 0;
    }
  }
  if (post && !http->AddHeader(u"Content-Type:application/x-www-form-urlencoded")) return 0;

  // A host that does not resolve, resets or answers otherwise fails this
  // request alone: the gateway session is not touched.
  if (!http->Send(post ? form.GetData() : nullptr, post ? form.GetLength() : 0)) return 0;
  if (!http->StatusIs200()) return 0;

  std::filesystem::path path;
  if (!RealPathFor(downloads::kPageFile, &path)) return 0;
  // The returns above leave the previous page's file and size as they were; from here on the old
  // page is being replaced.
  m_pageSize = 0;
  const std::optional<DownloadOutcome> outcome =
      SaveBody(*http, path, DownloadBounds{kPageReadBytes, m_maxPageBytes, kPageDeadlineMs, started});
  if (!outcome) return 0;
  // A page over the limit keeps its first bytes, and the request fails.
  m_pageSize = static_cast<std::uint32_t>(outcome->written);
  *bytes = static_cast<std::uint32_t>(outcome->written);
  // The count is already set when the result is 0: a page over the default limit reports 1048576
  // bytes and fails.
  return outcome->end == DownloadEnd::kComplete ? 1 : 0;
}

int Downloader::FetchImage(const CPacket& request) {
  const DWORD started = GetTickCount();
  const CPacketField field = request.GetField(1);
  downloads::PageAddress address;
  if (!downloads::SplitAddress(field.GetString(), &address)) return 0;

  const OpenRequest http = Open(address.host, u"GET", address.object);
  if (!http) return 0;
  if (!http->Send(nullptr, 0)) return 0;
  if (!http->StatusIs200()) return 0;

  // The name is our own counter; the address gives only one of four
  // extensions.
  const std::string bytes(reinterpret_cast<const char*>(field.GetData() ? field.GetData() : (const BYTE*)""),
                          field.GetLength());
  // Counted up before use, so the first image is number 1, for example "..\windows\1.png". A
  // download that fails after this uses up its number.
  const CString devicePath = downloads::ImageFilePath(++m_imageCounter, downloads::ImageExtension(bytes));
  std::filesystem::path path;
  if (!RealPathFor(devicePath, &path)) return 0;
  const std::optional<DownloadOutcome> outcome =
      SaveBody(*http, path, DownloadBounds{kImageReadBytes, m_maxImageBytes, kImageDeadlineMs, started});
  if (!outcome) return 0;
  if (outcome->end != DownloadEnd::kComplete) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // nobody would ever delete a failed image
    return 0;
  }
  // Listed only once the file is complete and closed, and before Serve posts the message, so the
  // window finds the path when it hears of it.
  m_images.Lock()->push_back(devicePath);
  return 1;
}

// ---- Hosts and limits ----------------------------------------------------------------------------

void Downloader::SetPageHost(const CString& host) { m_hosts.Lock()->configured = host; }

CString Downloader::PageHost() const {
  // A copy is taken and the lock let go before the settings are read.
  const CString configured = m_hosts.Lock()->configured;
  return configured.IsEmpty() ? downloads::ConfiguredPageHost() : configured;
}

void Downloader::AddPageHostOf(const CString& address) {
  downloads::PageAddress split;
  // SplitAddress skips seven characters without looking at them ("abcdefgh/x" would give host
  // "h"), so the scheme is checked first.
  if (!downloads::IsHttpAddress(address) || !downloads::SplitAddress(address, &split)) return;
  auto hosts = m_hosts.Lock();
  for (const CString& known : hosts->fromGateway) {
    if (downloads::SameHost(known, split.host)) return;
  }
  // A known host has returned above and takes no second place; once 16 are held, new ones are
  // ignored.
  if (hosts->fromGateway.size() >= kMaxPageHosts) return;
  hosts->fromGateway.push_back(split.host);
}

bool Downloader::IsPageHost(const CString& host) const {
  // PageHost takes the m_hosts lock itself, so it is called before the lock is taken below.
  const CString configured = PageHost();
  if (!configured.IsEmpty() && downloads::SameHost(host, configured)) return true;
  auto hosts = m_hosts.Lock();
  return std::any_of(hosts->fromGateway.begin(), hosts->fromGateway.end(),
                     [&](const CString& known) { return downloads::SameHost(known, host); });
}

// Each fetch reads its limit just before its body, so a change does not affect a body already
// being read.
void Downloader::SetLimits(std::size_t maxPageBytes, std::size_t maxImageBytes) {
  m_maxPageBytes = maxPageBytes;
  m_maxImageBytes = maxImageBytes;
}

// ---- Page file and image list ----------------------------------------------------------------------

int Downloader::ReadPageFile(BYTE* buffer, std::size_t size) const {
  // The buffer must hold the whole page. It is zeroed before the read, so the text ends in a zero
  // byte only when size is larger than the page.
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

// An empty string means the list is empty. Only the entry is removed; the file stays on disk.
CString Downloader::PopDownloadedImage() {
  auto images = m_images.Lock();
  if (images->empty()) return CString();
  CString path = images->front();
  images->erase(images->begin());
  return path;
}

void Downloader::ClearDownloadedImages() { m_images.Lock()->clear(); }
