/*
 * Returns unused heap memory through glibc's malloc_trim.
 */
#include "core/memory_release.h"

#include <malloc.h>

namespace core {

// Pad 0 asks for no extra slack at the heap's top.
void ReleaseFreeMemory() { malloc_trim(0); }

}  // namespace core
