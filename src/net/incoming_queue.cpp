/*
 * Keeps waiting packets in one arrival-ordered list and, for each window, type and id, a deque of
 * iterators into it. Push stores a packet at the back, packed to its wire bytes when that is
 * possible, and Take unpacks it again. Each removal must keep three things in step: the list, the
 * index, which holds no empty deque between calls, and the byte total. An iterator leaves the
 * index before its list node is erased, since it would dangle otherwise.
 */
#include "net/incoming_queue.h"

#include <string.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <new>
#include <utility>

#include "core/utf.h"
#include "net/packet_types.h"

// ---- A packet's wire form -------------------------------------------------------------------------

IncomingQueue::WireForm::WireForm(WireForm&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

IncomingQueue::WireForm& IncomingQueue::WireForm::operator=(WireForm&& other) noexcept {
  if (this != &other) {
    Reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void IncomingQueue::WireForm::Reset() {
  if (data_) {
    explicit_bzero(data_, size_);
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
}

// Only plain byte fields qualify, because parsing brings every field back as FIELD_BYTES and a
// FIELD_INT would lose its kind. The packet's fields are cleared last, so each failure, including
// a failed allocation, leaves them in place.
bool IncomingQueue::WireForm::TakeFieldsOf(CPacket& packet) {
  const CPacket::FieldMap& fields = packet.GetFields();
  if (fields.empty()) return false;
  for (const auto& [number, field] : fields) {
    if (field.GetKind() != FIELD_BYTES) return false;
  }
  const std::size_t size = packet.GetTotalSize();
  if (size > CPacketField::kWipedFieldBytes) return false;
  Reset();
  data_ = new (std::nothrow) BYTE[size];
  if (!data_) return false;
  size_ = size;
  if (!packet.Serialize(data_, size_)) {
    Reset();
    return false;
  }
  packet.ClearFields();
  return true;
}

// Does nothing when the packet kept its fields, so callers need not know which form an entry is
// in.
void IncomingQueue::WireForm::RestoreInto(CPacket& packet) {
  if (!data_) return;
  std::size_t used = 0;
  // The bytes are the packet's own serialized form: they parse whole. The
  // type and id read back are the ones the packet has.
  packet.ParseEx(data_, data_ + size_, &used);
  Reset();
}

// ---- The queue ---------------------------------------------------------------------------------------

std::size_t IncomingQueue::KeyHash::operator()(const Key& k) const {
  const std::size_t w = std::hash<const void*>()(static_cast<const void*>(k.window));
  // Going through 16 bits unsigned keeps a negative id from setting the type's bits. Type 500 with
  // id 1 gives 500 * 65536 + 1 = 32768001.
  const std::size_t t =
      (static_cast<std::size_t>(static_cast<std::uint16_t>(k.type)) << 16) | static_cast<std::uint16_t>(k.id);
  return w ^ (t * 0x9E3779B97F4A7C15ull);
}

std::string IncomingQueue::Describe(const CPacket& packet) {
  char window[32];
  std::snprintf(window, sizeof window, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(packet.GetWindow()));
  std::string text =
      "type " + std::to_string(packet.GetType()) + ", id " + std::to_string(packet.GetId()) + ", window " + window;
  if (packet.GetType() == PKT_MESSAGE) {
    const std::u16string sender(packet.GetField(2).GetString().GetString());
    std::u16string shown;
    for (char16_t c : sender) {
      // Tested before appending, so a name of exactly 32 units is shown whole and the 33rd brings
      // the dots.
      if (shown.size() == kDescribedSenderChars) {
        shown += u"...";
        break;
      }
      shown += c < 0x20 || c == 0x7F || c == u'"' ? u'?' : c;
    }
    text += ", from \"" + utf::Utf16ToUtf8(shown) + "\"";
  }
  return text;
}

void IncomingQueue::Note(Entry& entry, Described* described) {
  if (!described || described->size() >= kDescribedPerRemoval) return;
  // The sender is read from field 2, so the fields must be back in the packet first. The entry
  // stays unpacked, which does not matter as the callers erase it next.
  entry.wire.RestoreInto(entry.packet);
  described->push_back(Describe(entry.packet));
}

void IncomingQueue::DropOldest(Described* described) {
  if (order_.empty()) return;
  const Order::iterator oldest = order_.begin();
  Note(*oldest, described);
  // Each key's list is in arrival order too: the oldest packet is its front.
  auto found = index_.find(oldest->key);
  if (found != index_.end()) {
    if (!found->second.empty() && found->second.front() == oldest) found->second.pop_front();
    if (found->second.empty()) index_.erase(found);
  }
  bytes_ -= oldest->bytes;
  order_.erase(oldest);
}

void IncomingQueue::MakeRoom(std::size_t incomingBytes, Described* described) {
  // An empty queue ends the loop, so a packet larger than the byte bound still gets in, alone.
  // With 20000 small packets waiting at a bound of 20000, one goes.
  while (!order_.empty() && (order_.size() + 1 > maxPackets_ || bytes_ + incomingBytes > maxBytes_)) {
    DropOldest(described);
  }
}

bool IncomingQueue::HasRoomFor(std::size_t cost) const {
  return order_.empty() || (order_.size() + 1 <= maxPackets_ && bytes_ + cost <= maxBytes_);
}

std::vector<HWND> IncomingQueue::Windows() const {
  std::vector<HWND> windows;
  for (const auto& [key, waiting] : index_) {
    if (std::find(windows.begin(), windows.end(), key.window) == windows.end()) windows.push_back(key.window);
  }
  return windows;
}

std::size_t IncomingQueue::DropFor(const std::vector<HWND>& windows, Described* described) {
  const auto gone = [&](HWND window) { return std::find(windows.begin(), windows.end(), window) != windows.end(); };
  // Whole keys go at once, then their packets in one pass: no key's list
  // is searched packet by packet.
  std::erase_if(index_, [&](const auto& entry) { return gone(entry.first.window); });
  std::size_t dropped = 0;
  for (auto it = order_.begin(); it != order_.end();) {
    if (!gone(it->key.window)) {
      ++it;
      continue;
    }
    Note(*it, described);
    bytes_ -= it->bytes;
    it = order_.erase(it);
    ++dropped;
  }
  return dropped;
}

std::size_t IncomingQueue::Push(CPacket packet, Described* described) {
  // Key and cost are read before the packet is moved from; the cost stays that of the full packet,
  // so the later subtraction matches.
  const Key key{packet.GetWindow(), packet.GetType(), packet.GetId()};
  const std::size_t bytes = CostOf(packet);
  const std::size_t before = order_.size();
  MakeRoom(bytes, described);
  const std::size_t dropped = before - order_.size();
  order_.push_back(Entry{std::move(packet), WireForm(), bytes, key});
  Entry& entry = order_.back();
  // The result is not needed: on false the packet waits with its fields as they were.
  entry.wire.TakeFieldsOf(entry.packet);
  index_[key].push_back(std::prev(order_.end()));
  bytes_ += bytes;
  return dropped;
}

std::size_t IncomingQueue::Take(HWND window, short type, short id, std::vector<CPacket>& out, std::size_t most) {
  auto found = index_.find(Key{window, type, id});
  if (found == index_.end()) return 0;
  std::deque<Order::iterator>& waiting = found->second;
  // With `most` at 0 nothing moves and the count waiting is returned.
  for (std::size_t taken = 0; taken < most && !waiting.empty(); ++taken) {
    const Order::iterator it = waiting.front();
    waiting.pop_front();
    it->wire.RestoreInto(it->packet);
    out.push_back(std::move(it->packet));
    bytes_ -= it->bytes;
    order_.erase(it);
  }
  const std::size_t left = waiting.size();
  if (waiting.empty()) index_.erase(found);
  return left;
}

// Works in three passes: mark expired packets with a time-to-live of -1, remove their iterators
// from the index, then erase them from the list. With a period of 1000, a packet at 2500 goes to
// 1500, then 500, and is removed on the third tick; one at exactly 1000 goes at once.
std::size_t IncomingQueue::Age(LONG period, Described* described) {
  std::size_t removed = 0;
  for (auto it = order_.begin(); it != order_.end();) {
    if (it->packet.GetTimeToLive() > period) {
      it->packet.SetTimeToLive(it->packet.GetTimeToLive() - period);
      ++it;
      continue;
    }
    // Taken out of its key's list below, before the entry goes.
    it->bytes = 0;
    it->packet.SetTimeToLive(-1);
    ++removed;
    ++it;
  }
  if (!removed) return 0;
  for (auto found = index_.begin(); found != index_.end();) {
    std::erase_if(found->second, [](const Order::iterator& it) { return it->packet.GetTimeToLive() < 0; });
    found = found->second.empty() ? index_.erase(found) : std::next(found);
  }
  // The total is built anew from the survivors, so the removed entries need no subtraction.
  bytes_ = 0;
  for (auto it = order_.begin(); it != order_.end();) {
    if (it->packet.GetTimeToLive() < 0) {
      Note(*it, described);
      it = order_.erase(it);
    } else {
      bytes_ += it->bytes;
      ++it;
    }
  }
  return removed;
}

void IncomingQueue::Clear() {
  index_.clear();
  order_.clear();
  bytes_ = 0;
}

std::size_t IncomingQueue::SetLimits(std::size_t maxPackets, std::size_t maxBytes, Described* described) {
  // A bound of 0 packets is raised to 1.
  maxPackets_ = std::max<std::size_t>(maxPackets, 1);
  maxBytes_ = maxBytes;
  const std::size_t before = order_.size();
  while (!order_.empty() && (order_.size() > maxPackets_ || bytes_ > maxBytes_)) DropOldest(described);
  return before - order_.size();
}
