#include "support/system_probe.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace test_support {

namespace {

// The state letter of /proc/self/task/<tid>/stat (after the name in parentheses).
char ThreadState(long tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// The first number of /proc/self/task/<tid>/syscall: the call it is in.
long CurrentCall(long tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  if (!(in >> number)) return -1;
  return number;
}

// The receive queue of the connection to peer port `peerPort` in state
// `wanted` (hex, as /proc/net/tcp writes it: "01" established, "08" the
// peer closed) in /proc/net/tcp, or -1 when there is none. Lines read
// "sl local rem st tx_queue:rx_queue ...", addresses as HEX_IP:HEX_PORT.
long ReceiveQueue(std::uint16_t peerPort, const char* wanted = "01") {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    if (!(fields >> slot >> local >> remote >> state >> queues)) continue;
    const auto colon = remote.find(':');
    if (colon == std::string::npos || std::stoul(remote.substr(colon + 1), nullptr, 16) != peerPort) continue;
    if (state != wanted) continue;
    const auto split = queues.find(':');
    if (split == std::string::npos) continue;
    return static_cast<long>(std::stoul(queues.substr(split + 1), nullptr, 16));
  }
  return -1;
}

}  // namespace

long SystemThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

bool AwaitBlockedIn(long tid, long number, int capMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
  while (std::chrono::steady_clock::now() < end) {
    if (ThreadState(tid) == 'S' && CurrentCall(tid) == number) return true;
    std::this_thread::yield();
  }
  return false;
}

bool SomeThreadSleepsIn(long number) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    long tid = 0;
    try {
      tid = std::stol(task.path().filename().string());
    } catch (...) {
      continue;
    }
    if (ThreadState(tid) == 'S' && CurrentCall(tid) == number) return true;
  }
  return false;
}

bool AwaitReceiveQueueEmpty(std::uint16_t peerPort, int capMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
  while (std::chrono::steady_clock::now() < end) {
    if (ReceiveQueue(peerPort) == 0) return true;
    std::this_thread::yield();
  }
  return false;
}

bool PeerClosed(std::uint16_t peerPort) { return ReceiveQueue(peerPort, "08") >= 0; }

}  // namespace test_support
