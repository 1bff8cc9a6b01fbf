#include "sipp_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace rtc_test {
namespace {

bool PortFree(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

// Whether process `pid` holds a UDP socket bound to `port`: the sockets of
// the kernel's UDP table on that port, against the process's open files.
bool HoldsUdpPort(pid_t pid, int port) {
  std::vector<std::string> sockets;
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const std::size_t colon = local.find(':');
    if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
    sockets.push_back("socket:[" + inode + "]");
  }
  if (sockets.empty()) return false;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (std::find(sockets.begin(), sockets.end(), target) != sockets.end()) return true;
  }
  return false;
}

}  // namespace

int FreeUdpPort(bool withPair, const std::vector<int>& taken) {
  // Below the call engine's RTP ports and the kernel's ephemeral ports: a
  // port found free here is not handed to another process's socket before
  // sipp binds it, as an ephemeral one could be.
  constexpr int kFirst = 10000;
  constexpr int kLast = 19990;
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<int> ports(kFirst, kLast);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = ports(pick);
    const int span = withPair ? 4 : 1;
    bool usable = true;
    for (int p = port; usable && p < port + span; ++p) {
      usable = std::find(taken.begin(), taken.end(), p) == taken.end() && PortFree(p);
    }
    if (usable) return port;
  }
  return 0;
}

SippPeer::SippPeer(const std::string& scenario) {
  char pattern[] = "/tmp/sipp_peer_XXXXXX";
  if (!mkdtemp(pattern)) return;
  m_dir = pattern;
  const std::string scenarioPath = m_dir + "/scenario.xml";
  // Written straight to the file: a stream's buffer would keep a copy of
  // the text (which may carry a password a test scans its memory for).
  const int file = open(scenarioPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  std::size_t written = 0;
  while (written < scenario.size()) {
    const ssize_t n = write(file, scenario.data() + written, scenario.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(file);
  if (written != scenario.size()) return;
  // A port found free may still be taken by another process before sipp
  // binds it; sipp then ends at once, and is started again on other ports.
  for (int attempt = 0; attempt < kStartAttempts && m_pid <= 0; ++attempt) Spawn(scenarioPath);
}

void SippPeer::Spawn(const std::string& scenarioPath) {
  // Ports apart from each other: none is held until sipp binds it.
  const int mediaPort = FreeUdpPort(true);
  m_mediaPort = mediaPort;
  std::vector<int> taken = {mediaPort, mediaPort + 1, mediaPort + 2, mediaPort + 3};
  m_sipPort = FreeUdpPort(false, taken);
  taken.push_back(m_sipPort);
  const int controlPort = FreeUdpPort(false, taken);
  const std::string logPath = m_dir + "/output.txt";

  std::vector<std::string> args = {"sipp",
                                   "-sf",
                                   scenarioPath,
                                   "-i",
                                   "127.0.0.1",
                                   "-p",
                                   std::to_string(m_sipPort),
                                   "-mi",
                                   "127.0.0.1",
                                   "-mp",
                                   std::to_string(mediaPort),
                                   "-cp",
                                   std::to_string(controlPort),
                                   "-rtp_echo",
                                   "-m",
                                   "1",
                                   "-nostdin",
                                   "-timeout",
                                   "60s",
                                   "-trace_err",
                                   "-error_file",
                                   m_dir + "/errors.txt"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "sipp", &actions, nullptr, argv.data(), environ) == 0) m_pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  // sipp binds its port before it reads anything; wait (bounded) until it
  // holds it, or has ended because it could not.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (m_pid > 0 && !HoldsUdpPort(m_pid, m_sipPort) && std::chrono::steady_clock::now() < bound) {
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SippPeer::~SippPeer() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (!m_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
}

int SippPeer::Wait(std::chrono::seconds limit) {
  if (m_pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
  return -1;
}

std::string SippPeer::Output() const {
  std::ostringstream out;
  for (const char* name : {"/output.txt", "/errors.txt"}) {
    std::ifstream in(m_dir + name);
    out << in.rdbuf();
  }
  return out.str();
}

}  // namespace rtc_test
