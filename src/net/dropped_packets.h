#pragma once

// DroppedPackets: the received packets that the routing drops unread
// because no window waits for them (a reply whose wait has ended, an
// answer to a request that has no window, an unasked type the main window
// never takes), told to the debug log at a bounded rate. The first drop
// after a quiet second is written at once with what it was; later ones
// are counted, by reason, and written as one line a second at most (with
// the first of each reason described), so a gateway sending millions of
// them costs a few lines, never one per packet. What is counted and not
// yet written goes out with the next line or Flush. Thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class CPacket;

class DroppedPackets {
 public:
  enum class Reason {
    kLate,      // an id whose wait has ended (TCP)
    kNoWindow,  // answers a request that has no window (HTTP)
    kUnwanted,  // unasked, of a type the main window never takes
  };
  static constexpr std::uint64_t kLinePeriodMs = 1000;

  // One drop, at the platform clock's nowMs.
  void Note(Reason reason, const CPacket& packet, std::uint64_t nowMs);
  // Writes what is counted and not yet written (an ageing tick, shutdown).
  void Flush();
  // Drops noted in all (for tests and the benchmark).
  std::uint64_t Total() const;

 private:
  static constexpr std::size_t kReasons = 3;
  struct Counted {
    std::uint64_t count = 0;
    std::string first;  // the first of them, described
  };
  void WriteLocked();

  mutable std::mutex mutex_;
  std::array<Counted, kReasons> counted_{};
  bool anyWritten_ = false;
  std::uint64_t lastLineMs_ = 0;
  std::uint64_t total_ = 0;
};
