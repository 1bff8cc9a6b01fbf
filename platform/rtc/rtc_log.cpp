#include "rtc/rtc_log.h"

#include <cstdio>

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

}  // namespace rtc
