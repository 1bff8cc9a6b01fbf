#include "pages/browser_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "store/debug_log.h"

extern char** environ;

namespace browser_launch {
namespace {

Guarded<Launcher> g_launcher;  // empty: the default

bool StartsWithNoCase(const CString& text, std::u16string_view prefix) {
  if (text.GetLength() < static_cast<int>(prefix.size())) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[static_cast<int>(i)];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Each line the opener wrote, with control characters shown as "?" so
// that a line stays one line of the log.
void LogOutputLine(const std::string& program, std::string_view line) {
  std::string text = program + ": ";
  for (const char c : line) text += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? '?' : c;
  WriteBugLog(text.c_str());
}

// The opener's output, line by line, into the debug log. A desktop without
// a browser says so at length on every try; that belongs in the debug log,
// not on the terminal the client was started from.
class OutputLog {
 public:
  explicit OutputLog(std::string program) : program_(std::move(program)) {}

  void Take(const char* data, std::size_t size) {
    constexpr std::size_t kLongestLine = 1024;  // a longer one is logged in pieces
    pending_.append(data, size);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      Line(std::string_view(pending_).substr(start, end - start));
    }
    pending_.erase(0, start);
    while (pending_.size() > kLongestLine) {
      Line(std::string_view(pending_).substr(0, kLongestLine));
      pending_.erase(0, kLongestLine);
    }
  }

  // The last line without its newline, and what was not logged.
  void Finish() {
    if (!pending_.empty()) Line(pending_);
    pending_.clear();
    if (notLogged_ > 0) LogOutputLine(program_, std::to_string(notLogged_) + " more bytes of output not logged");
  }

  const std::string& program() const { return program_; }

 private:
  void Line(std::string_view line) {
    if (logged_ < kMaxLoggedLines) {
      LogOutputLine(program_, line);
      ++logged_;
    } else {
      notLogged_ += line.size() + 1;
    }
  }

  std::string program_;
  std::string pending_;
  int logged_ = 0;
  std::size_t notLogged_ = 0;
};

// One opener, from its start until it has ended (or is no longer watched).
struct OpenerWatch {
  pid_t pid = -1;
  int output = -1;  // the read end of its output, non-blocking
  int exited = -1;  // readable once it has ended (a pidfd); -1 where there is none
  int stop = -1;    // an eventfd: stop watching
  std::string program;
  std::thread thread;
  bool done = false;
};

// Takes what is in the pipe now, without waiting. False at its end (every
// writer has closed it) or on an error.
bool ReadAvailable(int fd, OutputLog& log) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      log.Take(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void LogStatus(const std::string& program, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    LogOutputLine(program, "ended with status " + std::to_string(WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    LogOutputLine(program, "ended by signal " + std::to_string(WTERMSIG(status)));
  }
}

// Watches one opener until it ends or the watch is stopped. It is reaped
// when it ends, not when its output does: a browser it started in the
// background holds the pipe for as long as the browser runs, and what the
// browser writes there is not the opener's to log.
void RunWatch(OpenerWatch* watch) {
  OutputLog log(watch->program);
  bool outputOpen = true;
  bool reaped = false;
  int status = 0;
  for (;;) {
    // Without a pidfd (an old kernel) the end is looked for now and then.
    const int pollMs = watch->exited >= 0 ? -1 : 100;
    pollfd fds[3] = {
        {watch->stop, POLLIN, 0}, {watch->exited, POLLIN, 0}, {outputOpen ? watch->output : -1, POLLIN, 0}};
    const int ready = poll(fds, 3, pollMs);
    if (ready < 0 && errno != EINTR) {
      LogOutputLine(watch->program, std::string("cannot watch: ") + std::strerror(errno));
      break;
    }
    if (fds[2].revents != 0 && !ReadAvailable(watch->output, log)) outputOpen = false;
    if (watch->exited < 0 || fds[1].revents != 0) {
      const pid_t got = waitpid(watch->pid, &status, WNOHANG);
      if (got == watch->pid || (got < 0 && errno == ECHILD)) {
        reaped = got == watch->pid;
        // All it wrote is in the pipe by now.
        if (outputOpen) ReadAvailable(watch->output, log);
        break;
      }
    }
    if (fds[0].revents != 0) {
      if (outputOpen) ReadAvailable(watch->output, log);
      LogOutputLine(watch->program, "still running; left to itself");
      break;
    }
  }
  log.Finish();
  if (reaped) LogStatus(watch->program, status);
}

// The openers being watched. Stopped and joined when the program ends, if
// nobody did so before.
class Openers {
 public:
  ~Openers() { Stop(); }

  std::optional<pid_t> Add(pid_t pid, int output, const std::string& program) {
    auto w = std::make_unique<OpenerWatch>();
    w->pid = pid;
    w->output = output;
    w->program = program;
    w->exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    w->stop = eventfd(0, EFD_CLOEXEC);
    if (w->stop < 0) {
      // Unwatched, it would be neither logged nor reaped: it is ended.
      LogOutputLine(program, std::string("cannot be watched: ") + std::strerror(errno));
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      Close(*w);
      return std::nullopt;
    }
    OpenerWatch* raw = w.get();
    std::lock_guard lock(mutex_);
    JoinDone();
    raw->thread = std::thread([this, raw] {
      RunWatch(raw);
      std::lock_guard done(mutex_);
      raw->done = true;
      changed_.notify_all();
    });
    watches_.push_back(std::move(w));
    return pid;
  }

  void WaitAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
      for (const auto& w : watches_) {
        if (!w->done) return false;
      }
      return true;
    });
    JoinDone();
  }

