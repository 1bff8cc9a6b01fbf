// The whole client, as a person uses it, against the test gateway. Each
// figure comes from a fresh process (this program started again with
// --child ...), which starts a gateway with 1,000 or 10,000 generated
// contacts, signs in with keys as a person would and waits for the contact
// list; windowed runs use the SDL window (under a virtual X server when
// there is no display).
//
//  - key to frame after login: Down and Up through the contact tree (100
//    rows down, 100 up, scrolling included), and typing into a chat's input
//    (a letter, then Backspace). Keys come as a person's do: from outside
//    the UI thread, 25 ms after the previous key's frame (a held key
//    repeats slower), so the loop sleeps between them. Each sample runs
//    from the moment the key is sent to the client (the UI thread's
//    wake-up included) to the moment the UI thread has handled it, painted
//    what it changed and shown the frame (in the window: handed it to the
//    X server, which copies it beside the client; when the server had put
//    it in the window is shown beside the rows, not counted); p99 and
//    worst of 400 keys, goal 2 ms each, the first key after the login
//    counted like any other; the median of three runs, each run's worst
//    shown beside it. How late the keyboard's own timer sent a key is the
//    keyboard's, not the client's: it is shown beside the rows, not
//    counted.
//  - the same in the tree under a stream of 3,000 presence changes a
//    second from the gateway: p99 within 50 ms, and the CPU the client
//    spends meanwhile.
//  - resident memory after a login with 1,000 and 10,000 contacts, headless
//    and in the window, within the device's 32 MB.
//  - idle: CPU, wakes and frames shown during the minute after the list is
//    on screen, with the gateway quiet (nothing changes on screen: no CPU
//    to speak of) and with the demo's own presence changes.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "accounts/login_dialog.h"
#include "afx/cedit.h"
#include "afx/cstring.h"
#include "app/client_app.h"
#include "app/main_dlg.h"
#include "contacts/contact_tree.h"
#include "contacts/contacts_dlg.h"
#include "core/device_root.h"
#include "core/input.h"
#include "core/message.h"
#include "display/sdl_display.h"
#include "res/resources.h"
#include "shell/caption_strip.h"
#include "store/contact_store.h"
#include "store/settings_store.h"
#include "support/app_driver.h"
#include "support/ratio_table.h"

namespace {

using bench_support::Goal;
using bench_support::Step;
using Clock = std::chrono::steady_clock;

constexpr double kKeyGoalMs = 2.0;
constexpr int kKeyRuns = 3;
constexpr double kStreamKeyGoalMs = 50.0;
constexpr double kStreamKeyWorstGoalMs = 100.0;
constexpr double kStreamCpuGoal = 50.0;  // % of one core
constexpr int kStreamRate = 3000;
constexpr double kMemoryGoalMb = 32.0;
constexpr double kIdleCpuGoal = 0.05;  // %: 0.0 to one decimal
// A second: the client's own periodic timers (keep-awake 9 s, the list's
// poll 10 s, queue ageing 30 s) and the caption's clock, nothing more.
constexpr double kIdleWakesGoal = 0.35;
constexpr double kIdleFramesGoal = 0.05;  // a second: the clock's minute
constexpr double kLivelyCpuGoal = 0.5;    // % with the demo's changes
constexpr double kLivelyWakesGoal = 3.0;  // a second
constexpr int kKeySamples = 400;
// A person's keys: a held key repeats at most some 20 times a second.
constexpr int kKeyGapMs = 25;
constexpr int kIdleSeconds = 60;

// ---- The application under the driver -----------------------------------------------------

CLoginDialog* Login() {
  CMainDlg* main = GetMainDlg();
  return main ? dynamic_cast<CLoginDialog*>(main->LoginDialog()) : nullptr;
}

bool LoginIdle() {
  CLoginDialog* login = Login();
  return login && login->m_hWnd && ::IsWindowVisible(login->m_hWnd) && !login->IsBusy() &&
         GetMainDlg()->GetDialogStack().Empty() && login->GetLoginState() == CLoginDialog::LoginState::kIdle;
}

// The contact list screen when it is the screen in front.
CContactsDlg* ContactsInFront() {
  CMainDlg* main = GetMainDlg();
  if (!main) return nullptr;
  auto entries = main->GetDialogStack().Snapshot();
  if (entries.empty()) return nullptr;
  auto* contacts = dynamic_cast<CContactsDlg*>(entries.back().dialog);
  return contacts && contacts->m_hWnd && ::IsWindowVisible(contacts->m_hWnd) ? contacts : nullptr;
}

// The list is on screen with every contact of the gateway in its tree.
bool ListShown(int contacts) {
  CContactsDlg* screen = ContactsInFront();
  if (!screen) return false;
  CContactTree& tree = screen->GetTree();
  return tree.m_hWnd && ::IsWindowVisible(tree.m_hWnd) && static_cast<int>(tree.GetCount()) > contacts &&
         ::GetFocus() == tree.m_hWnd;
}

// A fresh device pointed at the gateway on `port`, as a connection test
// that found it would leave it.
std::filesystem::path PrepareDevice(int port) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zintu-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  device_root::SetRoot(root);
  res::RegisterAppResources();
  const CString host = u"127.0.0.1";
  const CString portText = CString::FromUtf8(std::to_string(port));
  WriteServerAndPort(host, portText);
  WriteBuiltInServerAndPort(host, portText);
  WriteConnectType(TRANSPORT_TCP);
  WriteLoginSuccessRecord(1);
  return root;
}

