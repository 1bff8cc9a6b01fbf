#pragma once

// Symbols bound at start-up, in every shared library, not on first call.
//
// A symbol bound lazily is resolved on its first call by a stub that saves
// the vector registers on the calling thread's stack; a secret copied
// through those registers just before (a password, a profile's text) then
// outlives its own wiping there. Linking with `-z now` binds only the
// program's own calls; libc and libstdc++ still bind theirs lazily. The
// dynamic linker binds everything at load time only when LD_BIND_NOW is set
// as the process starts, so the program starts itself once more with it.

namespace core {

// Call first thing in main(), before any other thread starts. Without
// LD_BIND_NOW in the environment it sets it and executes the program again
// with the same arguments (returning only when that fails); with it, it
// takes it out of the environment again, so programs started later load
// as usual, and returns.
void BindSymbolsAtStartUp(char** argv);

}  // namespace core
