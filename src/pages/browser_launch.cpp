#include "pages/browser_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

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

// Reads the opener's output to its end, then reaps it. A desktop without
// a browser says so at length on every try; that belongs in the debug log,
// not on the terminal the client was started from.
void DrainAndReap(int fd, pid_t pid, const std::string& program) {
  constexpr std::size_t kLongestLine = 1024;  // a longer one is logged in pieces
  std::string pending;
  int logged = 0;
  std::size_t not_logged = 0;
  const auto take_line = [&](std::string_view line) {
    if (logged < kMaxLoggedLines) {
      LogOutputLine(program, line);
      ++logged;
    } else {
      not_logged += line.size() + 1;
    }
  };
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      take_line(std::string_view(pending).substr(start, end - start));
    }
    pending.erase(0, start);
    while (pending.size() > kLongestLine) {
      take_line(std::string_view(pending).substr(0, kLongestLine));
      pending.erase(0, kLongestLine);
    }
  }
  close(fd);
  if (!pending.empty()) take_line(pending);
  if (not_logged > 0) {
    LogOutputLine(program, std::to_string(not_logged) + " more bytes of output not logged");
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    LogOutputLine(program, "ended with status " + std::to_string(WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    LogOutputLine(program, "ended by signal " + std::to_string(WTERMSIG(status)));
  }
}

bool SpawnOpener(const std::string& url) {
  std::optional<std::thread> reader = StartOpener("xdg-open", url);
  if (!reader) return false;
  reader->detach();
  return true;
}

}  // namespace

std::optional<std::thread> StartOpener(const std::string& program, const std::string& url) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    LogOutputLine(program, std::string("not started: ") + std::strerror(errno));
    return std::nullopt;
  }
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
  return std::thread(DrainAndReap, pipe_fds[0], pid, program);
}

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
