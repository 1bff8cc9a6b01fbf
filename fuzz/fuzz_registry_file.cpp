// The registry file is read back at every start; a damaged or hostile file
// must be refused whole, never crash, and what is accepted must write back
// to the same records, value for value.
//
// The fuzzer cannot forge the checksum, so the input is taken as a file body
// and given a correct end line (unless its first byte asks for the input as
// it stands): the records themselves are what gets fuzzed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry_file.h"

namespace {

bool SameValues(const std::vector<registry_file::Key>& a, const std::vector<registry_file::Key>& b) {
  // Keys may merge when written (same path in another case): compare by path.
  std::size_t values = 0;
  for (const auto& key : a) values += key.values.size();
  std::size_t valuesAgain = 0;
  for (const auto& key : b) valuesAgain += key.values.size();
  if (values != valuesAgain) return false;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].path != b[i].path || a[i].values.size() != b[i].values.size()) return false;
    auto x = a[i].values.begin();
    auto y = b[i].values.begin();
    for (; x != a[i].values.end(); ++x, ++y) {
      if (x->first != y->first || x->second.name != y->second.name || x->second.type != y->second.type ||
          x->second.data != y->second.data) {
        return false;
      }
    }
  }
  return a.size() == b.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    // A body with a correct end line after it.
    if (!text.starts_with("zintu-registry\t1\n")) text.insert(0, "zintu-registry\t1\n");
    if (!text.empty() && text.back() != '\n') text += '\n';
    char end[32];
    std::snprintf(end, sizeof end, "end\t%08x\n", static_cast<unsigned>(registry_file::Checksum(text)));
    text += end;
  }
  std::vector<registry_file::Key> keys;
  std::string error;
  if (!registry_file::Read(text, &keys, &error)) return 0;
  std::vector<const registry_file::Key*> view;
  for (const auto& key : keys) view.push_back(&key);
  const std::string written = registry_file::Write(view);
  std::vector<registry_file::Key> again;
  if (!registry_file::Read(written, &again, &error)) std::abort();
  if (!SameValues(keys, again)) std::abort();
  // Writing what was read back gives the same file.
  std::vector<const registry_file::Key*> viewAgain;
  for (const auto& key : again) viewAgain.push_back(&key);
  if (registry_file::Write(viewAgain) != written) std::abort();
  return 0;
}
