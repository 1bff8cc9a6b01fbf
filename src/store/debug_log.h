#pragma once

// The debug log: "bugfile.txt" at the top of the device's file system, one
// line per call: "year/month/day hour:minute:second text" in local time
// from the platform clock, without leading zeros. Writing never fails
// loudly; when the file cannot be opened the line is dropped.
//
// Never pass a secret (a password, a session id) to it: the file is plain
// text.

// Appends one line with the ANSI text.
void WriteBugLog(const char* text);
