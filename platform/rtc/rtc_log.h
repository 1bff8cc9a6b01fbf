#pragma once

// The RTC client's diagnostic lines: what it drops or refuses from the
// network, and why. They go to standard error ("rtc: " and the text) until
// a program or a test hands them elsewhere. Lines come from the stack's
// thread; the sink is called under a lock, one line at a time.

#include <cstdint>
#include <functional>
#include <string>

namespace rtc {

using LogSink = std::function<void(const std::string& line)>;

// Null puts the lines back on standard error.
void SetLogSink(LogSink sink);
void LogLine(const std::string& line);

// Lines of a kind anyone on the network can cause at will, as often as
// they like: at most one per interval (on the platform clock) is written;
// those held back are counted, and the next line written, or the
// throttle's end, says how many there were. `kind` names what the lines
// are about ("unreadable SIP datagrams"). One thread uses it.
class LogThrottle {
 public:
  explicit LogThrottle(std::string kind, std::uint64_t intervalMs = 1000)
      : m_kind(std::move(kind)), m_intervalMs(intervalMs) {}
  ~LogThrottle();
  LogThrottle(const LogThrottle&) = delete;
  LogThrottle& operator=(const LogThrottle&) = delete;

  void Log(const std::string& line);

 private:
  std::string m_kind;
  std::uint64_t m_intervalMs;
  std::uint64_t m_lastMs = 0;
  bool m_logged = false;
  std::uint64_t m_held = 0;
};

}  // namespace rtc
