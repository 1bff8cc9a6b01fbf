/*
 * Turns device paths into real paths under one root folder, converting names between UTF-16 and
 * UTF-8. MapPath first splits and checks the whole path as text, then walks down from Root() and
 * matches each name against the disk by folded case until one is missing. The chosen root is kept
 * under a lock. A generation counter, raised on each change of root, tells Root() when to check
 * the folder's mode again.
 */
#include "core/device_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "core/guarded.h"

namespace device_root {
namespace {

Guarded<std::optional<std::filesystem::path>> g_root;
std::atomic<std::uint64_t> g_generation{1};

// The first variable that is set and not empty wins; an empty one counts as unset.
std::filesystem::path DefaultRoot() {
  if (const char* env = std::getenv("ZINTU_DEVICE_ROOT"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "zintu" / "device";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "zintu" / "device";
  return std::filesystem::temp_directory_path() / "zintu-device";
}

// Creates the folder and its parents; a folder we create is private (0700).
void EnsurePrivateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that already exists keeps its mode here; for the root, MakeRootPrivate deals with
  // that case.
  if (std::filesystem::is_directory(folder, ec)) return;
  std::filesystem::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
}

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

// A high surrogate must be followed directly by a low one, and a low one may not stand alone: D83D
// DE00 passes, either half by itself fails.
bool IsValidUtf16(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Appends `name` to `path`, a folder that exists: spelt as the folder's
// entry whose name equals it without regard to case, or as given when there
// is none (or the exact spelling exists). True when the entry exists. The
// path grows in place, so a long path is never copied once per folder.
bool AppendExisting(std::filesystem::path& path, std::u16string_view name) {
  // The path is about to grow, so the folder's length is kept to cut the folder back out for the
  // listing below.
  const std::size_t folderLength = path.native().size();
  path /= ToUtf8(name);
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is missing still counts as an
  // existing entry.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
  std::filesystem::directory_iterator it(std::filesystem::path(path.native().substr(0, folderLength)), ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::u16string candidate = FromUtf8(it->path().filename().string());
    if (EqualNoCase(candidate, name)) {
      path.replace_filename(it->path().filename());
      return true;
    }
  }
  return false;
}

// The device root holds the page file, the debug log, the pictures and the
// registry: only its owner may enter it, whoever created it and with
// whatever umask. A shared folder (sticky, such as /tmp) or one that belongs
// to someone else is left as it is.
void MakeRootPrivate(const std::filesystem::path& root) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX) != 0) return;
  if ((st.st_mode & 0777) != 0700) ::chmod(root.c_str(), 0700);
}

// Starts below the first value of g_generation, so the first Root() call checks the mode.
std::atomic<std::uint64_t> g_privateGeneration{0};  // the root made private for this generation

}  // namespace

std::filesystem::path Root() {
  std::filesystem::path root;
  std::uint64_t generation = 0;
  {
    auto stored = g_root.Lock();
    // The default is worked out once and stored. A later change of the environment has no effect
    // until ResetRoot() clears it.
    if (!*stored) *stored = DefaultRoot();
    root = **stored;
    generation = g_generation.load();
  }
  EnsurePrivateFolder(root);
  // exchange returns the generation handled last, so repeated calls under an unchanged root skip
  // the stat and chmod.
  if (g_privateGeneration.exchange(generation) != generation) MakeRootPrivate(root);
  return root;
}

void SetRoot(const std::filesystem::path& folder) {
  *g_root.Lock() = folder;
  // Raised after the folder is stored, so whoever sees the new generation also finds the new root.
  g_generation.fetch_add(1);
}

void ResetRoot() {
  g_root.Lock()->reset();
  g_generation.fetch_add(1);
}

std::uint64_t Generation() { return g_generation.load(); }

std::filesystem::path SystemFolder() {
  std::filesystem::path folder = Root() / ".system";
  EnsurePrivateFolder(folder);
  return folder;
}

bool IsSafeName(std::u16string_view name) {
  // This limit counts UTF-16 units and the last check counts bytes: 100 characters of three bytes
  // each pass here but fail there at 300.
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'\\' || c == u'/' || IsControl(c)) return false;
  }
  if (!IsValidUtf16(name)) return false;
  // A long name of wide characters can still pass the kernel's byte limit.
  return ToUtf8(name).size() <= 255;
}

bool JoinName(const std::filesystem::path& folder, std::u16string_view name, std::filesystem::path* out) {
  if (!out || !IsSafeName(name)) return false;
  *out = folder / ToUtf8(name);
  return true;
}

bool MapPath(std::u16string_view devicePath, std::filesystem::path* out) {
  if (!out) return false;
  // Views into devicePath. All names are checked before the disk is read or *out is written, so a
  // refused path leaves *out untouched.
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last part, which has no separator after it, is
  // handled too.
  for (std::size_t i = 0; i <= devicePath.size(); ++i) {
    if (i == devicePath.size() || devicePath[i] == u'\\' || devicePath[i] == u'/') {
      std::u16string_view part = devicePath.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == u".") continue;
      if (part == u"..") {
        // At the top there is nothing to drop, so "..\..\a.txt" becomes just "a.txt". This works
        // on the text alone: in "x\..\y" nobody checks that x exists.
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      if (!IsSafeName(part)) return false;
      parts.push_back(part);
    }
  }
  std::filesystem::path real = Root();
  // Below a name that does not exist nothing exists either: the rest is
  // appended as given, without looking at the disk.
  bool exists = true;
  for (std::u16string_view part : parts) {
    if (exists) {
      exists = AppendExisting(real, part);
    } else {
      real /= ToUtf8(part);
    }
  }
  *out = std::move(real);
  return true;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
      // below as F0 9F 98 80.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t cp;
    std::size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    bool ok = i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by sequence length: the smallest value that needs that many bytes. C0 AF decodes to
    // 0x2F, below 0x80, so it is refused instead of becoming a slash.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
      // Only the lead byte is skipped, so a good character right after a broken sequence survives:
      // E2 82 41 gives two U+FFFD and then "A".
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

// Maps one unit to exactly one unit, which is why EqualNoCase can reject names of different length
// first. Units outside the listed ranges come back unchanged.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    // The lower-case partner of U+0178 lies outside this block, in Latin-1, so the pair rule below
    // does not fit it.
    if (c == 0x178) return 0xFF;
    // Letters here come in neighbouring pairs, but which one is the capital depends on the range:
    // 0x100 folds to 0x101, 0x139 to 0x13A.
    bool upperEven = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    bool upperOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (upperEven && c % 2 == 0) return static_cast<char16_t>(c + 1);
    if (upperOdd && c % 2 == 1) return static_cast<char16_t>(c + 1);
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace device_root
