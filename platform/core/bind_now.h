#pragma once

// Symbols bound at start-up, in every shared library, not on first call.
//
// A symbol bound lazily is resolved on its first call by a stub that saves
// the vector registers on the calling thread's stack; a secret copied
// through those registers just before (a password, a profile's text) then
// outlives its own wiping there. Linking with `-z now` binds only the
// program's own calls; libc and libstdc++ still bind theirs lazily. The
// dynamic linker binds everything at load time only when LD_BIND_NOW is set
// as the process starts, and an object it has loaded is never bound again,
// so the program starts itself once more with it.

namespace core {

// Call from a constructor of the program (glibc hands it the arguments),
// before any other thread starts and before main(): main() then runs once,
// in the process that goes on, under a debugger too.
//
// With LD_BIND_NOW in the environment it takes it out again (programs
// started later load as usual) and returns. Without it, when some loaded
// object binds lazily, it sets it and executes the program again, from the
// file the process was started from and with the same arguments, so the
// process keeps its name. Where the program cannot start itself as it was
// started (run by valgrind, or through the dynamic linker named on the
// command line, or its file replaced since) it goes on with lazy binding and
// says so on stderr, naming LD_BIND_NOW=1 as the way to bind at start-up
// there.
void BindSymbolsAtStartUp(char** argv);

// True when some object loaded in this process resolves symbols lazily: it
// has calls through its procedure linkage table and was not linked with
// `-z now` (and LD_BIND_NOW was not set when the process started, which
// this does not see).
bool AnyObjectBindsLazily();

}  // namespace core