// Keys only: user name, password, Login; then the list.
std::vector<Step> SignInSteps(int contacts) {
  return {
      {"the login screen", [] { return LoginIdle(); }, [] { core::InjectText(u"demo"); }},
      {"down to the password", nullptr, [] { core::InjectKeyPress(VK_DOWN); }},
      {"type the password", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_PASSWORD; },
       [] { core::InjectText(u"demo"); }},
      {"focus on Login",
       [] {
         if (Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN) return true;
         core::InjectKeyPress(VK_DOWN);
         return false;
       },
       [] { core::InjectKeyPress(VK_TSOFT2); }},
      {"the contact list", [contacts] { return ListShown(contacts); }, nullptr},
  };
}

// A step that waits `ms` real milliseconds from the moment it is reached.
Step Pause(const std::string& name, int ms) {
  auto until = std::make_shared<Clock::time_point>();
  return {name,
          [until, ms] {
            if (*until == Clock::time_point{}) *until = Clock::now() + std::chrono::milliseconds(ms);
            return Clock::now() >= *until;
          },
          nullptr};
}

struct Run {
  bench_support::GatewayProcess gateway;
  std::filesystem::path root;
  std::unique_ptr<display::SdlDisplay> screen;
  std::string failure;

  bool Start(const std::string& program, int contacts, bool window, const std::vector<std::string>& more) {
    if (!gateway.Start(program, contacts, more)) {
      failure = "cannot start the gateway " + program;
      return false;
    }
    root = PrepareDevice(gateway.Port());
    if (window) {
      screen = std::make_unique<display::SdlDisplay>();
      display::SdlDisplay::Options look;
      look.decorate = &shell::DrawCaptionStrip;
      if (!screen->Open(look)) {
        failure = "no window";
        return false;
      }
    }
    return true;
  }
  // Runs the application with the driver until its steps are done.
  bool App(std::vector<Step> steps, const std::function<void(bench_support::AppDriver&)>& setUp) {
    bench_support::AppDriver driver(std::move(steps), screen.get(), std::chrono::seconds(240));
    if (setUp) setUp(driver);
    {
      CClientApp app;
      AfxWinMain();
    }
    if (!driver.Finished()) failure = driver.Failure();
    return driver.Finished();
  }
  ~Run() {
    if (screen) screen->Close();
    if (!root.empty()) std::filesystem::remove_all(root);
  }
};

