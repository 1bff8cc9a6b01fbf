#pragma once

// Guarded<T>: a value and the mutex that guards it, in one member. The value
// is reachable only through Lock(), which holds the mutex for as long as the
// returned access lives, so "which lock guards this" is written in the type
// and not in a comment.
//
//   Guarded<Queue> m_queue;
//   { auto q = m_queue.Lock(); q->push_back(p); }  // locked here only
//   m_queue.With([&](Queue& q) { return q.size(); });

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
    // The held lock, for a condition variable's wait.
    std::unique_lock<std::mutex>& Lock() { return m_lock; }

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
