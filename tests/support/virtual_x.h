#pragma once

// A virtual X server (Xvfb) on a free display number, started and ended by
// a test that needs a real display: the SDL phone window, the client ending
// as its display goes. Tests skip where FindBinary finds none.

#include <chrono>
#include <string>

#include <sys/types.h>

class VirtualX {
 public:
  // The Xvfb binary, or empty where the xvfb package is not installed.
  static std::string FindBinary();
  // The bound on a server's start, and on any wait for another process
  // beside it: generous, for a machine running many sanitized tests at once.
  static constexpr std::chrono::seconds kStartLimit{60};

  VirtualX() = default;
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;
  // Ends the server, frozen or not.
  ~VirtualX();

  // Starts a server with one screen of `screen` (width x height x depth)
  // and waits, bounded, until it takes a connection.
  bool Start(const std::string& screen);
  // The server ends and drops every connection (it still removes its lock
  // files, so a later server may take the same number).
  void Kill();
  // The server stops answering (its connections stay open); returns once
  // it has stopped.
  void Freeze();
  // A frozen server answers again, from where it stopped.
  void Thaw();

  // ":<number>", for DISPLAY.
  const std::string& display() const { return m_display; }
  // Whether a top-level window has been mapped on the server.
  bool HasWindow() const;

 private:
  pid_t m_pid = -1;
  std::string m_display;
};
