#include "afx/wipe_string.h"

#include <gtest/gtest.h>

namespace {

// The secret's characters are gone from the memory the string held, not
// only from its length.
TEST(WipeStringTest, OverwritesTheCharactersInPlaceAndEmptiesTheText) {
  // Longer than any short-string buffer, so the characters live on the heap.
  CString secret(u"correct horse battery staple, a long password");
  const int length = secret.GetLength();
  const char16_t* held = secret.GetString();
  WipeString(secret);
  EXPECT_TRUE(secret.IsEmpty());
  // Emptying keeps the string's storage: the same memory, now zeros.
  ASSERT_EQ(static_cast<const void*>(secret.GetString()), static_cast<const void*>(held));
  for (int i = 0; i < length; ++i) EXPECT_EQ(held[i], 0) << "at " << i;

  CString empty;
  WipeString(empty);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