// The UI thread's own CPU time (the sampler runs on it), in ms.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The keyboard: presses arrive from outside the UI thread, as a display's
// events do, one every kKeyGapMs after the previous key's frame was shown.
// When a key is due it notes the moment and wakes the UI thread; the
// sampler injects the key at the loop's next idle moment after that, and
// the key counts from the moment it was sent, so the wake-up is part of
// the sample.
class Keyboard {
 public:
  explicit Keyboard(std::function<void()> wake) : wake_(std::move(wake)), thread_([this] { Run(); }) {}
  ~Keyboard() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void WakeAt(Clock::time_point due) {
    {
      std::lock_guard lock(mutex_);
      due_ = due;
      sent_.reset();
    }
    cv_.notify_all();
  }
  // When the key due last was sent; nothing while it is still to come.
  std::optional<Clock::time_point> Sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (due_ == Clock::time_point{}) {
        cv_.wait(lock);
        continue;
      }
      const Clock::time_point due = due_;
      if (cv_.wait_until(lock, due, [&] { return stop_ || due_ != due; })) continue;
      due_ = Clock::time_point{};
      sent_ = Clock::now();
      lock.unlock();
      wake_();
      lock.lock();
    }
  }

  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable cv_;
  Clock::time_point due_{};
  std::optional<Clock::time_point> sent_;
  bool stop_ = false;
  std::thread thread_;
};

// Key samples: a key is injected at the first idle moment of the UI thread
// after the keyboard sent it, and its sample ends at the idle moment
// after it, once its frame is shown. Every key counts, the first one after
// the login included. In the window a frame is shown when it is handed to
// the X server, which copies it into the window beside the client; when
// the server had done so is noted as well, not counted.
class KeySampler {
 public:
  // press: injects one key (i counts the keys); moved: whether it acted;
  // shown (in the window): waits until the X server put the frame in the
  // window.
  KeySampler(std::function<void(int)> press, std::function<bool()> moved, std::function<bool()> shown)
      : press_(std::move(press)), moved_(std::move(moved)), shown_(std::move(shown)) {}
  // wake: wakes the UI thread's loop (called on the keyboard's thread).
  void Begin(std::function<void()> wake) {
    active_ = true;
    keyboard_ = std::make_unique<Keyboard>(std::move(wake));
    cpuStart_ = CpuSeconds();
    wallStart_ = Clock::now();
    // The first key is due now.
    due_ = wallStart_;
    keyboard_->WakeAt(due_);
  }
  bool Done() const { return !active_; }
  void OnIdle() {
    if (!active_) return;
    const Clock::time_point now = Clock::now();
    if (pending_) {
      const double ms = std::chrono::duration<double, std::milli>(now - sent_).count();
      const double cpu = ThreadCpuMs() - sentCpu_;
      pending_ = false;
      if (!moved_()) ++stuck_;
      samples_.push_back(ms);
      cpuSamples_.push_back(cpu);
      if (shown_ && shown_()) {
        shownSamples_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent_).count());
      }
      if (static_cast<int>(samples_.size()) >= kKeySamples) {
        active_ = false;
        cpu_ = CpuSeconds() - cpuStart_;
        wall_ = std::chrono::duration<double>(now - wallStart_).count();
        keyboard_.reset();
        return;
      }
      due_ = now + std::chrono::milliseconds(kKeyGapMs);
      keyboard_->WakeAt(due_);
      return;
    }
    if (now < due_) return;
    const std::optional<Clock::time_point> sent = keyboard_->Sent();
    if (!sent) return;  // the keyboard is late: the key is not there yet
    pending_ = true;
    lates_.push_back(std::chrono::duration<double, std::milli>(*sent - due_).count());
    wakes_.push_back(std::chrono::duration<double, std::milli>(now - *sent).count());
    sent_ = *sent;
    sentCpu_ = ThreadCpuMs();
    press_(keys_++);
  }
  // "p50 p99 max cpu% stuck", and in the window "shown99 shownmax"
  std::string Report() const {
    std::vector<double> s = samples_, c = cpuSamples_, l = wakes_, k = lates_, v = shownSamples_;
    if (s.empty()) return "";
    std::sort(s.begin(), s.end());
    std::sort(c.begin(), c.end());
    std::sort(l.begin(), l.end());
    std::sort(k.begin(), k.end());
    char line[300];
    std::snprintf(line, sizeof line,
                  "p50=%.4f p99=%.4f max=%.4f cpu99=%.4f cpumax=%.4f wake99=%.4f wakemax=%.4f late99=%.4f latemax=%.4f "
                  "cpu=%.2f stuck=%d n=%zu",
                  s[s.size() / 2], s[s.size() * 99 / 100], s.back(), c[c.size() * 99 / 100], c.back(),
                  l[l.size() * 99 / 100], l.back(), k[k.size() * 99 / 100], k.back(),
                  wall_ > 0 ? 100.0 * cpu_ / wall_ : 0.0, stuck_, s.size());
    std::string report = line;
    if (!v.empty()) {
      std::sort(v.begin(), v.end());
      std::snprintf(line, sizeof line, " shown99=%.4f shownmax=%.4f unshown=%zu", v[v.size() * 99 / 100], v.back(),
                    s.size() - v.size());
      report += line;
    }
    return report;
  }

 private:
  std::function<void(int)> press_;
  std::function<bool()> moved_;
  std::function<bool()> shown_;
  std::unique_ptr<Keyboard> keyboard_;
  bool active_ = false, pending_ = false;
  int keys_ = 0, stuck_ = 0;
  Clock::time_point sent_, due_, wallStart_;
  double cpuStart_ = 0, cpu_ = 0, wall_ = 0, sentCpu_ = 0;
  std::vector<double> samples_, cpuSamples_;
  std::vector<double> wakes_;         // from sent to injected
  std::vector<double> lates_;         // the keyboard's: from due to sent
  std::vector<double> shownSamples_;  // from sent to the X server's report
};

