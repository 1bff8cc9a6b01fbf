/*
 * Runs WriteBugLog against a temporary device root and compares the resulting bugfile.txt byte for
 * byte. A virtual clock supplies the local time, so the stamp before each text is known in
 * advance. The cases cover appending, a log path that cannot be opened, and the move of a full log
 * to bugfile.old.txt.
 */
#include "store/debug_log.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "support/file_text.h"
#include "support/temp_device_root.h"

namespace {

SYSTEMTIME At(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME t;
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  return t;
}

TEST(DebugLog, LinesInLocalTimeWithoutLeadingZerosAreAppended) {
  test_support::TempDeviceRoot root;
  core::ScopedVirtualClock clock;
  clock->SetLocalTime(At(2009, 3, 5, 7, 4, 9));
  WriteBugLog("hello");
  clock->SetLocalTime(At(2010, 12, 31, 23, 59, 58));
  WriteBugLog("WZCEnumInterfaces num > 0.");
  EXPECT_EQ("2009/3/5 7:4:9 hello\n2010/12/31 23:59:58 WZCEnumInterfaces num > 0.\n",
            test_support::ReadFileText(root.path() / "bugfile.txt"));
}

TEST(DebugLog, AnUnwritableFileIsSilentlySkipped) {
  test_support::TempDeviceRoot root;
  // A folder holding the log's own name makes opening the file fail whatever the access rights
  // are.
  std::filesystem::create_directories(root.path() / "bugfile.txt");  // a folder in the way
  WriteBugLog("lost");
  WriteBugLog(nullptr);
  // The folder must survive, so a failed write may not delete or replace what stands at that path.
  EXPECT_TRUE(std::filesystem::is_directory(root.path() / "bugfile.txt"));
}

TEST(DebugLog, AFullLogIsKeptAsTheOlderCopyAndANewOneBegun) {
  test_support::TempDeviceRoot root;
  core::ScopedVirtualClock clock;
  clock->SetLocalTime(At(2009, 3, 5, 7, 4, 9));
  const std::string line(99, 'x');  // with the time, 114 bytes a line
  std::uintmax_t written = 0;
  int lines = 0;
  // The size is read back after every write, so the loop ends on the first line that brings the
  // file to the limit or past it.
  for (; written < kBugLogMaxBytes; ++lines) {
    WriteBugLog(line.c_str());
    written = std::filesystem::file_size(root.path() / "bugfile.txt");
  }
  // Reaching the limit moves nothing yet; the next write finds the file full and moves it before
  // adding its own line.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "bugfile.old.txt"));
  WriteBugLog("first of the new log");
  EXPECT_EQ("2009/3/5 7:4:9 first of the new log\n", test_support::ReadFileText(root.path() / "bugfile.txt"));
  EXPECT_EQ(written, std::filesystem::file_size(root.path() / "bugfile.old.txt"));
  // The next time the log is full it replaces the older copy.
  for (int i = 0; i < lines; ++i) WriteBugLog(line.c_str());
  WriteBugLog("third");
  EXPECT_EQ("2009/3/5 7:4:9 third\n", test_support::ReadFileText(root.path() / "bugfile.txt"));
  // Starting with the first line of the second log shows that the earlier copy, all x lines, was
  // replaced and not extended.
  const std::string older = test_support::ReadFileText(root.path() / "bugfile.old.txt");
  EXPECT_TRUE(older.starts_with("2009/3/5 7:4:9 first of the new log\n")) << older.substr(0, 80);
}

}  // namespace
