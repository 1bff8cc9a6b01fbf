/*
 * Counts dropped packets by reason and writes the pending counts as a single log line. Note writes
 * when the period has passed, Flush at once; both hold the mutex through the log write, so counts
 * and lines stay in step.
 */
#include "net/dropped_packets.h"

#include "net/incoming_queue.h"
#include "net/packet.h"
#include "store/debug_log.h"

namespace {

const char* Why(std::size_t reason, std::uint64_t count) {
  switch (static_cast<DroppedPackets::Reason>(reason)) {
    case DroppedPackets::Reason::kLate:
      return count == 1 ? "reply whose wait had ended" : "replies whose wait had ended";
    case DroppedPackets::Reason::kNoWindow:
      return count == 1 ? "answer to a request without a window" : "answers to a request without a window";
    case DroppedPackets::Reason::kUnwanted:
      return count == 1 ? "unasked packet of a type nobody takes" : "unasked packets of types nobody takes";
  }
  return "packets";
}

}  // namespace

void DroppedPackets::Note(Reason reason, const CPacket& packet, std::uint64_t nowMs) {
  std::lock_guard lock(mutex_);
  Counted& c = counted_[static_cast<std::size_t>(reason)];
  // Only the first drop of each reason since the last line is described; the rest cost a count.
  if (c.count++ == 0) c.first = IncomingQueue::Describe(packet);
  ++total_;
  // Drops at 5000, 5300, 5900 and 6100 ms give a line at 5000 and one at 6100 that covers the last
  // three.
  if (anyWritten_ && nowMs - lastLineMs_ < kLinePeriodMs) return;
  WriteLocked();
  anyWritten_ = true;
  lastLineMs_ = nowMs;
}

void DroppedPackets::Flush() {
  std::lock_guard lock(mutex_);
  WriteLocked();
}

std::uint64_t DroppedPackets::Total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void DroppedPackets::WriteLocked() {
  std::string line;
  for (std::size_t r = 0; r < kReasons; ++r) {
    Counted& c = counted_[r];
    if (c.count == 0) continue;
    line += line.empty() ? "Received packets dropped, no window waits for them: " : "; ";
    line +=
        std::to_string(c.count) + " " + Why(r, c.count) + " (" + (c.count == 1 ? "" : "the first: ") + c.first + ")";
    // Clearing the entry makes the next drop a first again; total_ keeps running.
    c = Counted{};
  }
  if (!line.empty()) WriteBugLog(line.c_str());
}