// ---- Child modes ---------------------------------------------------------------------------------

// --child keys N [window] [stream R]: key to frame in the tree (and, without
// a stream, in a chat).
int ChildKeys(const std::string& program, int contacts, bool window, int stream) {
  Run run;
  std::vector<std::string> more{"--quiet"};
  if (stream > 0) more.insert(more.end(), {"--presence-stream", std::to_string(stream)});
  if (!run.Start(program, contacts, window, more)) {
    std::fprintf(stderr, "%s\n", run.failure.c_str());
    return 1;
  }
  HTREEITEM lastCaret = nullptr;
  auto tree = [] { return &ContactsInFront()->GetTree(); };
  std::function<bool()> shown;
  if (run.screen) shown = [&] { return run.screen->WaitUntilShown(); };
  KeySampler treeKeys(
      [&](int i) {
        lastCaret = tree()->GetSelectedItem();
        core::InjectKeyPress((i / 100) % 2 == 0 ? VK_DOWN : VK_UP);
      },
      [&] { return ContactsInFront() && tree()->GetSelectedItem() != lastCaret; }, shown);
  CString lastText;
  auto input = []() -> CEdit* {
    CWnd* focus = CWnd::FromHandlePermanent(::GetFocus());
    return dynamic_cast<CEdit*>(focus);
  };
  KeySampler chatKeys(
      [&](int i) {
        if (CEdit* edit = input()) edit->GetWindowText(lastText);
        if (i % 2 == 0) {
          core::InjectChar(u'a');
        } else {
          core::InjectKeyPress(VK_BACK);
        }
      },
      [&] {
        CEdit* edit = input();
        if (!edit) return false;
        CString now;
        edit->GetWindowText(now);
        return now != lastText;
      },
      shown);
  bench_support::AppDriver* driverRef = nullptr;
  const std::function<void()> wake = [&] { driverRef->Wake(); };
  std::vector<Step> steps = SignInSteps(contacts);
  steps.push_back(Pause("keys enabled", stream > 0 ? 3000 : 1500));
  // Under a stream: the CPU of five seconds without keys first.
  double cpu0 = 0, cpu1 = 0;
  Clock::time_point t0, t1;
  if (stream > 0) {
    steps.push_back({"the stream's CPU", nullptr, [&] {
                       cpu0 = CpuSeconds();
                       t0 = Clock::now();
                     }});
    steps.push_back(Pause("five seconds of stream", 5000));
    steps.push_back({"the stream's CPU measured", nullptr, [&] {
                       cpu1 = CpuSeconds();
                       t1 = Clock::now();
                     }});
  }
  // While keys are sampled the loop wakes only for them and for the
  // client's own work, as it would with a person at the keys.
  steps.push_back({"the tree's keys", nullptr, [&] {
                     driverRef->SetPollMs(0);
                     treeKeys.Begin(wake);
                   }});
  steps.push_back({"every tree sample", [&] { return treeKeys.Done(); }, [&] { driverRef->SetPollMs(5); }});
  if (stream == 0) {
    steps.push_back({"a chat with the first generated contact", [&] { return ContactsInFront() != nullptr; },
                     [&] {
                       HTREEITEM contact = tree()->FindContact(100000);
                       if (contact) tree()->SelectItem(contact);
                       core::InjectKeyPress(VK_RETURN);
                     }});
    steps.push_back({"the chat's input", [&] { return input() != nullptr; }, nullptr});
    steps.push_back(Pause("the chat settles", 500));
    steps.push_back({"the chat's keys", nullptr, [&] {
                       driverRef->SetPollMs(0);
                       chatKeys.Begin(wake);
                     }});
    steps.push_back({"every chat sample", [&] { return chatKeys.Done(); }, [&] { driverRef->SetPollMs(5); }});
  }
  const bool ok = run.App(std::move(steps), [&](bench_support::AppDriver& driver) {
    driverRef = &driver;
    driver.SetIdleHook([&] {
      treeKeys.OnIdle();
      chatKeys.OnIdle();
    });
  });
  if (!ok) {
    std::fprintf(stderr, "the key run did not finish: %s\n", run.failure.c_str());
    return 1;
  }
  std::printf("tree %s\n", treeKeys.Report().c_str());
  if (stream > 0) {
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    std::printf("stream cpu=%.2f seconds=%.1f\n", seconds > 0 ? 100.0 * (cpu1 - cpu0) / seconds : 0.0, seconds);
  }
  if (stream == 0) std::printf("chat %s\n", chatKeys.Report().c_str());
  return 0;
}

