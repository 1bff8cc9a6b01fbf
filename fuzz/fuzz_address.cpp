// Addresses and names from the network and from pages: splitting a page
// address, an image file's extension, the scheme test, and mapping device
// paths and names onto the real file system. Whatever the input, a mapped
// path stays under the device root and a split host fits its limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "afx/cstring.h"
#include "core/device_root.h"
#include "net/downloads.h"
#include "support/scratch_folder.h"

namespace {

bool Inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  const std::string p = path.lexically_normal().string();
  const std::string r = root.lexically_normal().string();
  return p.compare(0, r.size(), r) == 0 && p.find("/../") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = [] {
    const std::filesystem::path r = fuzz_support::ScratchFolder("zintu-fuzz-address");
    std::filesystem::create_directories(r / "Windows");
    device_root::SetRoot(r);
    return r;
  }();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CString text = CString::FromUtf8(bytes);

  downloads::PageAddress address;
  if (downloads::SplitAddress(text, &address)) {
    if (address.host.IsEmpty() || address.host.GetLength() > downloads::kMaxHostChars) std::abort();
    if (address.host.Find(u'/') >= 0) std::abort();
  }
  (void)downloads::IsHttpAddress(text);
  const std::u16string extension = downloads::ImageExtension(bytes);
  if (extension != u".gif" && extension != u".jpeg" && extension != u".png" && extension != u".jpg") std::abort();
  (void)downloads::IsPathSegmentText(bytes);

  // The text as a device path and as one name inside a folder.
  std::filesystem::path real;
  if (device_root::MapPath(text.view(), &real) && !Inside(real, root)) std::abort();
  if (device_root::IsSafeName(text.view())) {
    std::filesystem::path joined;
    if (device_root::JoinName(root / "Windows", text.view(), &joined) && !Inside(joined, root / "Windows")) {
      std::abort();
    }
  }
  return 0;
}
