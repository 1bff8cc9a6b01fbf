#include "net/incoming_queue.h"

#include <algorithm>
#include <functional>
#include <utility>

std::size_t IncomingQueue::KeyHash::operator()(const Key& k) const {
  const std::size_t w = std::hash<const void*>()(static_cast<const void*>(k.window));
  const std::size_t t =
      (static_cast<std::size_t>(static_cast<std::uint16_t>(k.type)) << 16) | static_cast<std::uint16_t>(k.id);
  return w ^ (t * 0x9E3779B97F4A7C15ull);
}

void IncomingQueue::DropOldest() {
  if (order_.empty()) return;
  const Order::iterator oldest = order_.begin();
  // Each key's list is in arrival order too: the oldest packet is its front.
  auto found = index_.find(oldest->key);
  if (found != index_.end()) {
    if (!found->second.empty() && found->second.front() == oldest) found->second.pop_front();
    if (found->second.empty()) index_.erase(found);
  }
  bytes_ -= oldest->bytes;
  order_.erase(oldest);
}

void IncomingQueue::MakeRoom(std::size_t incomingBytes) {
  while (!order_.empty() && (order_.size() + 1 > maxPackets_ || bytes_ + incomingBytes > maxBytes_)) DropOldest();
}

std::size_t IncomingQueue::Push(CPacket packet) {
  const Key key{packet.GetWindow(), packet.GetType(), packet.GetId()};
  const std::size_t bytes = packet.GetTotalSize() + kPacketOverheadBytes;
  const std::size_t before = order_.size();
  MakeRoom(bytes);
  const std::size_t dropped = before - order_.size();
  order_.push_back(Entry{std::move(packet), bytes, key});
  index_[key].push_back(std::prev(order_.end()));
  bytes_ += bytes;
  return dropped;
}

void IncomingQueue::Take(HWND window, short type, short id, std::vector<CPacket>& out) {
  auto found = index_.find(Key{window, type, id});
  if (found == index_.end()) return;
  for (const Order::iterator& it : found->second) {
    out.push_back(std::move(it->packet));
    bytes_ -= it->bytes;
    order_.erase(it);
  }
  index_.erase(found);
}

void IncomingQueue::Age(LONG period) {
  bool removed = false;
  for (auto it = order_.begin(); it != order_.end();) {
    if (it->packet.GetTimeToLive() > period) {
      it->packet.SetTimeToLive(it->packet.GetTimeToLive() - period);
      ++it;
      continue;
    }
    // Taken out of its key's list below, before the entry goes.
    it->bytes = 0;
    it->packet.SetTimeToLive(-1);
    removed = true;
    ++it;
  }
  if (!removed) return;
  for (auto found = index_.begin(); found != index_.end();) {
    std::erase_if(found->second, [](const Order::iterator& it) { return it->packet.GetTimeToLive() < 0; });
    found = found->second.empty() ? index_.erase(found) : std::next(found);
  }
  bytes_ = 0;
  for (auto it = order_.begin(); it != order_.end();) {
    if (it->packet.GetTimeToLive() < 0) {
      it = order_.erase(it);
    } else {
      bytes_ += it->bytes;
      ++it;
    }
  }
}

void IncomingQueue::Clear() {
  index_.clear();
  order_.clear();
  bytes_ = 0;
}

void IncomingQueue::SetLimits(std::size_t maxPackets, std::size_t maxBytes) {
  maxPackets_ = std::max<std::size_t>(maxPackets, 1);
  maxBytes_ = maxBytes;
  while (!order_.empty() && (order_.size() > maxPackets_ || bytes_ > maxBytes_)) DropOldest();
}
