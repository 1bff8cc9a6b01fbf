#pragma once

// The debug log: "bugfile.txt" at the top of the device's file system, one
// line per call: "year/month/day hour:minute:second text" in local time
// from the platform clock, without leading zeros. Writing never fails
// loudly; when the file cannot be opened the line is dropped.
//
// Never pass a secret (a password, a session id) to it: the file is plain
// text.
//
// A log that has reached kBugLogMaxBytes is kept as "bugfile.old.txt"
// (replacing the one kept before) and a new "bugfile.txt" is begun, so the
// two never take more than about twice that.

#include <cstdint>

inline constexpr std::uintmax_t kBugLogMaxBytes = 256 * 1024;

// Appends one line with the ANSI text.
void WriteBugLog(const char* text);
