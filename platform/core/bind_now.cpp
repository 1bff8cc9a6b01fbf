#include "core/bind_now.h"

#include <unistd.h>

#include <cstdlib>

namespace core {

void BindSymbolsAtStartUp(char** argv) {
  constexpr const char* kBindNow = "LD_BIND_NOW";
  if (const char* set = std::getenv(kBindNow); set && *set) {
    unsetenv(kBindNow);
    return;
  }
  if (setenv(kBindNow, "1", 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again (no /proc, say): go on with lazy binding.
  unsetenv(kBindNow);
}

}  // namespace core
