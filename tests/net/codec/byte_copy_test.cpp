#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/byte_copy.h"

namespace {

// Every placement the copy treats apart (aligned alike or not, just past the
// source modulo 4 KiB or not, before it) and lengths around its pieces: the
// bytes arrive whole and nothing around them is written.
TEST(ByteCopy, EveryPlacementAndLengthCopiesExactlyTheBlock) {
  constexpr std::size_t kPage = 4096;
  const std::size_t lengths[] = {0, 1, 2047, 2048, 2049, 4096, 4097, 15000, 40961};
  const std::size_t distances[] = {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 100, 2048, kPage - 15, kPage - 1};
  auto source = std::make_unique<unsigned char[]>(3 * kPage + 40961);
  auto target = std::make_unique<unsigned char[]>(4 * kPage + 40961 + 2);
  for (std::size_t i = 0; i < 3 * kPage + 40961; ++i) source[i] = static_cast<unsigned char>(i * 31 + 7);
  // The source starts 16 bytes into a page, where large blocks start.
  const auto base = reinterpret_cast<std::uintptr_t>(source.get());
  const unsigned char* from = source.get() + ((kPage - base % kPage) % kPage) + 16;
  const auto targetBase = reinterpret_cast<std::uintptr_t>(target.get()) + 1;
  for (std::size_t length : lengths) {
    for (std::size_t distance : distances) {
      // Put the destination `distance` bytes past the source modulo 4 KiB.
      const std::size_t want = (reinterpret_cast<std::uintptr_t>(from) + distance) % kPage;
      const std::size_t offset = (want + kPage - targetBase % kPage) % kPage;
      unsigned char* to = target.get() + 1 + offset;
      std::memset(target.get(), 0xEE, 4 * kPage + 40961 + 2);
      CopyBytes(to, from, length);
      ASSERT_EQ(0, std::memcmp(to, from, length)) << "length " << length << " distance " << distance;
      EXPECT_EQ(0xEE, to[-1]) << "length " << length << " distance " << distance;
      EXPECT_EQ(0xEE, to[length]) << "length " << length << " distance " << distance;
    }
  }
}

}  // namespace