  void Stop() {
    std::vector<std::unique_ptr<OpenerWatch>> stopped;
    {
      std::lock_guard lock(mutex_);
      stopped.swap(watches_);
    }
    for (const auto& w : stopped) {
      const std::uint64_t one = 1;
      if (write(w->stop, &one, sizeof one) != sizeof one) {
        // An eventfd that cannot be raised is full: it is raised already.
      }
    }
    for (const auto& w : stopped) {
      w->thread.join();
      Close(*w);
    }
  }

 private:
  static void Close(OpenerWatch& w) {
    for (int* fd : {&w.output, &w.exited, &w.stop}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  // Under the lock: the watches that have ended go.
  void JoinDone() {
    for (auto it = watches_.begin(); it != watches_.end();) {
      if (!(*it)->done) {
        ++it;
        continue;
      }
      (*it)->thread.join();
      Close(**it);
      it = watches_.erase(it);
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<OpenerWatch>> watches_;
};

Openers& TheOpeners() {
  static Openers openers;
  return openers;
}

bool SpawnOpener(const std::string& url) { return StartOpener("xdg-open", url).has_value(); }

}  // namespace

std::optional<pid_t> StartOpener(const std::string& program, const std::string& url) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    LogOutputLine(program, std::string("not started: ") + std::strerror(errno));
    return std::nullopt;
  }
  // Only our end waits for nothing: the opener writes as programs do.
  fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  std::string arg0 = program;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (error != 0) {
    close(pipe_fds[0]);
    LogOutputLine(program, std::string("not started: ") + std::strerror(error));
    return std::nullopt;
  }
  return TheOpeners().Add(pid, pipe_fds[0], program);
}

void WaitForOpeners() { TheOpeners().WaitAll(); }

void StopOpeners() { TheOpeners().Stop(); }

bool IsBrowsableUrl(const CString& url) {
  int prefix = 0;
  if (StartsWithNoCase(url, u"http://")) {
    prefix = 7;
  } else if (StartsWithNoCase(url, u"https://")) {
    prefix = 8;
  } else {
    return false;
  }
  if (url.GetLength() <= prefix) return false;
  const char16_t first_host = url[prefix];
  if (first_host == u'/' || first_host == u'-' || first_host == u'?' || first_host == u'#') return false;
  for (int i = 0; i < url.GetLength(); ++i) {
    const char16_t c = url[i];
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

void SetLauncher(Launcher launcher) { *g_launcher.Lock() = std::move(launcher); }

bool OpenUrl(const CString& url) {
  if (!IsBrowsableUrl(url)) return false;
  const Launcher launcher = *g_launcher.Lock();
  const std::string bytes = url.ToUtf8();
  return launcher ? launcher(bytes) : SpawnOpener(bytes);
}

}  // namespace browser_launch
