#pragma once

// Guarded<T>: a value and the mutex that guards it, in one member. The value
// is reachable only through Lock(), which holds the mutex for as long as the
// returned access lives, so "which lock guards this" is written in the type
// and not in a comment.
//
//   Guarded<Queue> m_queue;
//   { auto q = m_queue.Lock(); q->push_back(p); }  // locked here only
//   m_queue.With([&](Queue& q) { return q.size(); });
//
// A condition variable waits through the access, with a predicate on the
// value; the lock is released while it sleeps and held again when it
// returns:
//
//   auto q = m_queue.Lock();
//   q.Wait(m_changed, [](const Queue& v) { return !v.empty(); });

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

template <class T>
class Guarded {
 public:
  template <class V>
  class Access {
   public:
    Access(std::mutex& m, V& value) : m_lock(m), m_value(&value) {}
    V* operator->() const { return m_value; }
    V& operator*() const { return *m_value; }
    // Blocks on `cv` until `ready(value)` holds, checked with the lock held.
    template <class Pred>
    void Wait(std::condition_variable& cv, Pred ready) {
      cv.wait(m_lock, [&] { return ready(*m_value); });
    }
    // The same, for at most `timeout`: false when it ran out first.
    template <class Rep, class Period, class Pred>
    bool WaitFor(std::condition_variable& cv, const std::chrono::duration<Rep, Period>& timeout, Pred ready) {
      return cv.wait_for(m_lock, timeout, [&] { return ready(*m_value); });
    }

   private:
    std::unique_lock<std::mutex> m_lock;
    V* m_value;
  };

  Guarded() = default;
  template <class... Args>
  explicit Guarded(Args&&... args) : m_value(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  Access<T> Lock() { return Access<T>(m_mutex, m_value); }
  Access<const T> Lock() const { return Access<const T>(m_mutex, m_value); }

  // Runs `f` on the value with the lock held and returns what it returns.
  template <class F>
  decltype(auto) With(F&& f) {
    std::lock_guard lock(m_mutex);
    return std::forward<F>(f)(m_value);
  }
  template <class F>
  decltype(auto) With(F&& f) const {
    std::lock_guard lock(m_mutex);
    return std::forward<F>(f)(m_value);
  }

 private:
  mutable std::mutex m_mutex;
  T m_value;
};
