#pragma once

// A loopback peer that accepts one connection and never reads from it:
// whatever the client writes piles up until a blocking send stops. It can
// still write to the client. Kept in its own file because it uses the
// system socket API, which the Winsock names shadow.

#include <cstdint>
#include <string>

class DeafPeer {
 public:
  DeafPeer();
  ~DeafPeer();
  DeafPeer(const DeafPeer&) = delete;
  DeafPeer& operator=(const DeafPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Accepts the client's connection (real time, bounded).
  bool Accept(int timeoutMs = 5000);
  bool Send(const std::string& bytes);

 private:
  int listener_ = -1;
  int connection_ = -1;
  std::uint16_t port_ = 0;
};
