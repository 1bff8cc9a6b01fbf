#pragma once

// A loopback listener that never accepts and whose accept queue is already
// full: the system drops every further connection request, so a client's
// connect to it waits (for minutes) until the client gives up. Kept in its
// own file because it uses the system socket API, which the Winsock names
// shadow.

#include <cstdint>

class FullListener {
 public:
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  // False when the queue could not be filled (the test cannot run).
  bool Ready() const { return ready_; }
  std::uint16_t Port() const { return port_; }

 private:
  int listener_ = -1;
  int filler_ = -1;  // the one connection the queue holds
  std::uint16_t port_ = 0;
  bool ready_ = false;
};
