/*
 * Checks that a protected blob opens only unchanged and on the device that made it, and that the
 * device key file stays private and is replaced when damaged. The fixture gives each test its own
 * temporary device root, so no test sees another's key. DataProtectionReset stands in for a
 * restart: after it, the next call has to go back to the key file.
 */
#include "crypt/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_device_root.h"

namespace {

std::vector<BYTE> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

bool Contains(const std::vector<BYTE>& haystack, const std::vector<BYTE>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class DataProtectionTest : public ::testing::Test {
 protected:
  test_support::TempDeviceRoot root_;
};

TEST_F(DataProtectionTest, SecretsRoundTripAndAreNotVisibleInTheBlob) {
  for (const std::string& secret :
       {std::string(), std::string("p"), std::string("hunter2-secret"), std::string(1000, 'z')}) {
    SCOPED_TRACE(secret.size());
    std::vector<BYTE> blob;
    ASSERT_TRUE(CryptProtectData(Bytes(secret), &blob));
    // A blob is a fixed 32 bytes longer than its secret: the empty secret gives 32 bytes, the
    // 1000-byte one 1032.
    EXPECT_EQ(secret.size() + 32, blob.size());
    // Any short byte string turns up in random bytes by chance; a secret of
    // eight bytes or more must not.
    if (secret.size() >= 8) {
      EXPECT_FALSE(Contains(blob, Bytes(secret)));
    }
    std::vector<BYTE> plain;
    ASSERT_TRUE(CryptUnprotectData(blob, &plain));
    EXPECT_EQ(Bytes(secret), plain);
  }
  // A fresh nonce each time: the same secret never gives the same blob.
  std::vector<BYTE> a, b;
  ASSERT_TRUE(CryptProtectData(Bytes("same"), &a));
  ASSERT_TRUE(CryptProtectData(Bytes("same"), &b));
  EXPECT_NE(a, b);
}

TEST_F(DataProtectionTest, KeyFileIsPrivateFromTheStartWhateverTheUmask) {
  // With the umask cleared, the file gets exactly the mode it is created with, so the umask cannot
  // hide a mode that is too wide. The old mask is put back before any assertion can leave the
  // test, because it belongs to the whole process.
  mode_t old = ::umask(0);
  std::vector<BYTE> blob;
  bool ok = CryptProtectData(Bytes("x"), &blob);
  ::umask(old);
  ASSERT_TRUE(ok);
  struct stat st {};
  ASSERT_EQ(0, ::stat(DataProtectionKeyPath().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ(36, st.st_size);
  // No temporary file left next to it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataProtectionKeyPath().parent_path()))
    files += entry.path().filename().string().starts_with("device.key");
  EXPECT_EQ(1, files);

  // The key survives a restart: the blob still opens.
  DataProtectionReset();
  std::vector<BYTE> plain;
  EXPECT_TRUE(CryptUnprotectData(blob, &plain));
}

TEST_F(DataProtectionTest, AnyChangedOrMissingByteFailsToUnprotect) {
  std::vector<BYTE> blob;
  ASSERT_TRUE(CryptProtectData(Bytes("secret"), &blob));
  // Starts with content, so the emptiness check below proves that a failed call clears its output.
  std::vector<BYTE> plain = Bytes("left over");
  for (std::size_t i = 0; i < blob.size(); ++i) {
    std::vector<BYTE> tampered = blob;
    tampered[i] ^= 0x01;
    EXPECT_FALSE(CryptUnprotectData(tampered, &plain)) << "byte " << i;
    EXPECT_TRUE(plain.empty());
  }
  // Runs from the empty blob up to one byte short. The six-byte secret makes a 38-byte blob, so
  // cuts 0 to 37 are tried.
  for (std::size_t cut = 0; cut < blob.size(); ++cut) {
    std::vector<BYTE> shorter(blob.begin(), blob.begin() + static_cast<long>(cut));
    EXPECT_FALSE(CryptUnprotectData(shorter, &plain)) << "cut at " << cut;
  }
  std::vector<BYTE> longer = blob;
  longer.push_back(0);
  EXPECT_FALSE(CryptUnprotectData(longer, &plain));
}

TEST_F(DataProtectionTest, ABlobFromAnotherDeviceFails) {
  std::vector<BYTE> blob;
  ASSERT_TRUE(CryptProtectData(Bytes("secret"), &blob));
  // Made after the blob, so the unprotect call below runs under this root. As a local it is
  // destroyed before the fixture's root_.
  test_support::TempDeviceRoot other;
  std::vector<BYTE> plain;
  EXPECT_FALSE(CryptUnprotectData(blob, &plain));
}

TEST_F(DataProtectionTest, ABrokenKeyFileIsReplacedAndOldBlobsAreLost) {
  std::vector<BYTE> blob;
  ASSERT_TRUE(CryptProtectData(Bytes("secret"), &blob));
  // The temporary stream closes at the end of this statement, so the short content is on disk
  // before the reset.
  std::ofstream(DataProtectionKeyPath(), std::ios::trunc) << "short";
  DataProtectionReset();
  std::vector<BYTE> plain;
  EXPECT_FALSE(CryptUnprotectData(blob, &plain));
  ASSERT_TRUE(CryptProtectData(Bytes("again"), &blob));
  ASSERT_TRUE(CryptUnprotectData(blob, &plain));
  EXPECT_EQ(Bytes("again"), plain);
  EXPECT_TRUE(std::filesystem::exists(DataProtectionKeyPath().string() + ".corrupt"));
}

TEST_F(DataProtectionTest, AKeyFileMadeReadableByOthersIsTightened) {
  std::vector<BYTE> blob;
  ASSERT_TRUE(CryptProtectData(Bytes("x"), &blob));
  ::chmod(DataProtectionKeyPath().c_str(), 0644);
  DataProtectionReset();
  // The reset alone is not what the test relies on to mend the mode: this call needs the key
  // again, so it must come between the reset and the stat.
  ASSERT_TRUE(CryptProtectData(Bytes("x"), &blob));
  struct stat st {};
  ASSERT_EQ(0, ::stat(DataProtectionKeyPath().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

}  // namespace
