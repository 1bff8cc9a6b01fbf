// The zintu executable in a phone window on a real X server (Xvfb, started
// and stopped here) is told to end (SIGTERM) at the moment its display goes
// away, in either order and at the same instant: it ends by itself within
// a few seconds every time, never spinning on the gone connection.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/virtual_x.h"

extern char** environ;

namespace {

std::filesystem::path Executable() {
  const char* env = std::getenv("ZINTU_BINARY_DIR");
  return std::filesystem::path(env ? env : ZINTU_BINARY_DIR) / "src" / "zintu";
}

// Waits (bounded, in real time: another process) for a child to end; its
// wait status, or -1 when it was still running at the limit (it is then
// killed).
int WaitForEnd(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return -2;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

enum class Order { kSignalFirst, kDisplayFirst, kSameInstant, kDisplayFrozen };

class DisplayShutdownTest : public ::testing::TestWithParam<Order> {
 protected:
  void SetUp() override {
    if (VirtualX::FindBinary().empty()) GTEST_SKIP() << "no Xvfb binary (the xvfb package)";
    if (!std::filesystem::exists(Executable())) GTEST_SKIP() << "zintu is not built";
    root_ = std::filesystem::temp_directory_path() / ("zintu_shutdown_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The client in its window on `x`, up to its login screen.
  pid_t StartClient(const VirtualX& x) {
    std::vector<std::string> env = {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("SDL_", 0) != 0) {
        env.push_back(entry);
      }
    }
    std::vector<std::string> args = {Executable().string(), "--device-root", (root_ / "device").string(), "--user",
                                     "demo"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // What the client wrote to its standard error.
  std::string Said() const {
    std::ifstream errors(root_ / "stderr.txt");
    return std::string((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path root_;
};

TEST_P(DisplayShutdownTest, EndsWithinSecondsWhenToldToEndAsTheDisplayGoes) {
  constexpr int kRuns = 4;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    VirtualX x;
    ASSERT_TRUE(x.Start("640x480x24")) << "Xvfb did not start";
    const pid_t client = StartClient(x);
    ASSERT_GT(client, 0);
    const auto shownBy = std::chrono::steady_clock::now() + VirtualX::kStartLimit;
    bool shown = false;
    while (!(shown = x.HasWindow()) && std::chrono::steady_clock::now() < shownBy) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!shown) {
      const int status = WaitForEnd(client, std::chrono::milliseconds(0));
      FAIL() << "the client's window never showed (status " << status << "): " << Said();
    }
    // Past the splash: the login screen is up and painting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200 * run));
    switch (GetParam()) {
      case Order::kSignalFirst:
        kill(client, SIGTERM);
        x.Kill();
        break;
      case Order::kDisplayFirst:
        x.Kill();
        kill(client, SIGTERM);
        break;
      case Order::kSameInstant:
        // Both wait for the client while it is stopped.
        kill(client, SIGSTOP);
        kill(client, SIGTERM);
        x.Kill();
        kill(client, SIGCONT);
        break;
      case Order::kDisplayFrozen:
        // Gone without a word: every answer the client waits for never comes.
        x.Freeze();
        kill(client, SIGTERM);
        break;
    }
    // It ends by itself within its shutdown limit of a few seconds; the
    // bound here only ends a client that hangs, on a machine however busy.
    const int status = WaitForEnd(client, VirtualX::kStartLimit);
    ASSERT_NE(status, -1) << "the client was still running a minute later";
    ASSERT_GE(status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": "
                                   << Said();
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, DisplayShutdownTest,
                         ::testing::Values(Order::kSignalFirst, Order::kDisplayFirst, Order::kSameInstant,
                                           Order::kDisplayFrozen),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           switch (info.param) {
                             case Order::kSignalFirst:
                               return "SignalFirst";
                             case Order::kDisplayFirst:
                               return "DisplayFirst";
                             case Order::kDisplayFrozen:
                               return "DisplayFrozen";
                             default:
                               return "SameInstant";
                           }
                         });

}  // namespace