// --child memory N [window]: resident memory a second after the list shows.
int ChildMemory(const std::string& program, int contacts, bool window) {
  Run run;
  if (!run.Start(program, contacts, window, {"--quiet"})) {
    std::fprintf(stderr, "%s\n", run.failure.c_str());
    return 1;
  }
  std::vector<Step> steps = SignInSteps(contacts);
  steps.push_back(Pause("a second later", 1000));
  double rss = 0, hwm = 0, heap = 0, arena = 0;
  int threads = 0, stored = 0;
  // Measured while the session runs, its threads and connection included.
  steps.push_back({"measure", nullptr, [&] {
                     stored = GetMainDlg()->Session().Contacts().GetCount();
                     rss = bench_support::ResidentMb();
                     hwm = bench_support::PeakResidentMb();
                     threads = bench_support::ThreadCount();
                     if (std::getenv("ZINTU_BENCH_SMAPS")) {
                       std::system(
                           ("awk '/^[0-9a-f]+-/{name=$6} /^Rss:/{r[name]+=$2} END{for(n in r) print r[n], n}' /proc/" +
                            std::to_string(getpid()) + "/smaps | sort -rn | head -25 1>&2")
                               .c_str());
                     }
                     const struct mallinfo2 m = mallinfo2();
                     heap = static_cast<double>(m.uordblks) / (1024.0 * 1024.0);
                     arena = static_cast<double>(m.arena + m.hblkhd) / (1024.0 * 1024.0);
                   }});
  if (!run.App(std::move(steps), nullptr)) {
    std::fprintf(stderr, "login did not finish: %s\n", run.failure.c_str());
    return 1;
  }
  std::printf("memory rss=%.2f hwm=%.2f heap=%.2f arena=%.2f threads=%d records=%d\n", rss, hwm, heap, arena, threads,
              stored);
  return 0;
}

bool g_idleOver = false;
void IdleOver(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  g_idleOver = true;
}

