#pragma once

// Opening a page's "open in the browser" link in the desktop's web browser.
// The address comes from a page, which anybody on the way can have written,
// so only an http:// or https:// address is ever opened, and it reaches the
// opener ("xdg-open") as one argument of a program started directly, never
// through a shell.

#include <sys/types.h>
#include <functional>
#include <optional>
#include <string>

#include "afx/cstring.h"

namespace browser_launch {

// True for an address the browser may get: it starts with "http://" or
// "https://" (either case), has a host, and holds no blank, control
// character or character outside ASCII.
bool IsBrowsableUrl(const CString& url);

// Starts the program that opens the address; true when it started. The
// default starts "xdg-open" with the address as its only argument and its
// output in the debug log (StartOpener).
using Launcher = std::function<bool(const std::string& url)>;

// Replaces the launcher (tests record the address instead); an empty one
// puts the default back.
void SetLauncher(Launcher launcher);

// Starts `program` (looked up on PATH) with the address as its only
// argument, nothing on its input, and each line it writes to its output or
// error stream in the debug log (at most kMaxLoggedLines of them, then one
// line saying how much more there was), with a last line when it failed.
// A thread of its own watches it and ends with it: the opener is reaped as
// soon as it ends and what it wrote until then is logged, even when a
// program it started in the background (the browser, on most desktops)
// still holds its output open. Returns the opener's process id; empty when
// it could not be started (that is logged too).
inline constexpr int kMaxLoggedLines = 40;
std::optional<pid_t> StartOpener(const std::string& program, const std::string& url);

// Waits until every opener started so far has ended, been reaped and
// logged, and its watching thread has ended.
void WaitForOpeners();

// Stops watching the openers still running (each gets a log line saying it
// was left running) and ends every watching thread; the openers themselves
// go on. For the end of the program: no thread is left that could write the
// debug log while the program exits. Openers started later are watched
// again.
void StopOpeners();

// Opens the address when IsBrowsableUrl allows it; false when refused or
// the launcher failed.
bool OpenUrl(const CString& url);

}  // namespace browser_launch
