/*
 * Runs the registered handlers first, then clears the windows, the calling thread's queue state
 * and the core's own screen, input and clock.
 */
#include "core/platform_reset.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/clock.h"
#include "core/guarded.h"
#include "core/thread_state.h"
#include "core/window_impl.h"

namespace core {

void ResetScreenForTests();
void ResetInputForTests();

namespace {

Guarded<std::vector<ResetHandler>>& Handlers() {
  static Guarded<std::vector<ResetHandler>> handlers;
  return handlers;
}

}  // namespace

void AddResetHandler(ResetHandler handler) {
  auto h = Handlers().Lock();
  if (std::find(h->begin(), h->end(), handler) == h->end()) h->push_back(handler);
}

void ResetPlatformForTests() {
  // The copy lets go of the list's lock at the end of this statement, so no handler runs while it
  // is held.
  const std::vector<ResetHandler> handlers = *Handlers().Lock();
  for (auto h : handlers) h();
  detail::ForgetAllWindows();
  auto self = detail::Current();
  std::deque<std::shared_ptr<detail::SentMessage>> pending;
  {
    std::lock_guard lock(self->mutex);
    self->posted.Clear();
    // Swapped out under the mutex so the waiting sends can be completed, with result 0, after it
    // is released.
    pending.swap(self->incoming);
    self->timers.clear();
    self->quit = false;
    self->quit_code = 0;
    self->source = nullptr;
    self->next_thread_timer_id = 1;
  }
  for (auto& sent : pending) detail::CompleteSent(*sent, 0);
  ResetScreenForTests();
  ResetInputForTests();
  ResetClock();
}

}  // namespace core