// --child idle [window] [lively]: a minute after the list is on screen.
int ChildIdle(const std::string& program, bool window, bool lively) {
  constexpr int kContacts = 1000;
  Run run;
  std::vector<std::string> more;
  if (!lively) more.push_back("--quiet");
  if (!run.Start(program, kContacts, window, more)) {
    std::fprintf(stderr, "%s\n", run.failure.c_str());
    return 1;
  }
  bench_support::AppDriver* driverRef = nullptr;
  double cpu0 = 0, cpu1 = 0;
  std::uint64_t wakes0 = 0, wakes1 = 0, frames0 = 0, frames1 = 0;
  Clock::time_point t0, t1;
  std::vector<Step> steps = SignInSteps(kContacts);
  steps.push_back(Pause("the list settles", 2000));
  steps.push_back({"start", nullptr, [&] {
                     g_idleOver = false;
                     // From here the driver looks at its steps only when
                     // something wakes the loop: the minute ends on a timer.
                     driverRef->SetPollMs(0);
                     ::SetTimer(nullptr, 0, kIdleSeconds * 1000, &IdleOver);
                     cpu0 = CpuSeconds();
                     wakes0 = driverRef->Wakes();
                     frames0 = run.screen ? run.screen->FramesShown() : 0;
                     t0 = Clock::now();
                   }});
  steps.push_back({"a minute later", [] { return g_idleOver; },
                   [&] {
                     cpu1 = CpuSeconds();
                     wakes1 = driverRef->Wakes();
                     frames1 = run.screen ? run.screen->FramesShown() : 0;
                     t1 = Clock::now();
                     driverRef->SetPollMs(5);
                   }});
  if (!run.App(std::move(steps), [&](bench_support::AppDriver& driver) { driverRef = &driver; })) {
    std::fprintf(stderr, "the idle run did not finish: %s\n", run.failure.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(t1 - t0).count();
  std::printf("idle cpu=%.4f wakes=%.4f frames=%.4f seconds=%.1f\n", 100.0 * (cpu1 - cpu0) / seconds,
              static_cast<double>(wakes1 - wakes0) / seconds, static_cast<double>(frames1 - frames0) / seconds,
              seconds);
  return 0;
}

// ---- The parent: runs the children and fills the table -------------------------------------------

// Output lines of a child, by their first word ("tree", "chat", "memory",
// "idle"), each a map of key=value; empty when the child failed.
std::map<std::string, std::map<std::string, double>> RunChild(const std::string& args, bool window) {
  std::error_code error;
  const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
  std::string command = "'" + self + "' --child " + args;
  if (window) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) command = "xvfb-run -a -s '-screen 0 800x800x24' " + command;
  }
  std::map<std::string, std::map<std::string, double>> out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    char word[32];
    int used = 0;
    if (std::sscanf(line, "%31s%n", word, &used) != 1) continue;
    const std::string first = word;
    if (first != "tree" && first != "chat" && first != "memory" && first != "idle" && first != "stream") {
      std::fputs(line, stderr);
      continue;
    }
    std::map<std::string, double> values;
    const char* p = line + used;
    char key[32];
    double value = 0;
    int n = 0;
    while (std::sscanf(p, " %31[^=]=%lf%n", key, &value, &n) == 2) {
      values[key] = value;
      p += n;
    }
    out[first] = values;
  }
  if (pclose(pipe) != 0) out.clear();
  return out;
}

// The same keyboard waking a thread that does nothing else, in this
// process: what the machine's scheduler alone adds to every key now.
struct BareWake {
  double p99 = 0, worst = 0;
};
BareWake MeasureBareWake() {
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
  Keyboard keyboard([&] {
    {
      std::lock_guard lock(mutex);
      woken = true;
    }
    cv.notify_all();
  });
  std::vector<double> waits;
  for (int i = 0; i < kKeySamples; ++i) {
    keyboard.WakeAt(Clock::now() + std::chrono::milliseconds(kKeyGapMs));
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return woken; });
    woken = false;
    const Clock::time_point now = Clock::now();
    waits.push_back(std::chrono::duration<double, std::milli>(now - keyboard.Sent().value_or(now)).count());
  }
  std::sort(waits.begin(), waits.end());
  return {waits[waits.size() * 99 / 100], waits.back()};
}
BareWake g_bareWake;

