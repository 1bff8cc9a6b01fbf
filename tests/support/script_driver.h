#pragma once

// Drives the running application from the UI thread's idle moments, the way
// a person would: each step waits until its condition holds on screen, then
// acts (keys, typed text, a gateway action). The driver is the thread's wake
// mechanism, so it runs inside whatever modal loop is current, and it caps
// every wait at a few real milliseconds so a condition that depends on the
// network is looked at again soon.
//
// When the last step has acted, or the real-time budget is spent, it posts
// WM_QUIT, which ends every loop and the application. The budget only ends
// a script that hangs: a passing one ends when its last step acts, so the
// budget is generous enough for a machine running many sanitized tests at
// once.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/event_source.h"

namespace test_support {

struct Step {
  std::string name;
  std::function<bool()> ready;  // null: ready at once
  std::function<void()> act;    // null: nothing to do
};

class ScriptDriver : public core::EventSource {
 public:
  explicit ScriptDriver(std::vector<Step> steps, std::chrono::milliseconds budget = std::chrono::seconds(90));
  ~ScriptDriver() override;

  void Wait(std::uint64_t deadline) override;
  void Wake() override;
  void OnIdle() override;

  // Called at every idle moment before the steps are looked at (a test
  // moves virtual time along for worker threads here).
  void SetIdleHook(std::function<void()> hook) { idle_hook_ = std::move(hook); }

  // Every step acted.
  bool Finished() const { return finished_; }
  // The driver ended the run (every step acted, or the budget ran out);
  // false when the application ended by itself.
  bool QuitPosted() const { return quit_posted_; }
  // Empty when finished; else the step that never became ready.
  std::string Failure() const;

 private:
  std::vector<Step> steps_;
  std::function<void()> idle_hook_;
  std::size_t next_ = 0;
  bool finished_ = false;
  bool quit_posted_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace test_support
