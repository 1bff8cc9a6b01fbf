#pragma once

// The persistent side of the emoticons: the registry key
// HKEY_LOCAL_MACHINE\SOFTWARE\zintu\Emoticon_Alias (the two code lists and
// one value per code naming its emoticon) and the picture cache folder
// "<Windows folder>\Zintu". Free functions; every call opens the key, does
// its one read or write and closes it.
//
// Names and codes come from the gateway. A name becomes a file name in the
// cache folder and a code becomes a value name beside the two lists, so both
// are checked before use: see IsSafeEmoticonName / IsSafeEmoticonCode.

#include <cstdint>
#include <span>
#include <vector>

#include "afx/cstring.h"
#include "emoticons/gif_to_bmp.h"

inline constexpr const char16_t* kEmoticonAliasKey = u"SOFTWARE\\zintu\\Emoticon_Alias";
inline constexpr const char16_t* kHotKeyListValue = u"HotKeyList";
inline constexpr const char16_t* kAlternateHotKeyListValue = u"AlternateHotKeyList";

// Longest emoticon name and code accepted from the gateway, in characters.
// Names of this length keep every cache path well inside the device's
// 260-character path limit.
inline constexpr int kMaxEmoticonNameLength = 64;
inline constexpr int kMaxEmoticonCodeLength = 64;
// Most codes (main code and aliases) one emoticon may have, and most code
// values the alias key may hold: the gateway cannot grow the registry file
// (saved whole after every change) without bound.
inline constexpr int kMaxCodesPerEmoticon = 32;
inline constexpr int kMaxEmoticonCodes = 2048;

// A name that can only ever name a file directly inside the cache folder:
// not empty, no '\' or '/', no "..", no control character, valid UTF-16, at
// most kMaxEmoticonNameLength characters.
bool IsSafeEmoticonName(const CString& name);

// A code that can only ever name its own value in the alias key: not empty,
// no control character, valid UTF-16, at most kMaxEmoticonCodeLength, and
// not (in any case) the name of one of the two list values. Slashes are
// allowed: codes such as ":/" or "\o/" are ordinary, and a value name is
// never a path.
bool IsSafeEmoticonCode(const CString& code);

// Splits a list at spaces; runs of spaces and leading or trailing spaces give
// no empty words.
std::vector<CString> SplitEmoticonList(const CString& list);

// ---- registry ----
// Writers open the key (creating it when it cannot be opened) and return the
// registry's result. WriteEmoticonAlias refuses an unsafe code or name
// (ERROR_INVALID_PARAMETER) and writes nothing.
LONG WriteEmoticonAlias(const CString& code, const CString& name);
LONG WriteHotKeyList(const CString& list);
LONG WriteAlternateHotKeyList(const CString& list);

// The name stored for a code: empty when the key or value is missing, not
// text, or longer than 258 characters.
CString ReadEmoticonAlias(const CString& code);
// ReadEmoticonAlias of every code, with the key opened once.
std::vector<CString> ReadEmoticonAliases(const std::vector<CString>& codes);
// The lists, read whole however long; empty when missing.
CString ReadHotKeyList();
CString ReadAlternateHotKeyList();

// WriteEmoticonAlias(word, name) for every word of the list, saved once.
void RegisterEmoticonAliases(const CString& codeList, const CString& name);

// How many of these codes have no value in the alias key yet, and how many
// code values it holds (the two lists not counted).
int CountNewEmoticonCodes(const std::vector<CString>& codes);
int CountEmoticonCodes();

// ---- files (device paths) ----
// The device path of the Windows folder ("\Windows"), created when missing.
CString GetWindowsFolder();
// "<Windows folder>\Zintu".
CString GetEmoticonCacheFolder();
// "<cache folder>\<name><extension>", or empty for an unsafe name.
CString EmoticonCachePath(const CString& name, const char16_t* extension);

// Creates (or truncates) the file, writes the bytes, flushes and closes it.
bool SaveBytesToFile(const CString& devicePath, std::span<const std::uint8_t> bytes);
// Converts a GIF file into a BMP file (both device paths); the BMP is
// replaced only by a complete picture.
GifResult ConvertGifFileToBmp(const CString& gifDevicePath, const CString& bmpDevicePath);
