#pragma once

// A flag one thread raises once and another waits for (in real time, with a
// cap): the handshake between a test's steps and the test gateway's thread,
// instead of a sleep in a loop.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace test_support {

class OneShot {
 public:
  void Raise() {
    {
      std::lock_guard lock(m_mutex);
      m_raised = true;
    }
    m_changed.notify_all();
  }
  bool Raised() const {
    std::lock_guard lock(m_mutex);
    return m_raised;
  }
  // True once raised; false when `cap` passed first.
  bool Await(std::chrono::milliseconds cap) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, cap, [this] { return m_raised; });
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_raised = false;
};

}  // namespace test_support
