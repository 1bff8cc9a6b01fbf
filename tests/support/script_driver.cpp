/*
 * Works through a script from the UI thread's idle moments. From construction to destruction the
 * driver is the thread's event source, and each OnIdle call runs the hook, looks for the end or
 * the deadline, then acts on at most one step.
 */
#include "support/script_driver.h"

#include "core/message.h"

namespace test_support {

ScriptDriver::ScriptDriver(std::vector<Step> steps, std::chrono::milliseconds budget)
    : steps_(std::move(steps)), deadline_(std::chrono::steady_clock::now() + budget) {
  core::SetThreadEventSource(this);
}

ScriptDriver::~ScriptDriver() { core::SetThreadEventSource(nullptr); }

void ScriptDriver::Wait(std::uint64_t) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return woken_; });
  // Uses up the wake: one that came before the wait has already ended it at once.
  woken_ = false;
}

void ScriptDriver::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  cv_.notify_all();
}

void ScriptDriver::OnIdle() {
  if (quit_posted_) return;
  if (idle_hook_) idle_hook_();
  // Tested before the deadline, so a script whose last step acted late still counts as finished.
  if (next_ >= steps_.size()) {
    finished_ = true;
    quit_posted_ = true;
    ::PostQuitMessage(0);
    return;
  }
  if (std::chrono::steady_clock::now() > deadline_) {
    quit_posted_ = true;
    ::PostQuitMessage(0);
    return;
  }
  Step& step = steps_[next_];
  if (step.ready && !step.ready()) return;
  // Move on before acting: an action may run a modal loop whose own idle
  // moments carry on with the next steps.
  ++next_;
  if (step.act) step.act();
}

std::string ScriptDriver::Failure() const {
  if (finished_) return {};
  if (next_ < steps_.size()) return "timed out waiting for: " + steps_[next_].name;
  return "timed out";
}

}  // namespace test_support
