#pragma once

// The folder a fuzz target keeps its device root in: in memory (/dev/shm)
// where the machine has one, else the temporary folder. The registry syncs
// its file and folder to disk at every save; on a disk that costs more than
// the rest of an input's run.

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fuzz_support {

inline std::filesystem::path ScratchFolder(const char* name) {
  std::error_code ec;
  const std::filesystem::path memory = "/dev/shm";
  const bool inMemory = std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0;
  return (inMemory ? memory : std::filesystem::temp_directory_path()) / name;
}

}  // namespace fuzz_support
