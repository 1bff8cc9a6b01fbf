// These programs scan their own memory for secrets after the RTC client let
// them go, so they start as the client does: every symbol bound before
// main(), none lazily on a first call that would save the vector registers
// (and a secret's pieces in them) on a stack. glibc hands the program's
// arguments to its constructors.

#include "core/bind_now.h"

namespace {

__attribute__((constructor)) void BindNowAtStart(int, char** argv, char**) { core::BindSymbolsAtStartUp(argv); }

}  // namespace
