/*
 * Runs a script of steps inside the UI thread's own message loop, starts and stops a gateway child
 * process, and reads this process's memory and thread figures from /proc. The driver installs
 * itself as the thread's event source and passes calls on to an inner source if it has one. Idle
 * moments move the script on. Its end or the spent time budget posts the quit message, and Failure
 * then names the step left waiting.
 */
#include "support/app_driver.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/clock.h"
#include "core/message.h"

namespace bench_support {

GatewayProcess::~GatewayProcess() {
  // A failed fork leaves -1 here, and kill(-1) would signal every process this user may signal.
  // The wait reaps the child, so no zombie stays behind.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

bool GatewayProcess::Start(const std::string& program, int extraContacts, const std::vector<std::string>& more) {
  int out[2];
  if (pipe(out) != 0) return false;
  const std::string count = std::to_string(extraContacts);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // Its request log would fill the pipe: only the first lines are read.
    std::vector<std::string> args{program, "--port", "0", "--contacts", count};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must be complete first: growing it
    // later could move them.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held this write end, the reads below would never see end of file after the
  // child exits.
  close(out[1]);
  // The first line that names the port; the rest of its output is drained
  // by a thread so the gateway never blocks on a full pipe.
  FILE* in = fdopen(out[0], "r");
  char line[256];
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (port_ == 0 && std::chrono::steady_clock::now() < limit && std::fgets(line, sizeof line, in)) {
    unsigned p = 0;
    if (std::sscanf(line, "zintu-gateway listening on 127.0.0.1:%u", &p) == 1) port_ = static_cast<int>(p);
  }
  std::thread([in] {
    char buf[4096];
    while (std::fread(buf, 1, sizeof buf, in) > 0) {
    }
    std::fclose(in);
  }).detach();
  return port_ != 0;
}

AppDriver::AppDriver(std::vector<Step> steps, core::EventSource* inner, std::chrono::seconds budget)
    : steps_(std::move(steps)), inner_(inner), deadline_(std::chrono::steady_clock::now() + budget) {
  core::SetThreadEventSource(this);
}

AppDriver::~AppDriver() { core::SetThreadEventSource(inner_); }

void AppDriver::Wait(std::uint64_t deadline) {
  ++wakes_;
  if (pollMs_ > 0) deadline = std::min<std::uint64_t>(deadline, core::NowMs() + pollMs_);
  if (inner_) {
    // The display waits on its own events; a wake reaches it as one.
    inner_->Wait(deadline);
    return;
  }
  std::unique_lock lock(mutex_);
  const DWORD timeout = core::RealTimeoutUntil(deadline);
  if (timeout == INFINITE) {
    // A Wake that came before this wait is not lost: the flag is already set, so the wait returns
    // at once.
    cv_.wait(lock, [&] { return woken_; });
  } else {
    cv_.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return woken_; });
  }
  woken_ = false;
}

void AppDriver::Wake() {
  if (inner_) {
    inner_->Wake();
    return;
  }
  std::lock_guard lock(mutex_);
  woken_ = true;
  cv_.notify_all();
}

void AppDriver::PollInput() {
  if (inner_) inner_->PollInput();
}

void AppDriver::OnFrame() {
  if (inner_) inner_->OnFrame();
  if (!quitPosted_ && hook_) hook_();
}

void AppDriver::OnIdle() {
  if (inner_) inner_->OnIdle();
  if (quitPosted_) return;
  if (hook_) hook_();
  // With 3 steps, next_ is 3 once the last is taken, so the next idle moment ends the run as
  // finished, even past the deadline.
  if (next_ >= steps_.size() || std::chrono::steady_clock::now() > deadline_) {
    finished_ = next_ >= steps_.size();
    quitPosted_ = true;
    ::PostQuitMessage(0);
    return;
  }
  Step& step = steps_[next_];
  // A step that is not ready keeps its place and is asked again at the next idle moment.
  if (step.ready && !step.ready()) return;
  ++next_;  // before acting: an action may run a modal loop of its own
  if (step.act) step.act();
}

std::string AppDriver::Failure() const {
  if (finished_) return {};
  if (next_ < steps_.size()) return "timed out waiting for: " + steps_[next_].name;
  return "timed out";
}

namespace {
double StatusMb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(status, line)) {
    // A value of 20480 kB gives 20: strtod skips the blanks and stops at the unit.
    if (line.compare(0, n, key) == 0) return std::strtod(line.c_str() + n, nullptr) / 1024.0;
  }
  return 0;
}
}  // namespace

double ResidentMb() { return StatusMb("VmRSS:"); }
double PeakResidentMb() { return StatusMb("VmHWM:"); }

int ThreadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

std::string GatewayProgram(const char* argv0) {
  if (const char* env = std::getenv("ZINTU_GATEWAY"); env && *env) return env;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  // A program at build/bench/x gives build/tools/gateway/zintu-gateway.
  return (self.parent_path().parent_path() / "tools" / "gateway" / "zintu-gateway").string();
}

}  // namespace bench_support
