// The page and picture download loops: the real downloader serving page and
// image requests over an HTTP link scripted from the input (status, body in
// reads of any size, a failing read), with small limits so the input
// reaches them. Nothing may crash or hang; a page file never holds more than
// its limit and matches the size announced; a failed image leaves no file;
// every image kept is within its limit.
//
// Input: per request, a flags byte (1 image, 2 status other than 200, 4 the
// read after the body fails, 8 the request has form data, 16 the address
// names another host), a chunk count (low three bits), and per chunk a
// 2-byte length and that many body bytes; at most 6 requests.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/message.h"
#include "core/window.h"
#include "net/downloader.h"
#include "net/downloads.h"
#include "net/packet_types.h"
#include "net/transport_messages.h"
#include "support/scripted_http_link.h"
#include "support/temp_device_root.h"

namespace {

constexpr std::size_t kMaxPage = 3000;
constexpr std::size_t kMaxImage = 1500;

std::uintmax_t SizeOf(const CString& devicePath) {
  std::filesystem::path path;
  if (!device_root::MapPath(devicePath.view(), &path)) return 0;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

std::size_t FilesIn(const std::filesystem::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    ++n;
  }
  return n;
}

// The posted message of the request just served.
MSG Take(UINT message) {
  MSG m{};
  MSG found{};
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == message) found = m;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static core::ScopedVirtualClock* clock = new core::ScopedVirtualClock();
  static const HWND viewer =
      CreateWindowEx(0, nullptr, u"viewer", 0, 0, 0, 176, 180, nullptr, nullptr, nullptr, nullptr);
  // One device root for the run (making one per input costs more than the
  // input); each input starts with an empty folder.
  static test_support::TempDeviceRoot* root = new test_support::TempDeviceRoot();
  (void)clock;
  std::error_code ec;
  std::filesystem::remove_all(root->path(), ec);
  std::filesystem::create_directories(root->path(), ec);
  test_support::ScriptedHttpLink link;
  Downloader downloader([] { return CString(u"SID"); });
  downloader.SetHttpLink(&link);
  downloader.SetPageHost(u"pages.test");
  downloader.SetLimits(kMaxPage, kMaxImage);

  std::filesystem::path folder;
  device_root::MapPath(std::u16string_view(downloads::kImageFolder), &folder);
  std::size_t pos = 0;
  for (int request = 0; request < 6 && pos + 2 <= size; ++request) {
    const std::uint8_t flags = data[pos];
    const std::size_t chunks = data[pos + 1] & 7;
    pos += 2;
    test_support::ScriptedReply reply;
    reply.ok = !(flags & 2);
    reply.failsAtEnd = (flags & 4) != 0;
    for (std::size_t c = 0; c < chunks && pos + 2 <= size; ++c) {
      std::size_t n = (static_cast<std::size_t>(data[pos]) << 8) | data[pos + 1];
      pos += 2;
      if (n > size - pos) n = size - pos;
      reply.chunks.emplace_back(reinterpret_cast<const char*>(data + pos), n);
      pos += n;
    }
    link.Script({reply});
    const bool image = flags & 1;
    CPacket packet(image ? PKT_FETCH_IMAGE : PKT_FETCH_PAGE, viewer);
    CPacketField f;
    f.InitString(1, (flags & 16) ? u"http://other.test/a/b.gif?x" : u"http://pages.test/p.png");
    packet.AddField(f);
    if (flags & 8) {
      f.InitString(2, u"q=1&r=2");
      packet.AddField(f);
    }
    const std::size_t before = FilesIn(folder);
    const int result = downloader.Serve(packet);
    if (image) {
      const MSG m = Take(WM_IMAGE_DOWNLOADED);
      if (m.lParam != result) std::abort();
      if (result) {
        const CString path = downloader.PopDownloadedImage();
        if (path.IsEmpty() || SizeOf(path) > kMaxImage) std::abort();
      } else if (FilesIn(folder) > before) {
        std::abort();  // a failed image left its file behind
      }
    } else {
      const MSG m = Take(WM_PAGE_DOWNLOADED);
      if (m.lParam != result) std::abort();
      if (m.wParam > kMaxPage || downloader.PageSize() > kMaxPage) std::abort();
      if (m.wParam != 0 && SizeOf(downloads::kPageFile) != m.wParam) std::abort();
    }
  }
  return 0;
}
