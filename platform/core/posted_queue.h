#pragma once

// Internal: a thread's posted messages and queued keyboard input. Not for
// use outside platform/core.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "core/message.h"
#include "core/win_types.h"

namespace core::detail {

struct QueuedMessage {
  MSG msg;
  // Keyboard input: msg.hwnd is resolved to the focus window when the
  // message is taken from the queue.
  bool to_focus = false;
  // Posted with PostMessageOnce: no second copy is queued while it waits.
  bool once = false;
  // Posted with PostMessageLatest: a later post with the same window and
  // message replaces its wParam and lParam while it waits.
  bool latest = false;
};

// A thread's posted messages and its queued keyboard input, in the order
// they were posted. Input waits in a lane of its own, so a turn that serves
// input first finds it at once, and a take without a filter looks only at
// the two fronts: no take walks a long queue. Only a filtered take (a
// window or a message range) looks further, as far as its first match.
// Messages posted once are remembered by their content until taken, so a
// notice posted again and again while it waits is queued one time.
// Not thread-safe: the thread state's mutex guards it.
class PostedQueue {
 public:
  // Where a message stands: its lane and its index in that lane.
  struct Position {
    bool input = false;
    std::size_t index = 0;
  };

  // At the back. A message posted once whose twin still waits is not
  // queued again, and one posted as the latest updates the one that waits
  // in its place: false.
  bool Push(const QueuedMessage& q);
  // Before everything queued (a typed character right after its key).
  void PushFront(const QueuedMessage& q);

  bool Empty() const { return messages_.empty() && input_.empty(); }
  std::size_t Size() const { return messages_.size() + input_.size(); }
  bool HasInput() const { return !input_.empty(); }

  // The first message in posting order; input only when `withInput`
  // (nobody takes input now: it waits behind the rest). False when there
  // is none.
  bool Front(bool withInput, Position* at) const;
  // The first message in posting order that `accepts` takes.
  bool Find(const std::function<bool(const QueuedMessage&)>& accepts, Position* at) const;
  const QueuedMessage& At(Position at) const;
  // Where a message stands in posting order.
  std::int64_t OrderAt(Position at) const { return Lane(at.input)[at.index].order; }
  // The order the next message posted at the back will have.
  std::int64_t NextOrder() const { return nextBack_; }
  // Removes and returns the message at `at`.
  QueuedMessage Take(Position at);
  // The oldest queued input; the queue must hold some.
  QueuedMessage TakeInput();
  // Input with nobody to receive it goes away.
  void DropInput();
  void Clear();

 private:
  struct Entry {
    QueuedMessage q;
    std::int64_t order;  // posting order across the two lanes
  };
  struct Key {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  static Key KeyOf(const MSG& m) { return Key{m.hwnd, m.message, m.wParam, m.lParam}; }
  std::deque<Entry>& Lane(bool input) { return input ? input_ : messages_; }
  const std::deque<Entry>& Lane(bool input) const { return input ? input_ : messages_; }
  void Forget(const QueuedMessage& q);

  std::deque<Entry> messages_;
  std::deque<Entry> input_;
  std::unordered_set<Key, KeyHash> once_;
  // Where the waiting latest-value message of each (window, message)
  // stands in posting order (the lane is sorted by it).
  std::unordered_map<Key, std::int64_t, KeyHash> latest_;
  std::int64_t nextBack_ = 0;
  std::int64_t nextFront_ = -1;
};

}  // namespace core::detail
