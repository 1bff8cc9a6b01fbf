#pragma once

// ShutdownWatch: the client ends, within a bound, when it is told to.
//
// SIGTERM, SIGINT and SIGHUP are taken by a thread of the watch (they are
// blocked in every other thread, so none is interrupted inside the display
// library). The first asks the UI thread to quit, as closing the window
// does, and starts the shutdown deadline; a second one ends the process at
// once. Once the UI loop has ended, Ending() starts the deadline as well.
// When the deadline passes before the process has ended by itself (its
// tear-down waiting on an X server that has gone, say), the process ends
// there and then: nothing is left to save at that point, and a process
// that spins until it is killed helps nobody.
//
// The deadline is measured on the platform clock.

#include <cstdint>
#include <functional>
#include <thread>

#include "core/guarded.h"
#include "core/win_types.h"

class ShutdownWatch {
 public:
  static constexpr std::uint64_t kDefaultLimitMs = 5000;
  // How the process is ended when the deadline passes or a second signal
  // comes: by default _exit with the code.
  using EndProcess = std::function<void(int code)>;

  // Starts the deadline's thread. With `takeSignals`, also blocks the three
  // signals in the calling thread (and so in every thread started after:
  // construct it before any other) and starts the thread that takes them.
  ShutdownWatch(DWORD uiThread, bool takeSignals, std::uint64_t limitMs = kDefaultLimitMs, EndProcess end = nullptr);
  ~ShutdownWatch();
  ShutdownWatch(const ShutdownWatch&) = delete;
  ShutdownWatch& operator=(const ShutdownWatch&) = delete;

  // A signal of the three arrived (the signal thread calls it; tests too).
  void OnSignal(int signal);
  // The UI loop has ended with `code`: the process must end by the
  // deadline (the one already running, or one starting now).
  void Ending(int code);

 private:
  void Arm(int code);
  void RunDeadline();
  void RunSignals();

  const DWORD m_uiThread;
  const std::uint64_t m_limitMs;
  EndProcess m_end;
  struct State {
    std::uint64_t deadline = 0;  // 0: none yet
    int code = 0;
    int signals = 0;
    bool stop = false;
  };
  Guarded<State> m_state;
  HANDLE m_wake = nullptr;
  std::thread m_deadlineThread;
  bool m_takeSignals = false;
  std::thread m_signalThread;
};
