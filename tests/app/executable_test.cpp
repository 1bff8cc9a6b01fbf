// The zintu executable's command line: it prepares the device root as
// `make run` asks and ends cleanly when told to.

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/settings_store.h"
#include "ui/dialogs/dialog_test_support.h"

extern char** environ;

namespace {

std::filesystem::path Executable() {
  const char* env = std::getenv("ZINTU_BINARY_DIR");
  return std::filesystem::path(env ? env : ZINTU_BINARY_DIR) / "src" / "zintu";
}

int RunZintu(const std::string& arguments) {
  const std::string command = Executable().string() + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A program on PATH, or empty.
std::filesystem::path OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Starts argv[0] with its output and errors in `output`; the process id,
// or -1.
pid_t Spawn(std::vector<std::string> args, const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

class ExecutableTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    if (!std::filesystem::exists(Executable())) GTEST_SKIP() << "zintu is not built";
  }
};

TEST_F(ExecutableTest, PreparesTheDeviceForAGatewayAndEndsWhenTold) {
  const std::filesystem::path root = device_.path() / "device";
  ASSERT_EQ(RunZintu("--headless --device-root " + root.string() +
                     " --gateway 127.0.0.1:40123 --user demo --quit-after-ms 50"),
            0);
  device_root::SetRoot(root);
  EXPECT_EQ(ReadServer(), u"127.0.0.1");
  EXPECT_EQ(ReadPort(), u"40123");
  EXPECT_EQ(ReadConnectType(), TRANSPORT_TCP);
  EXPECT_EQ(ReadUsername(), u"demo");
  EXPECT_EQ(ReadLoginSuccessRecord(), 1);
}

// --wifi makes the device the Wi-Fi (VoIP) edition, so Make Call opens the
// VoIP call form as on such a phone.
TEST_F(ExecutableTest, WifiDeviceIsTheVoipEdition) {
  const std::filesystem::path root = device_.path() / "device";
  ASSERT_EQ(RunZintu("--headless --device-root " + root.string() +
                     " --gateway 127.0.0.1:40123 --user demo --wifi --quit-after-ms 50"),
            0);
  device_root::SetRoot(root);
  EXPECT_EQ(ReadInstalledVersion(), CString(kVoipEditionMarker));
}

// Every shared library's symbols are bound before main() goes on: a lazy
// binding later would save the vector registers, with whatever secret they
// last held, on the calling thread's stack. The dynamic linker's own
// account of its bindings tells: none may come after it hands control to
// the program that runs.
TEST_F(ExecutableTest, BindsEverySymbolAtStartUp) {
  const std::filesystem::path trace = device_.path() / "bindings.txt";
  const std::string command =
      "LD_DEBUG=bindings,files " + Executable().string() + " --help >/dev/null 2>" + trace.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(trace);
  int controls = 0;
  std::vector<std::string> late;
  for (std::string line; std::getline(in, line);) {
    if (line.find("transferring control:") != std::string::npos) {
      ++controls;
      late.clear();
    } else if (line.find("normal symbol") != std::string::npos && late.size() < 5) {
      late.push_back(line);
    }
  }
  ASSERT_GE(controls, 1);
  EXPECT_TRUE(late.empty()) << "bound late: " << late.front();
}

// The client runs under the name of its executable, as ps, top and
// `pgrep -x zintu` show a process: binding its symbols at start-up does not
// rename it.
TEST_F(ExecutableTest, RunsUnderTheNameOfItsExecutable) {
  const std::filesystem::path root = device_.path() / "device";
  const pid_t client = Spawn({Executable().string(), "--headless", "--device-root", root.string(), "--user", "demo"},
                             device_.path() / "output.txt");
  ASSERT_GT(client, 0);
  // main() stores the user before the client's loop starts: the process
  // that goes on is running once the registry holds it. The bound only
  // ends a client that never gets there, on a machine however busy.
  const std::filesystem::path registry = root / ".system" / "registry.txt";
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (!std::filesystem::exists(registry) && std::chrono::steady_clock::now() < limit) {
    if ((ended = waitpid(client, &status, WNOHANG) == client)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string comm = ReadText("/proc/" + std::to_string(client) + "/comm");
  kill(client, SIGTERM);
  if (!ended) {
    ASSERT_EQ(waitpid(client, &status, 0), client);
  }
  EXPECT_EQ(comm, Executable().filename().string() + "\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(device_.path() / "output.txt");
}

// Under a debugger main() is reached once: the start with every symbol
// bound happens before it.
TEST_F(ExecutableTest, ReachesMainOnceUnderADebugger) {
  const std::filesystem::path gdb = OnPath("gdb");
  if (gdb.empty()) GTEST_SKIP() << "no gdb";
  const std::filesystem::path output = device_.path() / "gdb.txt";
  // The leak checker does not run under a tracer, and would say so.
  const pid_t debugger =
      Spawn({gdb.string(), "-nx", "-batch", "-ex", "set environment ASAN_OPTIONS=detect_leaks=0", "-ex", "break main",
             "-ex", "run", "-ex", "continue", "-ex", "continue", "--args", Executable().string(), "--help"},
            output);
  ASSERT_GT(debugger, 0);
  int status = 0;
  ASSERT_EQ(waitpid(debugger, &status, 0), debugger);
  const std::string said = ReadText(output);
  int reached = 0;
  for (std::size_t at = 0; (at = said.find("Breakpoint 1, main", at)) != std::string::npos; ++at) ++reached;
  EXPECT_EQ(reached, 1) << said;
  EXPECT_NE(said.find("exited normally"), std::string::npos) << said;
}

TEST_F(ExecutableTest, RefusesBadArguments) {
  const std::string root = (device_.path() / "device").string();
  for (const char* bad : {"--gateway 127.0.0.1", "--gateway :25", "--gateway host:99999", "--gateway host:2x",
                          "--quit-after-ms -5", "--no-such-option"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RunZintu("--headless --device-root " + root + " " + bad), 2);
  }
}

}  // namespace
