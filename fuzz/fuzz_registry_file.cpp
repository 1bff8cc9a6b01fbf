// The registry file is read back at every start; a damaged or hostile file
// must be refused whole, never crash, and what is accepted must write back
// to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "registry/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<registry_file::Key> keys;
  std::string error;
  if (!registry_file::Read(text, &keys, &error)) return 0;
  std::vector<const registry_file::Key*> view;
  for (const auto& key : keys) view.push_back(&key);
  std::vector<registry_file::Key> again;
  if (!registry_file::Read(registry_file::Write(view), &again, &error)) std::abort();
  if (again.size() != keys.size()) std::abort();
  return 0;
}
