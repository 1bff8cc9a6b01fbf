#pragma once

// MemoryScan: looks for secrets in the process's own memory (the heap, the
// anonymous mappings and the stacks, as /proc/self/maps lists them), read
// through /proc/self/mem so that unreadable or poisoned bytes stop nothing.
// The texts looked for are held masked: the scan never finds its own copy
// of what it looks for. A test adds each text as soon as it has made it and
// wipes its own plain copies before scanning.

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class MemoryScan {
 public:
  struct Hit {
    std::string what;  // the name the text was added with
    std::uintptr_t address;
    std::string region;  // the line of /proc/self/maps it lies in
  };

  // Looks for `text` as UTF-8 bytes and as UTF-16 (each byte widened: the
  // texts are ASCII).
  void AddText(const std::string& name, std::string_view text) {
    AddUtf16(name, text);
    Needle utf8{name + " (UTF-8)", {}};
    for (char c : text) utf8.masked.push_back(static_cast<std::uint8_t>(c) ^ kMask);
    m_needles.push_back(std::move(utf8));
  }
  // As UTF-16 only.
  void AddUtf16(const std::string& name, std::string_view text) {
    Needle utf16{name + " (UTF-16)", {}};
    for (char c : text) {
      utf16.masked.push_back(static_cast<std::uint8_t>(c) ^ kMask);
      utf16.masked.push_back(kMask);
    }
    m_needles.push_back(std::move(utf16));
  }

  // Every place a text is found.
  std::vector<Hit> Run() const {
    std::vector<Hit> hits;
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) return {{"(cannot open /proc/self/mem)", 0, ""}};
    std::size_t longest = 1;
    for (const auto& needle : m_needles) longest = std::max(longest, needle.masked.size());
    std::vector<std::uint8_t> chunk(kChunk + longest);
    for (const Region& region : Regions()) {
      // Chunks overlap by the longest text, so none is missed at a seam.
      for (std::uintptr_t at = region.start; at < region.end; at += kChunk) {
        const std::size_t want = std::min<std::uintptr_t>(kChunk + longest, region.end - at);
        const ssize_t got = pread(mem, chunk.data(), want, static_cast<off_t>(at));
        if (got <= 0) break;
        Search(chunk.data(), static_cast<std::size_t>(got), at, region, &hits);
      }
    }
    close(mem);
    explicit_bzero(chunk.data(), chunk.size());
    return hits;
  }

  static std::string Describe(const std::vector<Hit>& hits) {
    std::ostringstream out;
    for (const Hit& hit : hits) {
      out << hit.what << " at 0x" << std::hex << hit.address << std::dec << " in " << hit.region << "\n";
    }
    return out.str();
  }

 private:
  static constexpr std::uint8_t kMask = 0xA5;
  static constexpr std::size_t kChunk = 1 << 20;
  // Mappings larger than this are the sanitizer's shadow memory, not the
  // program's own.
  static constexpr std::uintptr_t kLargest = std::uintptr_t{1} << 32;

  struct Needle {
    std::string what;
    std::vector<std::uint8_t> masked;
  };
  struct Region {
    std::uintptr_t start, end;
    std::string line;
  };

  static std::vector<Region> Regions() {
    std::vector<Region> regions;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
      unsigned long start = 0, end = 0;
      char perms[5] = {0};
      int nameAt = 0;
      if (std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &nameAt) < 3) continue;
      const std::string_view name = nameAt > 0 ? std::string_view(line).substr(nameAt) : std::string_view();
      const bool anonymous =
          name.empty() || name == "[heap]" || name.rfind("[stack", 0) == 0 || name.rfind("[anon", 0) == 0;
      if (perms[0] != 'r' || !anonymous || end - start > kLargest) continue;
      regions.push_back({start, end, line});
    }
    return regions;
  }

  void Search(const std::uint8_t* data, std::size_t size, std::uintptr_t base, const Region& region,
              std::vector<Hit>* hits) const {
    for (const Needle& needle : m_needles) {
      const std::size_t n = needle.masked.size();
      if (n == 0 || size < n) continue;
      const std::uint8_t first = needle.masked[0] ^ kMask;  // one byte gives nothing away
      const std::size_t last = std::min(size - n, kChunk - 1);
      for (std::size_t i = 0; i <= last; ++i) {
        const void* found = std::memchr(data + i, first, last + 1 - i);
        if (!found) break;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        std::size_t j = 1;
        while (j < n && (data[i + j] ^ kMask) == needle.masked[j]) ++j;
        if (j == n) hits->push_back({needle.what, base + i, region.line});
      }
    }
  }

  std::vector<Needle> m_needles;
};

}  // namespace test_support
