/*
 * Runs Xvfb as a child process and talks to it through signals and short X connections. Start
 * learns the display number over a pipe, then tries connections until one is taken. A positive
 * m_pid means there is a child to signal and reap; Kill sets it back to -1, which turns later
 * calls to Kill, Freeze and Thaw into no-ops.
 */
#include "support/virtual_x.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

std::string VirtualX::FindBinary() {
  for (const char* p : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb", "/bin/Xvfb"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return {};
}

VirtualX::~VirtualX() {
  // A stopped process does not act on SIGTERM until it is continued, so without this the waitpid
  // in Kill would hang.
  if (m_pid > 0) kill(m_pid, SIGCONT);
  Kill();
}

bool VirtualX::Start(const std::string& screen) {
  const std::string binary = FindBinary();
  if (binary.empty()) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  m_pid = fork();
  if (m_pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // -displayfd: the server picks a free display and writes its number.
    execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    // Reached when execl fails; _exit skips the exit handlers and buffers copied from the parent.
    _exit(127);
  }
  // With the parent's write end open, a child that dies early would give no end of file, and poll
  // would wait out its limit.
  close(fds[1]);
  if (m_pid < 0) {
    close(fds[0]);
    return false;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const int startMs = static_cast<int>(std::chrono::milliseconds(kStartLimit).count());
  while (poll(&p, 1, startMs) > 0) {
    char c;
    // Digits come in byte by byte up to the newline: "99\n" gives ":99". End of file before a
    // digit leaves the number empty, and Start fails.
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return false;
  m_display = ":" + number;
  // Ready once it takes a connection (another process: real time, bounded).
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    if (Display* dpy = XOpenDisplay(m_display.c_str())) {
      XCloseDisplay(dpy);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void VirtualX::Kill() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
}

void VirtualX::Freeze() {
  if (m_pid <= 0 || kill(m_pid, SIGSTOP) != 0) return;
  // Returns once the server has stopped: nothing sent after this is taken.
  int status = 0;
  // WUNTRACED makes waitpid report a stop as well as an exit; a wait cut short by a signal is
  // repeated.
  while (waitpid(m_pid, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
}

void VirtualX::Thaw() {
  if (m_pid > 0) kill(m_pid, SIGCONT);
}

bool VirtualX::HasWindow() const {
  Display* dpy = XOpenDisplay(m_display.c_str());
  if (!dpy) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  bool shown = false;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !shown; ++i) {
      XWindowAttributes attributes;
      shown = XGetWindowAttributes(dpy, children[i], &attributes) && attributes.map_state == IsViewable;
    }
    if (children) XFree(children);
  }
  XCloseDisplay(dpy);
  return shown;
}
