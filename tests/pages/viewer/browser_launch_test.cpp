#include "pages/browser_launch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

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
  ASSERT_TRUE(browser_launch::StartOpener(opener.string(), "http://www.example.test/").has_value());
  browser_launch::WaitForOpeners();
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

// Reads the process id a script wrote, once the script has ended.
pid_t ReadPid(const std::filesystem::path& file) {
  pid_t pid = -1;
  std::ifstream(file) >> pid;
  return pid;
}

// An opener as xdg-open is on most desktops: it starts the browser in the
// background and ends at once, and the browser, which runs on, holds the
// opener's output and error streams open.
std::filesystem::path WriteBackgroundOpener(const std::filesystem::path& folder) {
  const std::filesystem::path script = folder / "background-opener.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                           "echo \"opening $1\"\n"
                           "sleep 600 &\n"
                           "echo $! > \""
                        << (folder / "browser.pid").string()
                        << "\"\n"
                           "echo 'browser started' >&2\n"
                           "exit 0\n";
  ::chmod(script.c_str(), 0700);
  return script;
}

TEST(BrowserLaunch, AnOpenerIsReapedWhenItEndsThoughItsBrowserStillHoldsItsOutput) {
  test_support::TempDeviceRoot root;
  const std::filesystem::path opener = WriteBackgroundOpener(root.path());

  const std::optional<pid_t> pid = browser_launch::StartOpener(opener.string(), "http://www.example.test/");
  ASSERT_TRUE(pid.has_value());
  // The opener's end is the event: its watch has ended and been joined when
  // this returns. The bound only keeps a watch that waits for the browser
  // instead from holding the suite.
  std::future<void> ended = std::async(std::launch::async, [] { browser_launch::WaitForOpeners(); });
  const bool inTime = ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const pid_t browser = ReadPid(root.path() / "browser.pid");
  if (!inTime) {
    // The browser's end closes the pipe: a watch that waited for it ends.
    if (browser > 0) kill(browser, SIGKILL);
    ended.wait();
    FAIL() << "the opener's watch waited for its browser";
  }
  ended.get();
  ASSERT_GT(browser, 0);
  EXPECT_EQ(kill(browser, 0), 0) << "the browser runs on";
  kill(browser, SIGKILL);

  // Reaped already: it is no longer a child of ours, not even a zombie.
  errno = 0;
  EXPECT_EQ(waitpid(*pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  const std::string log = test_support::ReadFileText(root.path() / "bugfile.txt");
  const std::string prefix = opener.string() + ": ";
  EXPECT_NE(log.find(prefix + "opening http://www.example.test/\n"), std::string::npos) << log;
  EXPECT_NE(log.find(prefix + "browser started\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("ended with status"), std::string::npos) << log;
}

// An opener that does not end (it waits for the browser it runs in the
// foreground) is left to itself when the program ends: the watch says so
// in the log and its thread ends, and the opener goes on.
TEST(BrowserLaunch, StoppingLeavesNoThreadBehindAndLogsTheOpenersStillRunning) {
  test_support::TempDeviceRoot root;
  const std::filesystem::path script = root.path() / "foreground-opener.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                           "echo \"opening $1\"\n"
                           "exec sleep 600\n";
  ::chmod(script.c_str(), 0700);

  const std::optional<pid_t> pid = browser_launch::StartOpener(script.string(), "http://www.example.test/");
  ASSERT_TRUE(pid.has_value());
  // Returns once every watch has ended and been joined.
  browser_launch::StopOpeners();

  EXPECT_EQ(kill(*pid, 0), 0) << "the opener runs on";
  kill(*pid, SIGKILL);
  EXPECT_EQ(waitpid(*pid, nullptr, 0), *pid);
  const std::string log = test_support::ReadFileText(root.path() / "bugfile.txt");
  EXPECT_NE(log.find(script.string() + ": still running; left to itself\n"), std::string::npos) << log;
}

}  // namespace
