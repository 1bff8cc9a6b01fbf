#pragma once

// IncomingQueue: the received packets waiting for their windows, in arrival
// order, with the window each is for. A window takes its packets by (window,
// type, id) without the queue walking anyone else's: packets are kept in
// one list in arrival order and indexed by that triple.
//
// The queue is bounded by a packet count and a byte count. The transport's
// receiving side asks HasRoomFor first and waits for room while the queue
// is full (the windows take their packets meanwhile), so a reply is never
// dropped for room while its window still takes it; Push itself, for a
// caller that cannot wait, makes room by dropping the oldest packets and
// says how many went. Whatever goes without being taken can be described
// for the log (type, id, window and, for a chat message, its sender): the
// removals fill a bounded list of descriptions, the first few of each
// removal, and count the rest. Not thread-safe: the transport guards it
// with its incoming lock.
//
// A small packet as the wire gives it (every field plain bytes, the whole
// packet no larger than the fields that are wiped) waits in its wire form,
// one block, and is decoded again when it is taken: a contact row of some
// 200 bytes then waits in some 350 rather than the 1.8 KB of a field map
// with a block per field, which matters when thousands of rows of a long
// contact list wait for a busy UI thread. The block is wiped when it goes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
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
  // How many packets of one removal are described; the rest are counted.
  static constexpr std::size_t kDescribedPerRemoval = 3;
  // The longest sender name a description quotes.
  static constexpr std::size_t kDescribedSenderChars = 32;

  // Descriptions of removed packets, at most kDescribedPerRemoval.
  using Described = std::vector<std::string>;
  // "type 500, id 0, window 0x1a0, from \"alice\"": what a packet that goes
  // unread was. A sender's name is quoted with control characters and
  // quotes replaced and at most kDescribedSenderChars characters kept, so
  // a hostile name cannot forge or break a log line.
  static std::string Describe(const CPacket& packet);

  IncomingQueue() = default;
  IncomingQueue(const IncomingQueue&) = delete;
  IncomingQueue& operator=(const IncomingQueue&) = delete;

  // What one packet counts against the byte bound.
  static std::size_t CostOf(const CPacket& packet) { return packet.GetTotalSize() + kPacketOverheadBytes; }

  // Appends the packet (its window and time-to-live as set). Returns how
  // many older packets were dropped to make room.
  std::size_t Push(CPacket packet, Described* described = nullptr);
  // Whether a packet of this cost fits without dropping anything (an empty
  // queue always takes one packet).
  bool HasRoomFor(std::size_t cost) const;
  // The windows that have packets waiting.
  std::vector<HWND> Windows() const;
  // Drops every packet waiting for one of these windows; returns how many.
  std::size_t DropFor(const std::vector<HWND>& windows, Described* described = nullptr);
  // Moves the packets with exactly this window, type and id into `out`, in
  // arrival order: every one, or the oldest `most` of them (the rest keep
  // waiting, in order). Returns how many of that key still wait.
  std::size_t Take(HWND window, short type, short id, std::vector<CPacket>& out, std::size_t most = SIZE_MAX);
  // One ageing tick: packets with more than `period` ms to live lose
  // `period`, the others are removed. Returns how many were removed.
  std::size_t Age(LONG period, Described* described = nullptr);
  void Clear();

  std::size_t Size() const { return order_.size(); }
  std::size_t Bytes() const { return bytes_; }
  // Bounds; at least one packet is always kept. Shrinking drops the oldest;
  // returns how many went.
  std::size_t SetLimits(std::size_t maxPackets, std::size_t maxBytes, Described* described = nullptr);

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
  // A packet's wire form while it waits; wiped when freed.
  class WireForm {
   public:
    WireForm() = default;
    WireForm(WireForm&& other) noexcept;
    WireForm& operator=(WireForm&& other) noexcept;
    ~WireForm() { Reset(); }
    // Takes the packet's fields into the wire form when they are as the
    // wire gave them and small; false (the packet as it was) otherwise.
    bool TakeFieldsOf(CPacket& packet);
    // Gives the fields back to the packet; the wire form is empty again.
    void RestoreInto(CPacket& packet);
    void Reset();

   private:
    BYTE* data_ = nullptr;
    std::size_t size_ = 0;
  };
  struct Entry {
    CPacket packet;  // without its fields while they wait in `wire`
    WireForm wire;
    std::size_t bytes;
    Key key;
  };
  using Order = std::list<Entry>;

  void DropOldest(Described* described);
  void MakeRoom(std::size_t incomingBytes, Described* described);
  // Adds the entry's description while the list has room.
  static void Note(Entry& entry, Described* described);

  Order order_;
  std::unordered_map<Key, std::deque<Order::iterator>, KeyHash> index_;
  std::size_t bytes_ = 0;
  std::size_t maxPackets_ = kDefaultMaxPackets;
  std::size_t maxBytes_ = kDefaultMaxBytes;
};
