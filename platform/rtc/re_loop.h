#pragma once

// ReLoop: the thread that runs the SIP/RTP stack's event loop. The stack is
// not thread-safe, so everything that touches it runs on this thread: other
// threads hand work over with Post (queued) or Call (queued, and waits for
// it to have run). One loop serves every user in the process; it starts with
// the first Acquire and stops, joined, with the last Release.

#include <functional>
#include <memory>

namespace rtc {

class ReLoop {
 public:
  // Starts the loop if needed and counts the user. Null when the stack
  // cannot start.
  static std::shared_ptr<ReLoop> Acquire();

  ReLoop(const ReLoop&) = delete;
  ReLoop& operator=(const ReLoop&) = delete;
  ~ReLoop();

  // Runs the work on the loop's thread, in order. False when the loop has
  // stopped (the work is dropped).
  bool Post(std::function<void()> work);
  // Runs the work on the loop's thread and waits for it. On the loop's own
  // thread it runs at once. False when the loop has stopped.
  bool Call(const std::function<void()>& work);
  bool OnLoopThread() const;

  struct Impl;

 private:
  ReLoop() = default;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace rtc
