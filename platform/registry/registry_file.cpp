/*
 * Turns registry keys into the text of the saved file and back. Write puts out a header, the key
 * and value records, and an end line with a checksum of all the bytes before it. Read goes through
 * the same text line by line and succeeds only on reaching a matching end line that is also the
 * last thing in the file. ReadFile loads a bounded number of bytes and hands them to Read. When
 * either reader fails, *keys is left empty.
 */
#include "registry/registry_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "core/device_root.h"

namespace registry_file {
namespace {

constexpr std::string_view kHeader = "zintu-registry\t1\n";
constexpr DWORD kTypeSz = 1;
constexpr DWORD kTypeBinary = 3;
constexpr DWORD kTypeDword = 4;

// Table-driven CRC-32, lowest bit first; the table is built once, on the first call. The text
// "123456789" gives cbf43926.
std::uint32_t Crc32Of(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Folds unit by unit, so the length stays the same. The result is the map key under which
// spellings differing only in case meet.
std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = device_root::FoldCase(c);
  return out;
}

const char kHexDigits[] = "0123456789abcdef";

// Leaves no raw tab or line break in a field, so Read can split on them without quoting. A tab
// becomes %09, and '%' itself becomes %25, or a name like "%41" would read back as "A".
std::string Escape(std::u16string_view text) {
  std::string out;
  for (unsigned char b : device_root::ToUtf8(text)) {
    if (b == '%' || b < 0x20 || b == 0x7F) {
      out += '%';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Raw control characters are refused because Escape never writes them. *out may be set even when
// the result is false.
bool Unescape(std::string_view field, std::u16string* out) {
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '%') {
      bytes += static_cast<char>(c);
      continue;
    }
    // Both digits must lie inside the field: "%4" has size 2 and is refused at i = 0, "%41"
    // passes.
    if (i + 2 >= field.size()) return false;
    int hi = HexValue(field[i + 1]);
    int lo = HexValue(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  *out = device_root::FromUtf8(bytes);
  // Refuse text that did not survive the trip (bad UTF-8 in the file).
  return device_root::ToUtf8(*out) == bytes;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  out.reserve(data.size() * 2);
  for (BYTE b : data) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
  return out;
}

bool Unhex(std::string_view field, std::vector<BYTE>* out) {
  if (field.size() % 2 != 0) return false;
  out->clear();
  out->reserve(field.size() / 2);
  for (std::size_t i = 0; i < field.size(); i += 2) {
    int hi = HexValue(field[i]);
    int lo = HexValue(field[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

// Decimal digits only. Checking the limit after each digit keeps v small enough that, with the
// 32-bit limit passed here, the next multiplication cannot overflow: 4294967296 is refused at its
// last digit.
bool ParseUnsigned(std::string_view field, std::uint64_t limit, std::uint64_t* out) {
  if (field.empty() || field.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > limit) return false;
  }
  *out = v;
  return true;
}

// A REG_SZ that is a terminated, well-formed UTF-16 text (its text without
// the terminator in *text).
bool AsText(const Value& v, std::u16string* text) {
  if (v.type != kTypeSz || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
  std::u16string units(v.data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
  if (units.back() != u'\0') return false;
  units.pop_back();
  // Text that UTF-8 cannot carry back unchanged is refused, so Write stores its raw bytes in a
  // "data" line.
  if (device_root::FromUtf8(device_root::ToUtf8(units)) != units) return false;
  *text = std::move(units);
  return true;
}

// The reverse of AsText: low byte first, then the terminator. "A" gives 41 00 00 00, and empty
// text gives two zero bytes.
std::vector<BYTE> TextBytes(std::u16string_view text) {
  std::vector<BYTE> out;
  out.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Never returns an empty list: an empty line yields one empty field, so Read may look at f[0]
// unchecked. A trailing tab yields a last empty field, which is how an empty text keeps its field
// count.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Drops empty names from a key path read from the file and checks it
// against the limits; false when it is beyond them or names nothing.
bool NormalizeKeyPath(std::u16string* path) {
  std::u16string out;
  out.reserve(path->size());
  std::size_t depth = 0;
  std::size_t start = 0;
  // Runs one step past the end so that the last name is closed like the others. \A\\B becomes A\B
  // with depth 2; on failure *path is unchanged.
  for (std::size_t i = 0; i <= path->size(); ++i) {
    if (i < path->size() && (*path)[i] != u'\\') continue;
    const std::size_t length = i - start;
    if (length > 0) {
      if (length > kMaxKeyNameLength || ++depth > kMaxKeyDepth) return false;
      if (!out.empty()) out += u'\\';
      out.append(*path, start, length);
    }
    start = i + 1;
  }
  if (out.empty()) return false;
  *path = std::move(out);
  return true;
}

}  // namespace

// Counts the starts of names, which agrees with the depth NormalizeKeyPath reaches for the same
// path.
std::size_t KeyDepth(std::u16string_view path) {
  std::size_t depth = 0;
  bool inName = false;
  for (char16_t c : path) {
    if (c == u'\\') {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++depth;
    }
  }
  return depth;
}

std::uint32_t Checksum(std::string_view bytes) { return Crc32Of(bytes); }

// Keys keep the caller's order and values follow their folded names, so equal input gives equal
// bytes. The size and path limits are not checked here, though Read enforces them.
std::string Write(const std::vector<const Key*>& keys) {
  std::string out(kHeader);
  for (const Key* key : keys) {
    out += "key\t" + Escape(key->path) + "\n";
    for (const auto& [folded, v] : key->values) {
      std::u16string text;
      if (v.type == kTypeDword && v.data.size() == 4) {
        // The top byte is widened to unsigned first, since a BYTE promotes to int and 0x80 << 24
        // would not fit in one.
        std::uint32_t n =
            v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<std::uint32_t>(v.data[3]) << 24);
        out += "dword\t" + Escape(v.name) + "\t" + std::to_string(n) + "\n";
      } else if (AsText(v, &text)) {
        out += "sz\t" + Escape(v.name) + "\t" + Escape(text) + "\n";
      } else if (v.type == kTypeBinary) {
        out += "binary\t" + Escape(v.name) + "\t" + Hex(v.data) + "\n";
      } else {
        // Also takes a REG_DWORD that is not 4 bytes long and a REG_SZ that AsText refused, each
        // with its type number kept.
        out += "data\t" + std::to_string(v.type) + "\t" + Escape(v.name) + "\t" + Hex(v.data) + "\n";
      }
    }
  }
  char end[32];
  std::snprintf(end, sizeof end, "end\t%08x\n", static_cast<unsigned>(Crc32Of(out)));
  out += end;
  return out;
}

bool Read(std::string_view text, std::vector<Key>* keys, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    keys->clear();
    return false;
  };
  keys->clear();
  if (text.size() > kMaxFileBytes) return fail("larger than " + std::to_string(kMaxFileBytes) + " bytes");
  if (!text.starts_with(kHeader)) {
    if (text.starts_with("zintu-registry\t")) return fail("unknown format version");
    return fail("not a registry file");
  }
  std::size_t pos = kHeader.size();
  int lineNo = 1;
  while (true) {
    ++lineNo;
    std::size_t nl = text.find('\n', pos);
    // Every line needs its line break, the end line included. A file cut between two records stops
    // here too, as nothing follows pos.
    if (nl == std::string_view::npos) return fail("truncated at line " + std::to_string(lineNo));
    std::string_view line = text.substr(pos, nl - pos);
    std::vector<std::string_view> f = SplitTabs(line);
    std::string where = " at line " + std::to_string(lineNo);
    if (f[0] == "end") {
      // pos is still the start of the end line, so this covers the same bytes Write summed. The
      // comparison is of text: eight lower-case digits.
      std::uint32_t crc = Crc32Of(text.substr(0, pos));
      char expected[16];
      std::snprintf(expected, sizeof expected, "%08x", static_cast<unsigned>(crc));
      if (f.size() != 2 || f[1] != expected) return fail("checksum mismatch" + where);
      // The checksum does not cover bytes after the end line, so they need their own test.
      if (nl + 1 != text.size()) return fail("data after the end" + where);
      return true;
    }
    if (f[0] == "key") {
      Key key;
      if (f.size() != 2 || !Unescape(f[1], &key.path)) return fail("bad key" + where);
      if (!NormalizeKeyPath(&key.path)) return fail("key path empty, too deep or with too long a name" + where);
      keys->push_back(std::move(key));
    } else {
      // Values attach to keys->back(), which needs at least one key.
      if (keys->empty()) return fail("value before any key" + where);
      Value v;
      bool ok = false;
      // The field count is part of each match; an unknown word or a wrong count leaves ok false.
      if (f[0] == "dword" && f.size() == 3) {
        std::uint64_t n = 0;
        ok = Unescape(f[1], &v.name) && ParseUnsigned(f[2], 0xFFFFFFFFu, &n);
        v.type = kTypeDword;
        v.data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                  static_cast<BYTE>(n >> 24)};
      } else if (f[0] == "sz" && f.size() == 3) {
        std::u16string value;
        ok = Unescape(f[1], &v.name) && Unescape(f[2], &value);
        v.type = kTypeSz;
        v.data = TextBytes(value);
      } else if (f[0] == "binary" && f.size() == 3) {
        ok = Unescape(f[1], &v.name) && Unhex(f[2], &v.data);
        v.type = kTypeBinary;
      } else if (f[0] == "data" && f.size() == 4) {
        std::uint64_t type = 0;
        ok = ParseUnsigned(f[1], 0xFFFFFFFFu, &type) && Unescape(f[2], &v.name) && Unhex(f[3], &v.data);
        v.type = static_cast<DWORD>(type);
      }
      if (!ok) return fail("bad record" + where);
      // Of two names differing only in case, the later line wins, spelling included. The move
      // happens in the assignment, after Fold has read the name.
      keys->back().values[Fold(v.name)] = std::move(v);
    }
    pos = nl + 1;
  }
}

// error must not be null here, unlike in Read. It stays empty only when the file could not be
// opened, which lets the caller tell that from damage.
bool ReadFile(const std::filesystem::path& path, std::vector<Key>* keys, std::string* error) {
  error->clear();
  keys->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Room for the file as it is now, and one byte more: a file that is too
  // large (or grew meanwhile) shows itself without the rest being read.
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0 || !in) {
    *error = "cannot be read";
    return false;
  }
  // A 100-byte file gets a 101-byte buffer. One over the limit fills kMaxFileBytes + 1 bytes,
  // which Read then refuses by size.
  std::string text(std::min(static_cast<std::size_t>(length), kMaxFileBytes) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reaching the end before the buffer is full is the normal case and sets the fail bit, so only
  // bad() counts as an error; gcount() gives the true length.
  if (in.bad()) {
    *error = "cannot be read";
    return false;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (Read(text, keys, error)) return true;
  if (error->empty()) *error = "unreadable";
  return false;
}

}  // namespace registry_file
