#include "core/bind_now.h"

#include <elf.h>
#include <errno.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace core {
namespace {

constexpr const char* kBindNow = "LD_BIND_NOW";

int NoteLazyObject(dl_phdr_info* info, std::size_t, void* lazy) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_DYNAMIC) continue;
    const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + header.p_vaddr);
    bool plt = false;
    bool now = false;
    for (; entry->d_tag != DT_NULL; ++entry) {
      switch (entry->d_tag) {
        case DT_JMPREL:
          plt = true;
          break;
        case DT_BIND_NOW:
          now = true;
          break;
        case DT_FLAGS:
          now = now || (entry->d_un.d_val & DF_BIND_NOW) != 0;
          break;
        case DT_FLAGS_1:
          now = now || (entry->d_un.d_val & DF_1_NOW) != 0;
          break;
        default:
          break;
      }
    }
    if (plt && !now) {
      *static_cast<bool*>(lazy) = true;
      return 1;  // one is enough
    }
  }
  return 0;
}

// valgrind runs the program on its own: a program executed from inside it
// runs outside it (unless told to follow children).
bool RunByValgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, "vgpreload_");
}

// The file to execute to start this program again as it was started: the
// name the process was started by, when that is the file the kernel runs
// as this process. Null, with the reason, otherwise.
const char* ProgramFile(const char** reason) {
  if (RunByValgrind()) {
    *reason = "run by valgrind";
    return nullptr;
  }
  const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  struct stat named {};
  struct stat running {};
  if (!name || !*name || stat(name, &named) != 0 || stat("/proc/self/exe", &running) != 0) {
    *reason = "its own file is not found";
    return nullptr;
  }
  if (named.st_dev != running.st_dev || named.st_ino != running.st_ino) {
    // The dynamic linker named on the command line, or a new file in the
    // old one's place.
    *reason = "not started from its own file";
    return nullptr;
  }
  return name;
}

void SayLazy(const char* reason) {
  std::fprintf(stderr,
               "%s: shared libraries bind their symbols lazily (%s); start it with LD_BIND_NOW=1 to bind them at "
               "start-up\n",
               program_invocation_short_name, reason);
}

}  // namespace

bool AnyObjectBindsLazily() {
  bool lazy = false;
  dl_iterate_phdr(&NoteLazyObject, &lazy);
  return lazy;
}

void BindSymbolsAtStartUp(char** argv) {
  if (const char* set = std::getenv(kBindNow); set && *set) {
    unsetenv(kBindNow);
    return;
  }
  if (!AnyObjectBindsLazily()) return;
  const char* reason = nullptr;
  const char* file = ProgramFile(&reason);
  if (!file) {
    SayLazy(reason);
    return;
  }
  if (setenv(kBindNow, "1", 1) != 0) {
    SayLazy(std::strerror(errno));
    return;
  }
  // By the name it was started by: the process keeps its name (ps, top,
  // pgrep), and its arguments stay as they were.
  execv(file, argv);
  const int error = errno;
  unsetenv(kBindNow);
  SayLazy(std::strerror(error));
}

}  // namespace core