void KeyRows(const std::string& what, const std::map<std::string, double>* figures, double goal, double worstGoal) {
  if (!figures || figures->count("p99") == 0) {
    bench_support::RecordFailure(what + ", p99", "ms", goal, "the run failed");
    bench_support::RecordFailure(what + ", worst", "ms", worstGoal, "the run failed");
    return;
  }
  const auto& f = *figures;
  // The UI thread's own CPU per key and its wake-up beside the wall time,
  // and the wake-up of a bare thread on this machine now: on a machine
  // shared with other work, the tail of the wall time is mostly waiting
  // for a core.
  std::string note =
      "median " + std::to_string(f.at("p50")).substr(0, 5) + " ms, UI thread CPU p99 " +
      std::to_string(f.at("cpu99")).substr(0, 5) + " ms, wake-up p99 " + std::to_string(f.at("wake99")).substr(0, 5) +
      " ms (a bare thread's " + std::to_string(g_bareWake.p99).substr(0, 5) + " ms), " +
      std::to_string(static_cast<int>(f.at("n"))) + " keys in each of " + std::to_string(kKeyRuns) + " runs";
  if (f.at("stuck") > 0) note += ", " + std::to_string(static_cast<int>(f.at("stuck"))) + " keys did nothing";
  // In the window: when the X server had put the frame in the window, not
  // counted (the server copies beside the client).
  std::string shown, shownWorst;
  if (f.count("shown99")) {
    shown = "; in the window by the X server p99 " + std::to_string(f.at("shown99")).substr(0, 5) + " ms";
    shownWorst = "; in the window by the X server at worst " + std::to_string(f.at("shownmax")).substr(0, 5) + " ms";
    if (f.at("unshown") > 0) shown += " (" + std::to_string(static_cast<int>(f.at("unshown"))) + " never reported)";
  }
  bench_support::Record(what + ", p99", f.at("p99"), "ms", Goal::kAtMost, goal, note + shown);
  std::string runs;
  for (int i = 0; f.count("max" + std::to_string(i)); ++i) {
    runs += (i ? " / " : "") + std::to_string(f.at("max" + std::to_string(i))).substr(0, 5);
  }
  bench_support::Record(
      what + ", worst", f.at("max"), "ms", Goal::kAtMost, worstGoal,
      "the runs' worst " + runs + " ms; UI thread CPU worst " + std::to_string(f.at("cpumax")).substr(0, 5) +
          " ms, wake-up worst " + std::to_string(f.at("wakemax")).substr(0, 5) + " ms (a bare thread's " +
          std::to_string(g_bareWake.worst).substr(0, 5) + " ms); the keyboard's timer, not counted: " +
          std::to_string(f.at("latemax")).substr(0, 5) + " ms late at worst" + shownWorst);
}

const std::map<std::string, double>* Find(const std::map<std::string, std::map<std::string, double>>& out,
                                          const std::string& key) {
  auto it = out.find(key);
  return it == out.end() ? nullptr : &it->second;
}

