/*
 * Keeps posted messages and keyboard input in two deques and merges them by an order number that
 * each entry gets when it is queued. Push numbers upwards from 0 and PushFront downwards from -1,
 * so each lane stays sorted and comparing two fronts tells which message is older. Front or Find
 * yields a Position, which At reads and Take removes; a Position holds only until the lanes
 * change.
 */
#include "core/posted_queue.h"

#include <algorithm>
#include <utility>

namespace core::detail {

std::size_t PostedQueue::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<const void*>()(static_cast<const void*>(k.hwnd));
  for (std::size_t part :
       {static_cast<std::size_t>(k.message), static_cast<std::size_t>(k.wParam), static_cast<std::size_t>(k.lParam)}) {
    h = (h ^ part) * 0x9E3779B97F4A7C15ull;
  }
  return h;
}

bool PostedQueue::Push(const QueuedMessage& q) {
  // The insert both tests and records: it fails when a message with the same window, number and
  // both parameters still waits.
  if (q.once && !once_.insert(KeyOf(q.msg)).second) return false;
  if (q.latest) {
    const Key key{q.msg.hwnd, q.msg.message, 0, 0};
    // Records the number that the push below will use, so a later post can find the entry by it.
    auto [found, added] = latest_.try_emplace(key, nextBack_);
    if (!added) {
      // Found by its order: the lane is sorted by it.
      std::deque<Entry>& lane = Lane(q.to_focus);
      // With orders -1, 3 and 7 in the lane and 3 recorded, the search lands on the second entry.
      auto it = std::lower_bound(lane.begin(), lane.end(), found->second,
                                 [](const Entry& e, std::int64_t order) { return e.order < order; });
      if (it != lane.end() && it->order == found->second) {
        it->q.msg.wParam = q.msg.wParam;
        it->q.msg.lParam = q.msg.lParam;
        it->q.msg.time = q.msg.time;
        return false;
      }
      found->second = nextBack_;  // not there any more: queued anew below
    }
  }
  Lane(q.to_focus).push_back(Entry{q, nextBack_++});
  return true;
}

void PostedQueue::PushFront(const QueuedMessage& q) {
  // Never a twin of a waiting one: a message posted once goes to the back.
  QueuedMessage front = q;
  front.once = false;
  front.latest = false;
  // Two calls in a row get -1 and then -2, so the later one is taken first.
  Lane(front.to_focus).push_front(Entry{front, nextFront_--});
}

bool PostedQueue::Front(bool withInput, Position* at) const {
  const bool haveMessage = !messages_.empty();
  const bool haveInput = withInput && !input_.empty();
  if (!haveMessage && !haveInput) return false;
  const bool input = haveInput && (!haveMessage || input_.front().order < messages_.front().order);
  *at = Position{input, 0};
  return true;
}

bool PostedQueue::Find(const std::function<bool(const QueuedMessage&)>& accepts, Position* at) const {
  // The two lanes merged by posting order.
  std::size_t m = 0;
  std::size_t i = 0;
  while (m < messages_.size() || i < input_.size()) {
    const bool input = m == messages_.size() || (i < input_.size() && input_[i].order < messages_[m].order);
    // Only the chosen lane's index moves on; the position keeps the value from before the step.
    const Position here{input, input ? i++ : m++};
    if (accepts(At(here))) {
      *at = here;
      return true;
    }
  }
  return false;
}

const QueuedMessage& PostedQueue::At(Position at) const { return Lane(at.input)[at.index].q; }

void PostedQueue::Forget(const QueuedMessage& q) {
  if (q.once) once_.erase(KeyOf(q.msg));
  if (q.latest) latest_.erase(Key{q.msg.hwnd, q.msg.message, 0, 0});
}

QueuedMessage PostedQueue::Take(Position at) {
  std::deque<Entry>& lane = Lane(at.input);
  QueuedMessage q = std::move(lane[at.index].q);
  if (at.index == 0) {
    lane.pop_front();
  } else {
    lane.erase(lane.begin() + static_cast<std::ptrdiff_t>(at.index));
  }
  // Once taken, a message no longer waits, so an equal one may be queued again.
  Forget(q);
  return q;
}

QueuedMessage PostedQueue::TakeInput() { return Take(Position{true, 0}); }

void PostedQueue::DropInput() { input_.clear(); }

void PostedQueue::Clear() {
  messages_.clear();
  input_.clear();
  once_.clear();
  latest_.clear();
}

}  // namespace core::detail
