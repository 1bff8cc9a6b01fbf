#pragma once

// The device's file system lives in one real folder, the device root. Device
// paths ("\Windows\Zintu\x.bmp", "..\windows\htmlcode.txt", "bugfile.txt",
// "\My Documents\My Pictures") are mapped below it; nothing the program
// names through a device path can reach outside it.
//
// The root is a setting: SetRoot() (tests use a fresh temporary folder each),
// else the environment variable ZINTU_DEVICE_ROOT, else
// $XDG_DATA_HOME/zintu/device (or ~/.local/share/zintu/device).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace device_root {

// Longest name accepted for one component (in UTF-16 units); also the
// device's MAX_PATH less the drive and terminator.
inline constexpr std::size_t kMaxNameLength = 255;

// The real folder of the device root. Created (mode 0700) on first use.
std::filesystem::path Root();

// Points the device root at another folder. Everything cached against the
// old root (the registry, the data-protection key) is dropped: Generation()
// changes and its users reload on their next call.
void SetRoot(const std::filesystem::path& folder);

// Goes back to the default root (environment or home folder).
void ResetRoot();

// Changes on every SetRoot/ResetRoot.
std::uint64_t Generation();

// The folder for the platform's own files (registry, device key): inside the
// root, never named by the program's device paths, mode 0700.
std::filesystem::path SystemFolder();

// Maps a device path to a real path under the root. Backslashes and slashes
// both separate; a relative path starts at "\" (the device has no current
// folder); "." is skipped and ".." stops at "\". Each component matches an
// existing entry without regard to case, as the device's file system does,
// and keeps the given spelling when nothing exists yet. Returns false for a
// path with a control character, a bad UTF-16 sequence or an over-long part.
bool MapPath(std::u16string_view devicePath, std::filesystem::path* out);

// True for a name that can only ever name an entry directly inside a folder:
// not empty, not "." or "..", no separator ('\\' or '/'), no control
// character (U+0000..U+001F, U+007F), valid UTF-16, at most kMaxNameLength.
bool IsSafeName(std::u16string_view name);

// Joins a real folder and a name that comes from outside (the network, a
// file, the user). Refuses (returns false, *out untouched) every name that
// IsSafeName refuses, so the result never leaves the folder.
bool JoinName(const std::filesystem::path& folder, std::u16string_view name, std::filesystem::path* out);

// File names on this system are UTF-8. Bad UTF-16 becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Bad UTF-8 becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// Compares two names the way the device does: without regard to case
// (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters).
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
char16_t FoldCase(char16_t c);

}  // namespace device_root
