// The registry as the client loads it at start: the file under the device
// root read through the registry's own reader (size cap, parse, the damaged
// file moved aside, the last good copy read in its place). Whatever the
// file, the load ends in a defined state, the values read back, and what
// the registry saves next loads whole.
//
// The fuzzer cannot forge the checksum, so when byte 0 is odd the rest is
// taken as a file body and given a correct end line (as fuzz_registry_file
// does); otherwise the rest is the file as it stands.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/device_root.h"
#include "registry/registry.h"
#include "registry/registry_admin.h"
#include "registry/registry_file.h"
#include "support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = [] {
    const std::filesystem::path r = fuzz_support::ScratchFolder("zintu-fuzz-registry-load");
    std::filesystem::remove_all(r);
    std::filesystem::create_directories(r);
    device_root::SetRoot(r);
    return r;
  }();
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    if (!text.starts_with("zintu-registry\t1\n")) text.insert(0, "zintu-registry\t1\n");
    if (text.back() != '\n') text += '\n';
    char end[32];
    std::snprintf(end, sizeof end, "end\t%08x\n", static_cast<unsigned>(registry_file::Checksum(text)));
    text += end;
  }
  RegistryWipe();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(RegistryFilePath().parent_path(), ec)) {
    std::filesystem::remove(entry.path(), ec);  // no last good copy, no earlier damaged files
  }
  std::filesystem::create_directories(RegistryFilePath().parent_path(), ec);
  std::ofstream(RegistryFilePath(), std::ios::binary | std::ios::trunc) << text;
  RegistryReset();
  const RegistryStatus status = RegistryGetStatus();
  if (status.state != RegistryLoadState::Loaded && status.state != RegistryLoadState::Corrupt) std::abort();

  // The program's own reads: a key and a value, whatever the file held.
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zintu", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char16_t buffer[260] = {};
    DWORD type = 0, bytes = sizeof buffer;
    RegQueryValueEx(key, u"Username", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
  }
  // A save of what was loaded (and one more value) loads whole.
  if (RegistrySeedDWORD(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zintu", u"Connect Type", 1) == ERROR_SUCCESS) {
    RegistryReset();
    if (RegistryGetStatus().state != RegistryLoadState::Loaded) std::abort();
  }
  return 0;
}
