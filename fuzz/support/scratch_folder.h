#pragma once

// The folder a fuzz target keeps its device root in: in memory (/dev/shm)
// where the machine has one, else the temporary folder. The registry syncs
// its file and folder to disk at every save; on a disk that costs more than
// the rest of an input's run. Each process gets a folder of its own (two
// runs of one target side by side would otherwise empty each other's), and
// the folder is removed when the process ends normally.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz_support {

inline std::filesystem::path ScratchFolder(const char* name) {
  struct Made {
    std::vector<std::filesystem::path> folders;
    ~Made() {
      std::error_code ec;
      for (const auto& folder : folders) std::filesystem::remove_all(folder, ec);
    }
  };
  static Made made;
  std::error_code ec;
  const std::filesystem::path memory = "/dev/shm";
  const bool inMemory = std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0;
  const std::filesystem::path base = inMemory ? memory : std::filesystem::temp_directory_path();
  std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return base / name;
  made.folders.emplace_back(pattern);
  return pattern;
}

}  // namespace fuzz_support
