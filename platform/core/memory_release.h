#pragma once

// Gives the heap's free pages back to the system: every thread's arena, not
// only the top of the main heap. Worth calling after a burst of short-lived
// allocations (thousands of received packets) that another thread made and
// this one freed, which the allocator would otherwise keep resident.

namespace core {

void ReleaseFreeMemory();

}  // namespace core
