#pragma once

// Running the whole client inside a benchmark program: a test gateway in a
// child process, and a driver that takes the UI thread's idle moments to act
// the way a person would (keys, typed text), step after step. In the window
// the driver passes every wait and idle moment on to the SDL display, so
// frames are shown as in a normal run.

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/event_source.h"

namespace bench_support {

// zintu-gateway --port 0 --contacts N [more...], found through ZINTU_GATEWAY
// or next to the program's build folder. Ended when this object goes.
class GatewayProcess {
 public:
  GatewayProcess() = default;
  GatewayProcess(const GatewayProcess&) = delete;
  GatewayProcess& operator=(const GatewayProcess&) = delete;
  ~GatewayProcess();
  // False when it cannot be started or does not report its port in 10 s.
  bool Start(const std::string& program, int extraContacts, const std::vector<std::string>& more = {});
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Step {
  std::string name;
  std::function<bool()> ready;  // null: ready at once
  std::function<void()> act;    // null: nothing to do
};

class AppDriver : public core::EventSource {
 public:
  // inner: the display's event source (null headless).
  AppDriver(std::vector<Step> steps, core::EventSource* inner, std::chrono::seconds budget);
  ~AppDriver() override;

  void Wait(std::uint64_t deadline) override;
  void Wake() override;
  void OnIdle() override;
  void PollInput() override;
  // Between two slices of a busy queue: the frame is shown and the idle
  // hook runs (a key sampler), but no step is looked at.
  void OnFrame() override;

  // Called at every idle moment, after the frame is shown and before the
  // steps are looked at.
  void SetIdleHook(std::function<void()> hook) { hook_ = std::move(hook); }
  // How often a waiting loop looks at the steps again (ms); 0: only when
  // something wakes it (an idle measurement ends on a timer of its own).
  void SetPollMs(unsigned ms) { pollMs_ = ms; }
  // Waits of the UI thread that ended so far.
  std::uint64_t Wakes() const { return wakes_; }

  bool Finished() const { return finished_; }
  std::string Failure() const;

 private:
  std::vector<Step> steps_;
  core::EventSource* inner_;
  std::function<void()> hook_;
  std::size_t next_ = 0;
  bool finished_ = false;
  bool quitPosted_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  unsigned pollMs_ = 5;
  std::uint64_t wakes_ = 0;
};

// This process now: resident and peak resident memory in MB, and threads.
double ResidentMb();
double PeakResidentMb();
int ThreadCount();

// The gateway program: ZINTU_GATEWAY, else beside this build's tools.
std::string GatewayProgram(const char* argv0);

}  // namespace bench_support
