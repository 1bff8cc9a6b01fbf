#include "pages/browser_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/file_text.h"
#include "support/temp_device_root.h"

namespace {

int CountLines(const std::string& text, const std::string& prefix) {
  int count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(prefix) != std::string::npos) ++count;
  }
  return count;
}

// An opener that talks as a desktop without a browser does, on both
// streams, at length, and fails.
std::filesystem::path WriteChattyOpener(const std::filesystem::path& folder) {
  const std::filesystem::path script = folder / "opener.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                           "echo \"opening $1\"\n"
                           "printf 'no browser\\033[0m found\\n' >&2\n"
                           "i=0; while [ $i -lt 100 ]; do echo \"try $i\"; i=$((i+1)); done\n"
                           "printf 'no newline at the end'\n"
                           "exit 3\n";
  ::chmod(script.c_str(), 0700);
  return script;
}

TEST(BrowserLaunch, TheOpenersOutputGoesToTheDebugLogNotTheTerminal) {
  test_support::TempDeviceRoot root;
  const std::filesystem::path opener = WriteChattyOpener(root.path());

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::optional<std::thread> reader = browser_launch::StartOpener(opener.string(), "http://www.example.test/");
  ASSERT_TRUE(reader.has_value());
  reader->join();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");

  const std::string log = test_support::ReadFileText(root.path() / "bugfile.txt");
  const std::string prefix = opener.string() + ": ";
  EXPECT_NE(log.find(prefix + "opening http://www.example.test/\n"), std::string::npos) << log;
  EXPECT_NE(log.find(prefix + "no browser?[0m found\n"), std::string::npos) << log;
  // Forty lines of output, then what was left unsaid, then the failure.
  EXPECT_EQ(CountLines(log, prefix), browser_launch::kMaxLoggedLines + 2) << log;
  EXPECT_NE(log.find(prefix + "try 37\n"), std::string::npos);
  EXPECT_EQ(log.find(prefix + "try 38\n"), std::string::npos);
  EXPECT_NE(log.find(" more bytes of output not logged\n"), std::string::npos) << log;
  EXPECT_NE(log.find(prefix + "ended with status 3\n"), std::string::npos) << log;
}

TEST(BrowserLaunch, AnOpenerThatCannotStartIsLogged) {
  test_support::TempDeviceRoot root;
  const std::string missing = (root.path() / "no-such-opener").string();
  EXPECT_FALSE(browser_launch::StartOpener(missing, "http://www.example.test/").has_value());
  EXPECT_NE(test_support::ReadFileText(root.path() / "bugfile.txt").find(missing + ": not started: "),
            std::string::npos);
}

}  // namespace
