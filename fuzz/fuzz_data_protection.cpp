// Data protection: the saved password is read back from the registry, where
// anything may have been written. Whatever the blob, unprotecting it either
// fails cleanly (nothing returned) or it is a blob this device sealed; a
// sealed secret opens to itself, and any change to its blob makes it fail.
//
// Input: byte 0 chooses: odd, the rest is a blob to open; even, the rest is
// a secret to seal, open, and open again with one byte changed (byte 1
// chooses which).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "core/device_root.h"
#include "crypt/data_protection.h"
#include "support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    const std::filesystem::path r = fuzz_support::ScratchFolder("zintu-fuzz-crypt");
    std::filesystem::create_directories(r);
    device_root::SetRoot(r);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const std::span<const BYTE> rest(data + 1, size - 1);
  std::vector<BYTE> plain;
  if (data[0] & 1) {
    // A forged blob never authenticates; a refusal returns nothing.
    if (CryptUnprotectData(rest, &plain)) std::abort();
    if (!plain.empty()) std::abort();
    return 0;
  }
  std::vector<BYTE> blob;
  if (!CryptProtectData(rest, &blob)) std::abort();
  if (!CryptUnprotectData(blob, &plain)) std::abort();
  if (plain != std::vector<BYTE>(rest.begin(), rest.end())) std::abort();
  if (blob.empty()) std::abort();
  std::vector<BYTE> changed = blob;
  const std::size_t at = (size > 1 ? data[1] : 0) % changed.size();
  changed[at] ^= 0x01;
  std::vector<BYTE> again;
  if (CryptUnprotectData(changed, &again) || !again.empty()) std::abort();
  // Cut short by any amount: refused too.
  if (CryptUnprotectData(std::span<const BYTE>(blob.data(), at), &again) || !again.empty()) std::abort();
  return 0;
}
