/*
 * Turns a send result into fixed text for logs and test output; the strings are literals, so
 * callers must not free them.
 */
#include "net/send_result.h"

#include <ostream>

const char* SendResultText(SendResult result) {
  switch (result.GetReason()) {
    case SendResult::kQueued:
      return "queued";
    case SendResult::kMissingArgument:
      return "missing argument";
    case SendResult::kNotConnected:
      return "not connected";
    case SendResult::kTooLarge:
      return "too large";
  }
  // Reached only by a value outside the four reasons, such as one cast from an integer.
  return "unknown";
}

void PrintTo(const SendResult& result, std::ostream* out) { *out << SendResultText(result); }
