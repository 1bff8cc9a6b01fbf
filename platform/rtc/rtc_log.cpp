/*
 * Writes each line to the sink that is set, or to standard error without one, and lets LogThrottle
 * thin out frequent lines by time.
 */
#include "rtc/rtc_log.h"

#include <cstdio>

#include "core/clock.h"
#include "core/guarded.h"

namespace rtc {
namespace {
Guarded<LogSink> g_sink;
}  // namespace

void SetLogSink(LogSink sink) { *g_sink.Lock() = std::move(sink); }

void LogLine(const std::string& line) {
  auto sink = g_sink.Lock();
  if (*sink) {
    (*sink)(line);
  } else {
    std::fprintf(stderr, "rtc: %s\n", line.c_str());
  }
}

LogThrottle::~LogThrottle() {
  if (m_held > 0) LogLine(std::to_string(m_held) + " more " + m_kind + " not logged one by one");
}

void LogThrottle::Log(const std::string& line) {
  const std::uint64_t now = core::NowMs();
  // At an interval of 1000 ms, lines at 0, 300, 900 and 1200 ms give two written: the first, and
  // the last with a count of 2.
  if (m_logged && now - m_lastMs < m_intervalMs) {
    ++m_held;
    return;
  }
  LogLine(m_held > 0 ? line + " (and " + std::to_string(m_held) + " more " + m_kind + " since the last line)" : line);
  m_logged = true;
  m_lastMs = now;
  m_held = 0;
}

}  // namespace rtc
