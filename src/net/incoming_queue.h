#pragma once

// IncomingQueue: the received packets waiting for their windows, in arrival
// order, with the window each is for. A window takes its packets by (window,
// type, id) without the queue walking anyone else's: packets are kept in
// one list in arrival order and indexed by that triple.
//
// The queue is bounded by a packet count and a byte count: a packet that
// would go over either bound makes room by dropping the oldest packets
// first (a flood from the gateway cannot hold more than the bounds, and
// what a window waits for now is the newest). Not thread-safe: the
// transport guards it with its incoming lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/win_types.h"
#include "net/packet.h"

class IncomingQueue {
 public:
  static constexpr std::size_t kDefaultMaxPackets = 20000;
  static constexpr std::size_t kDefaultMaxBytes = 32u * 1024u * 1024u;
  // What one queued packet costs beside its wire size.
  static constexpr std::size_t kPacketOverheadBytes = 128;

  IncomingQueue() = default;
  IncomingQueue(const IncomingQueue&) = delete;
  IncomingQueue& operator=(const IncomingQueue&) = delete;

  // Appends the packet (its window and time-to-live as set). Returns how
  // many older packets were dropped to make room.
  std::size_t Push(CPacket packet);
  // Moves every packet with exactly this window, type and id into `out`,
  // in arrival order.
  void Take(HWND window, short type, short id, std::vector<CPacket>& out);
  // One ageing tick: packets with more than `period` ms to live lose
  // `period`, the others are removed.
  void Age(LONG period);
  void Clear();

  std::size_t Size() const { return order_.size(); }
  std::size_t Bytes() const { return bytes_; }
  // Bounds; at least one packet is always kept. Shrinking drops the oldest.
  void SetLimits(std::size_t maxPackets, std::size_t maxBytes);

 private:
  struct Key {
    HWND window;
    short type;
    short id;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    CPacket packet;
    std::size_t bytes;
    Key key;
  };
  using Order = std::list<Entry>;

  void DropOldest();
  void MakeRoom(std::size_t incomingBytes);

  Order order_;
  std::unordered_map<Key, std::deque<Order::iterator>, KeyHash> index_;
  std::size_t bytes_ = 0;
  std::size_t maxPackets_ = kDefaultMaxPackets;
  std::size_t maxBytes_ = kDefaultMaxBytes;
};
