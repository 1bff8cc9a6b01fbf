#pragma once

// The RTC client's diagnostic lines: what it drops or refuses from the
// network, and why. They go to standard error ("rtc: " and the text) until
// a program or a test hands them elsewhere. Lines come from the stack's
// thread; the sink is called under a lock, one line at a time.

#include <functional>
#include <string>

namespace rtc {

using LogSink = std::function<void(const std::string& line)>;

// Null puts the lines back on standard error.
void SetLogSink(LogSink sink);
void LogLine(const std::string& line);

}  // namespace rtc
