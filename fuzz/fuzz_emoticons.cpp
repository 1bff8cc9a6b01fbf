// The emoticon list and picture records the gateway sends: a new code list
// (stored in the registry, tables rebuilt) or a picture record (codes
// registered, the GIF converted into the cache). Whatever the record, no
// file is written outside the cache folder, a picture called stored loads
// through the client's own BMP reader, the tables match what was accepted
// (never more codes than the store's limit), and finding the codes of a
// small list in a text gives pieces that add up to it.
//
// Input: pieces separated by 0x00 bytes. The first byte chooses a list
// (odd) or a record (even); a list takes two pieces (main codes, alias
// codes), a record four (main code, alias codes, name, GIF bytes).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "afx/cstring.h"
#include "core/device_root.h"
#include "emoticons/emoticon_matcher.h"
#include "emoticons/emoticon_registry.h"
#include "emoticons/emoticon_store.h"
#include "registry/registry_admin.h"
#include "support/scratch_folder.h"

namespace {

std::vector<std::string_view> Pieces(std::string_view input, std::size_t count) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < count) {
    const std::size_t zero = input.find('\0');
    if (zero == std::string_view::npos) break;
    pieces.push_back(input.substr(0, zero));
    input.remove_prefix(zero + 1);
  }
  pieces.push_back(input);
  while (pieces.size() < count) pieces.emplace_back();
  return pieces;
}

std::size_t FilesUnder(const std::filesystem::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) ++n;
  }
  return n;
}

// Every input starts from an empty device: no registry, no cache. The
// device is emptied after each input too, so that an input frees all it
// took: libFuzzer runs an input whose allocations outlive it once more
// and, if they still do, checks the whole heap for leaks, which costs more
// than the input.
void EmptyDevice(const std::filesystem::path& root) {
  RegistryWipe();
  std::error_code ec;
  std::filesystem::remove_all(root / "Windows", ec);
}

void Run(const std::filesystem::path& root, const std::uint8_t* data, std::size_t size) {
  // The real BMP reader, the one the chat views draw with: a picture the
  // store calls stored must load.
  EmoticonStore store(EmoticonBitmapLoader::Platform());

  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    const auto p = Pieces(input, 2);
    store.ApplyEmoticonList(CString::FromUtf8(p[0]), CString::FromUtf8(p[1]));
  } else {
    const auto p = Pieces(input, 4);
    EmoticonRecord record;
    record.mainCode = CString::FromUtf8(p[0]);
    record.aliasCodes = CString::FromUtf8(p[1]);
    record.name = CString::FromUtf8(p[2]);
    record.gif = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(p[3].data()), p[3].size());
    const EmoticonStoreResult result = store.StoreEmoticonImage(record);
    const bool stored = result == EmoticonStoreResult::kStored || result == EmoticonStoreResult::kConversionFailed;
    if (stored && !IsSafeEmoticonName(record.name)) std::abort();
    if (result == EmoticonStoreResult::kStored) {
      const auto entry = store.bitmaps().find(record.name);
      if (entry == store.bitmaps().end() || entry->second.bitmap == nullptr) std::abort();
    }
    // Only the cache's BMP may be left behind, beside the registry.
    const std::size_t outside = FilesUnder(root) - FilesUnder(root / ".system");
    if (outside > 1) std::abort();
    if (outside == 1 && !std::filesystem::exists(root / "Windows" / "Zintu")) std::abort();
  }
  // The tables stay within the store's limit and every entry is keyed by
  // its own code.
  if (store.aliases().size() > static_cast<std::size_t>(kMaxEmoticonCodes)) std::abort();
  for (const auto& [code, entry] : store.aliases()) {
    if (code != entry.key) std::abort();
  }
  // Every code of a small list can be found in a text made of its codes,
  // and the pieces of that text add up to it. The matcher is built from
  // the whole list on each call, so a full list of 2,048 codes would make
  // each input many times slower without reaching more of the reader; the
  // matcher's own work on long lists is a benchmark and a unit test.
  constexpr std::size_t kMatchedCodes = 32;
  std::vector<CString> codes;
  CString text;
  for (const auto& [code, entry] : store.aliases()) {
    if (codes.size() == kMatchedCodes) break;
    codes.push_back(code);
    text += code;
    text += u' ';
  }
  int length = 0;
  for (const EmoticonTextPiece& piece : SplitEmoticonText(text, codes)) {
    if (piece.start != length) std::abort();
    length += piece.text.GetLength();
  }
  if (length != text.GetLength()) std::abort();
  if (store.aliases().size() <= kMatchedCodes) (void)store.FindHotKeyEmoticons(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = [] {
    const std::filesystem::path r = fuzz_support::ScratchFolder("zintu-fuzz-emoticons");
    std::filesystem::remove_all(r);
    std::filesystem::create_directories(r);
    device_root::SetRoot(r);
    return r;
  }();
  if (size == 0) return 0;
  EmptyDevice(root);
  Run(root, data, size);
  EmptyDevice(root);
  return 0;
}
