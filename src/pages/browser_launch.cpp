#include "pages/browser_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <utility>

#include "core/guarded.h"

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

bool SpawnOpener(const std::string& url) {
  const char* program = "xdg-open";
  std::string arg0 = program;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the address to the browser and ends; reap it so it
  // does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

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
