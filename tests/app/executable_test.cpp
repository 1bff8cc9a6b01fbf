// The zintu executable's command line: it prepares the device root as
// `make run` asks and ends cleanly when told to.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/settings_store.h"
#include "ui/dialogs/dialog_test_support.h"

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

TEST_F(ExecutableTest, RefusesBadArguments) {
  const std::string root = (device_.path() / "device").string();
  for (const char* bad : {"--gateway 127.0.0.1", "--gateway :25", "--gateway host:99999", "--gateway host:2x",
                          "--quit-after-ms -5", "--no-such-option"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RunZintu("--headless --device-root " + root + " " + bad), 2);
  }
}

}  // namespace
