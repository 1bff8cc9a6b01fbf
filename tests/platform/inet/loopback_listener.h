#pragma once

// A plain loopback TCP listener for the socket tests, kept in its own file
// because it uses the system socket API, which the Winsock names shadow.

#include <cstdint>
#include <string>

class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  std::uint16_t Port() const { return port_; }
  // Accepts one connection (real time, at most timeoutMs); -1 on failure.
  int Accept(int timeoutMs = 5000);
  static bool SendAll(int fd, const std::string& bytes);
  // Reads until n bytes or EOF/time-out; returns what was read.
  static std::string Read(int fd, std::size_t n, int timeoutMs = 5000);
  static void Close(int fd);
  // A port on which nothing listens.
  static std::uint16_t UnusedPort();

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};
