#pragma once

// The registry's file format, version 1: UTF-8 text, one record a line,
// fields separated by tabs.
//
//   zintu-registry<TAB>1
//   key<TAB>HKEY_LOCAL_MACHINE\SOFTWARE\zintu
//   dword<TAB>Connect Type<TAB>1
//   sz<TAB>Server<TAB>gateway.example
//   binary<TAB>Password<TAB>5a43...            (hex)
//   data<TAB>7<TAB>Other<TAB>0a00               (any other type or shape, hex)
//   end<TAB>1c291ca3                            (CRC-32 of every byte before this line)
//
// Names and texts escape '%', tab, line breaks and other control characters
// as %XX (bytes of UTF-8). A value line belongs to the key line above it.
// An "sz" line holds the text without its terminator; a REG_SZ whose bytes
// are not a terminated UTF-16 text is written as a "data" line so that it
// reads back byte for byte. Anything else (no header, another version, an
// unknown record, a bad escape, a missing or wrong end line, bytes after
// it) makes the whole file unreadable: a registry is never half loaded.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/win_types.h"

namespace registry_file {

// The registry holds settings, not data: a file larger than this is refused
// whole, like a damaged one, and a registry that would need more is not
// saved. The largest the client writes (the emoticon codes at their limit)
// stays well under it.
inline constexpr std::size_t kMaxFileBytes = 2 * 1024 * 1024;

// The limits of a key path: each name at most 255 characters, at most 512
// names from the root name down. A file with a longer name or a deeper path
// is refused like a damaged one.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;

// The number of names in a path (empty ones between backslashes do not count).
std::size_t KeyDepth(std::u16string_view path);

struct Value {
  std::u16string name;  // as first written
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string path;                     // full path from the root name, as created
  std::map<std::u16string, Value> values;  // by case-folded name
};

std::string Write(const std::vector<const Key*>& keys);

// The CRC-32 the end line carries, of every byte before that line.
std::uint32_t Checksum(std::string_view bytes);

// Parses a whole file. False (and *error says why) for anything malformed,
// a key path beyond the limits above, or longer than kMaxFileBytes. Empty
// names in a key path (doubled backslashes) are dropped.
bool Read(std::string_view text, std::vector<Key>* keys, std::string* error);

// Reads and parses the file at `path`, reading no more than kMaxFileBytes
// and one byte. False with an empty *error when the file is missing, with
// *error saying why when it is unreadable or too large.
bool ReadFile(const std::filesystem::path& path, std::vector<Key>* keys, std::string* error);

}  // namespace registry_file
