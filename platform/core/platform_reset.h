#pragma once

namespace core {

// Puts the platform core back to its first state for the next test: destroys
// every window (without messages), empties the calling thread's queue and
// timers, clears focus, activation, the key filter, the hooks, the screen size
// and the clock. Other modules register their own reset with
// AddResetHandler so one call resets everything.
void ResetPlatformForTests();

using ResetHandler = void (*)();
void AddResetHandler(ResetHandler handler);

}  // namespace core