// The key rows come from three fresh runs: each figure is the median of the
// three, and each run's worst key is shown beside it. On a virtual machine
// the host can take a core away for milliseconds at any moment (the guest
// counts that as the thread's own CPU); one run's single worst key cannot
// tell that from the client's own time, the median of three can. A run
// that fails fails its rows.
std::map<std::string, std::map<std::string, double>> RunKeyChildren(const std::string& args, bool window) {
  std::vector<std::map<std::string, std::map<std::string, double>>> runs;
  for (int i = 0; i < kKeyRuns; ++i) runs.push_back(RunChild(args, window));
  std::map<std::string, std::map<std::string, double>> merged;
  for (const char* key : {"tree", "chat", "stream"}) {
    std::map<std::string, std::vector<double>> values;
    bool every = true;
    for (const auto& run : runs) {
      const auto* f = Find(run, key);
      every = every && f;
      if (!every) break;
      for (const auto& [name, value] : *f) values[name].push_back(value);
    }
    if (!every) continue;
    auto& out = merged[key];
    for (auto& [name, v] : values) {
      std::sort(v.begin(), v.end());
      out[name] = v[v.size() / 2];
    }
    for (std::size_t i = 0; i < runs.size() && out.count("max"); ++i) {
      out["max" + std::to_string(i)] = Find(runs[i], key)->at("max");
    }
  }
  return merged;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string gatewayProgram = bench_support::GatewayProgram(argv[0]);
  if (argc >= 3 && !std::strcmp(argv[1], "--child")) {
    auto has = [&](const char* word) {
      for (int i = 2; i < argc; ++i)
        if (!std::strcmp(argv[i], word)) return true;
      return false;
    };
    auto after = [&](const char* word) {
      for (int i = 2; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], word)) return std::atoi(argv[i + 1]);
      return 0;
    };
    const std::string mode = argv[2];
    if (mode == "keys") return ChildKeys(gatewayProgram, after("keys"), has("window"), after("stream"));
    if (mode == "memory") return ChildMemory(gatewayProgram, after("memory"), has("window"));
    if (mode == "idle") return ChildIdle(gatewayProgram, has("window"), has("lively"));
    return 2;
  }

  g_bareWake = MeasureBareWake();
  for (bool window : {false, true}) {
    const std::string where = window ? "window" : "headless";
    for (int contacts : {1000, 10000}) {
      const auto out = RunKeyChildren("keys " + std::to_string(contacts) + (window ? " window" : ""), window);
      const std::string n = contacts == 1000 ? "1,000" : "10,000";
      KeyRows("key to frame, tree, " + n + " contacts, " + where, Find(out, "tree"), kKeyGoalMs, kKeyGoalMs);
      if (contacts == 1000) KeyRows("key to frame, chat view, " + where, Find(out, "chat"), kKeyGoalMs, kKeyGoalMs);
    }
  }
  {
    const auto out = RunKeyChildren("keys 1000 stream " + std::to_string(kStreamRate), false);
    const auto* tree = Find(out, "tree");
    const auto* cpu = Find(out, "stream");
    KeyRows("key to frame, tree, 3,000 presence/s", tree, kStreamKeyGoalMs, kStreamKeyWorstGoalMs);
    if (cpu) {
      bench_support::Record("CPU under 3,000 presence/s", cpu->at("cpu"), "%", Goal::kAtMost, kStreamCpuGoal,
                            "of one core, the client's threads, 5 s without keys");
    } else {
      bench_support::RecordFailure("CPU under 3,000 presence/s", "%", kStreamCpuGoal, "the run failed");
    }
  }
  for (bool window : {false, true}) {
    for (int contacts : {1000, 10000}) {
      const auto out = RunChild("memory " + std::to_string(contacts) + (window ? " window" : ""), window);
      const std::string what = std::string(window ? "resident memory, window, " : "resident memory, headless, ") +
                               std::to_string(contacts) + " contacts";
      const auto* f = Find(out, "memory");
      if (!f) {
        bench_support::RecordFailure(what, "MB", kMemoryGoalMb, "the run failed");
        continue;
      }
      bench_support::Record(what, f->at("rss"), "MB", Goal::kAtMost, kMemoryGoalMb,
                            "peak " + std::to_string(static_cast<int>(f->at("hwm") + 0.5)) + " MB, " +
                                std::to_string(static_cast<int>(f->at("threads"))) + " threads, " +
                                std::to_string(static_cast<int>(f->at("records"))) + " records");
    }
  }
  for (bool lively : {false, true}) {
    const auto out = RunChild(std::string("idle window") + (lively ? " lively" : ""), true);
    const std::string how = lively ? "with the demo's changes" : "quiet gateway";
    const auto* f = Find(out, "idle");
    const double cpuGoal = lively ? kLivelyCpuGoal : kIdleCpuGoal;
    const double wakesGoal = lively ? kLivelyWakesGoal : kIdleWakesGoal;
    if (!f) {
      bench_support::RecordFailure("idle CPU after login, " + how, "%", cpuGoal, "the run failed");
      bench_support::RecordFailure("idle wakes after login, " + how, "/s", wakesGoal, "the run failed");
      continue;
    }
    bench_support::Record("idle CPU after login, " + how, f->at("cpu"), "%", Goal::kAtMost, cpuGoal,
                          "the minute after the list shows, window");
    bench_support::Record("idle wakes after login, " + how, f->at("wakes"), "/s", Goal::kAtMost, wakesGoal);
    if (!lively) {
      bench_support::Record("idle frames shown after login, quiet gateway", f->at("frames"), "/s", Goal::kAtMost,
                            kIdleFramesGoal, "the caption's clock");
    }
  }
  return bench_support::Main(argc, argv, "bench_client");
}
