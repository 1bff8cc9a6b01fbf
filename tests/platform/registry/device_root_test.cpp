/*
 * Checks how device-style names and paths become real paths below a root folder on the host.
 * `JoinName` takes a single outside name and refuses anything that is not a plain file name, while
 * `MapPath` takes a whole device path and resolves it inside the root. Further tests cover the
 * Windows folder, the text conversions beneath both, and the permissions of the root. The root is
 * global state, so tests that need one set up their own.
 */
#include "core/device_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/special_folders.h"
#include "support/temp_device_root.h"

namespace {

TEST(DeviceRootNames, OutsideNamesNeverLeaveTheirFolder) {
  struct Case {
    std::u16string name;
    bool accepted;
  };
  // The limit is 255 bytes of UTF-8, not characters: 255 times "x" passes and 256 fails, and 100
  // characters of 3 bytes each fail as well. Dots are refused only as the whole name, so "..smile"
  // is fine. The explicit length of 5 keeps the text after the embedded zero.
  const Case cases[] = {
      {u"smile", true},
      {u"smile.bmp", true},
      {u":-)", true},
      {u"..smile", true},
      {u"a b", true},
      {u"\u00e9t\u00e9", true},
      {std::u16string(255, u'x'), true},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"..\\..\\My Documents\\holiday", false},
      {u"../etc/passwd", false},
      {u"a/b", false},
      {u"a\\b", false},
      {u"\\Windows", false},
      {u"/etc", false},
      {u"a\nb", false},
      {u"tab\t", false},
      {u"del\x7f", false},
      {std::u16string(u"nul\0x", 5), false},
      {std::u16string(256, u'x'), false},
      {std::u16string(100, u'\u4e2d'), false},  // 300 bytes of UTF-8
      {u"bad\xd800", false},
  };
  const std::filesystem::path folder = "/some/folder";
  for (const Case& c : cases) {
    SCOPED_TRACE(device_root::ToUtf8(c.name));
    // A marker value shows that a refused name leaves the output alone.
    std::filesystem::path out = "untouched";
    EXPECT_EQ(c.accepted, device_root::JoinName(folder, c.name, &out));
    if (c.accepted) {
      EXPECT_EQ(folder, out.parent_path());
    } else {
      EXPECT_EQ("untouched", out);
    }
  }
}

TEST(DeviceRootPaths, DevicePathsMapBelowTheRootWithoutRegardToCase) {
  test_support::TempDeviceRoot root;
  const std::filesystem::path r = root.path();
  // Only these two folders exist. Parts that match them in another case take the spelling on disk,
  // while parts with no match, such as "New", keep the one given.
  std::filesystem::create_directories(r / "Windows" / "Zintu");
  struct Case {
    std::u16string device;
    std::filesystem::path real;
  };
  // Going up stops at the root: the three ".." before "etc" have nowhere to go, so the path ends
  // at "etc/passwd" below it.
  const Case cases[] = {
      {u"\\Windows\\Zintu\\smile.bmp", r / "Windows" / "Zintu" / "smile.bmp"},
      {u"..\\windows\\htmlcode.txt", r / "Windows" / "htmlcode.txt"},
      {u"\\WINDOWS\\zintu", r / "Windows" / "Zintu"},
      {u"bugfile.txt", r / "bugfile.txt"},
      {u"\\My Documents\\My Pictures", r / "My Documents" / "My Pictures"},
      {u"\\..\\..\\..\\etc\\passwd", r / "etc" / "passwd"},
      {u"/Windows/./x", r / "Windows" / "x"},
      {u"\\", r},
      {u"\\WINDOWS\\zintu\\New\\deeper\\f.txt", r / "Windows" / "Zintu" / "New" / "deeper" / "f.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(device_root::ToUtf8(c.device));
    std::filesystem::path out;
    ASSERT_TRUE(device_root::MapPath(c.device, &out));
    EXPECT_EQ(c.real, out);
  }
  std::filesystem::path out;
  EXPECT_FALSE(device_root::MapPath(u"\\Windows\\a\nb", &out));
}

TEST(DeviceRootPaths, WindowsFolderIsADevicePathThatCanBeCreated) {
  test_support::TempDeviceRoot root;
  char16_t path[260];
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_WINDOWS, TRUE));
  EXPECT_EQ(std::u16string(u"\\Windows"), path);
  EXPECT_TRUE(std::filesystem::is_directory(root.path() / "Windows"));
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7777, FALSE));
}

TEST(DeviceRootText, Utf8ConversionsRoundTripAndReplaceBadInput) {
  std::u16string text = u"a\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(text, device_root::FromUtf8(device_root::ToUtf8(text)));
  // These two bytes are an overlong form of "/". They must become a replacement character, or a
  // separator could slip past a check made before decoding.
  EXPECT_EQ(u"\uFFFD", device_root::FromUtf8("\xC0\xAF").substr(0, 1));  // overlong '/'
  EXPECT_TRUE(device_root::EqualNoCase(u"\u00c9T\u00c9 Zintu", u"\u00e9t\u00e9 ZINTU"));
  EXPECT_FALSE(device_root::EqualNoCase(u"a", u"b"));
}

}  // namespace

namespace {

// The page file, the debug log and the pictures live under the root: other
// local users must not read them, however the root came to exist.
TEST(DeviceRootPermissions, RootIsPrivateNewOrExisting) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("zintu-perm-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  // Under this mask a new folder would normally get 0755, so the 0700 expected below can come only
  // from `SetRoot`.
  const mode_t savedMask = ::umask(022);
  struct Case {
    const char* what;
    bool existing;
  } cases[] = {{"created by us", false}, {"left open by an older version", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path root = base / c.what;
    if (c.existing) {
      std::filesystem::create_directories(root);
      ::chmod(root.c_str(), 0755);
    }
    device_root::SetRoot(root);
    EXPECT_EQ(device_root::Root(), root);
    struct stat st {};
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  ::umask(savedMask);
  device_root::ResetRoot();
  std::filesystem::remove_all(base);
}

}  // namespace
