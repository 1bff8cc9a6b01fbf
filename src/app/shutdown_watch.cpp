#include "app/shutdown_watch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/message.h"
#include "core/sync.h"

namespace {

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

ShutdownWatch::ShutdownWatch(DWORD uiThread, bool takeSignals, std::uint64_t limitMs, EndProcess end)
    : m_uiThread(uiThread), m_limitMs(limitMs), m_end(std::move(end)), m_takeSignals(takeSignals) {
  if (!m_end) m_end = [](int code) { _exit(code); };
  m_wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (m_takeSignals) {
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_signalThread = std::thread([this] { RunSignals(); });
  }
  m_deadlineThread = std::thread([this] { RunDeadline(); });
}

ShutdownWatch::~ShutdownWatch() {
  m_state.Lock()->stop = true;
  SetEvent(m_wake);
  m_deadlineThread.join();
  if (m_signalThread.joinable()) {
    // A watched signal wakes it; the stop flag tells it that is all.
    pthread_kill(m_signalThread.native_handle(), SIGHUP);
    m_signalThread.join();
  }
  CloseHandle(m_wake);
}

void ShutdownWatch::OnSignal(int signal) {
  int count = 0;
  {
    auto state = m_state.Lock();
    if (state->stop) return;
    count = ++state->signals;
  }
  if (count > 1) {
    // Told twice: no more waiting for the tear-down.
    m_end(128 + signal);
    return;
  }
  Arm(0);
  // The UI thread quits as when the window is closed; its loops unwind.
  PostThreadMessage(m_uiThread, WM_QUIT, 0, 0);
}

void ShutdownWatch::Ending(int code) { Arm(code); }

void ShutdownWatch::Arm(int code) {
  {
    auto state = m_state.Lock();
    state->code = code;
    if (state->deadline != 0) return;
    state->deadline = core::NowMs() + m_limitMs;
  }
  SetEvent(m_wake);
}

void ShutdownWatch::RunDeadline() {
  for (;;) {
    DWORD timeout = INFINITE;
    int code = 0;
    bool due = false;
    {
      auto state = m_state.Lock();
      if (state->stop) return;
      if (state->deadline != 0) {
        const std::uint64_t now = core::NowMs();
        due = now >= state->deadline;
        code = state->code;
        if (!due) timeout = static_cast<DWORD>(state->deadline - now);
      }
    }
    if (due) {
      m_end(code);
      return;
    }
    WaitForSingleObject(m_wake, timeout);
  }
}

void ShutdownWatch::RunSignals() {
  const sigset_t set = WatchedSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (m_state.Lock()->stop) return;
    OnSignal(signal);
  }
}
