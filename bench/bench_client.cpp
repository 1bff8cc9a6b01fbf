// The whole client, as a person uses it, against the test gateway. Each
// figure comes from a fresh process (this program started again with
// --child ...), which starts a gateway with 1,000 or 10,000 generated
// contacts, signs in with keys as a person would and waits for the contact
// list; windowed runs use the SDL window (under a virtual X server when
// there is no display).
//
//  - key to frame after login: Down and Up through the contact tree (100
//    rows down, 100 up, scrolling included), and typing into a chat's input
//    (a letter, then Backspace) once 1,000 messages from the contact were
//    routed into that chat. Keys come as a person's do: from outside
//    the UI thread, 25 ms after the previous key's frame (a held key
//    repeats slower), so the loop sleeps between them. Each sample runs
//    from the moment the key is sent to the client (the UI thread's
//    wake-up included) to the moment the UI thread has handled it, painted
//    what it changed and shown the frame (in the window: handed it to the
//    X server, which copies it beside the client; when the server had put
//    it in the window is shown beside the rows, not counted). Three fresh
//    runs of 400 keys each: p99 and worst over every key of the three, goal
//    2 ms each, the first key after the login counted like any other. The
//    worst key is split into its wake-up, the UI thread's own CPU time and
//    the rest, and the worst UI thread CPU time of any key is a row of its
//    own (the client's own time, goal 2 ms). How late the keyboard's own
//    timer sent a key is the keyboard's, not the client's: it is shown
//    beside the rows, not counted.
//  - the same in the tree under a stream of 3,000 presence changes a
//    second from the gateway: p99 within 50 ms, and the CPU the client
//    spends meanwhile (the highest of the runs).
//  - the same in the window under a flood: the gateway sends presence
//    changes as fast as the client reads them, from before the keys until
//    the last one: p99 within 50 ms, worst within 100 ms; the peak
//    resident memory of the whole run (VmHWM) within 64 MB; and, for
//    information, the most messages the UI thread's queue and the most
//    packets the incoming queue held at any turn.
//  - peak resident memory (VmHWM: the login and the list's download
//    included) with 1,000 and 10,000 contacts, headless and in the window,
//    within the device's 32 MB; what stays resident a second after the list
//    shows beside it. And a login of 100,000 contacts in the window (far
//    more rows than the incoming queue holds): every row in the store, and
//    its peak, for information.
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
#include "messaging/chat.h"
#include "net/chat_decoders.h"
#include "net/packet_types.h"
#include "res/resources.h"
#include "shell/caption_strip.h"
#include "store/contact_store.h"
#include "store/settings_store.h"
#include "support/app_driver.h"
#include "support/chat_texts.h"
#include "support/ratio_table.h"
#include "ui/chat_tab_bar.h"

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
// Far more than a connection carries: the gateway writes as fast as the
// client reads.
constexpr int kFloodRate = 10000000;
constexpr double kFloodMemoryGoalMb = 64.0;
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
// The chat typed into holds this many messages from the contact first.
constexpr int kChatMessages = 1000;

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

// One key: from the moment the keyboard sent it to its frame shown (wall),
// split into the UI thread's wake-up (sent to injected) and what followed;
// the UI thread's own CPU time in that rest; how late the keyboard's timer
// sent it (not counted); in the window, when the X server had put the frame
// in the window (not counted; < 0: never reported).
struct KeySample {
  double wall = 0, wake = 0, cpu = 0, late = 0, shown = -1;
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
      : press_(std::move(press)), moved_(std::move(moved)), shown_(std::move(shown)) {
    samples_.reserve(kKeySamples);
  }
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
      current_.wall = std::chrono::duration<double, std::milli>(now - sent_).count();
      current_.cpu = ThreadCpuMs() - sentCpu_;
      pending_ = false;
      if (!moved_()) ++stuck_;
      if (shown_ && shown_()) {
        current_.shown = std::chrono::duration<double, std::milli>(Clock::now() - sent_).count();
      }
      samples_.push_back(current_);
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
    current_ = KeySample{};
    current_.late = std::chrono::duration<double, std::milli>(*sent - due_).count();
    current_.wake = std::chrono::duration<double, std::milli>(now - *sent).count();
    sent_ = *sent;
    sentCpu_ = ThreadCpuMs();
    press_(keys_++);
  }
  // "<what> cpu=<% of a core> stuck=<keys that did nothing> n=<keys>", then
  // "<what>-keys" and every key as wall:wake:cpu:late:shown.
  std::string Report(const std::string& what) const {
    if (samples_.empty()) return "";
    char line[160];
    std::snprintf(line, sizeof line, "%s cpu=%.2f stuck=%d n=%zu\n%s-keys", what.c_str(),
                  wall_ > 0 ? 100.0 * cpu_ / wall_ : 0.0, stuck_, samples_.size(), what.c_str());
    std::string report = line;
    for (const KeySample& k : samples_) {
      std::snprintf(line, sizeof line, " %.4f:%.4f:%.4f:%.4f:%.4f", k.wall, k.wake, k.cpu, k.late, k.shown);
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
  KeySample current_;
  std::vector<KeySample> samples_;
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
  // Under a stream: the most the UI thread's queue and the incoming queue
  // held at any turn.
  std::size_t mostPosted = 0, mostIncoming = 0;
  int routed = 0, tabsAfterRouting = 0, tabsBefore = 0;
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
                       if (ContactsInFront()->GetTabBar()) tabsBefore = ContactsInFront()->GetTabBar()->GetCount();
                       core::InjectKeyPress(VK_RETURN);
                     }});
    steps.push_back({"the chat's input", [&] { return input() != nullptr; }, nullptr});
    // The chat the keys type into holds a conversation: 1,000 messages
    // from the contact, routed as the screen routes each one that arrives.
    steps.push_back({"1,000 messages into the chat", nullptr, [&] {
                       CContactsDlg* screen = ContactsInFront();
                       auto* chat = dynamic_cast<CChat*>(input()->GetParent());
                       if (!screen || !chat || !screen->GetTabBar()) return;
                       ChatMessageRecord message;
                       message.channel = chat->GetChannel();
                       message.sender = screen->GetTabBar()->GetCurrentName();
                       message.chatKind = CHAT_KIND_PRIVATE;
                       message.peer = u"demo";
                       message.messageKind = CHAT_MESSAGE_TEXT;
                       for (int i = 0; i < kChatMessages; ++i) {
                         message.text = bench_support::ChatText(i);
                         screen->RouteIncomingMessage(message, i + 1 == kChatMessages);
                         ++routed;
                       }
                       tabsAfterRouting = screen->GetTabBar()->GetCount();
                     }});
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
      if (stream > 0 && GetMainDlg()) {
        mostPosted = std::max(mostPosted, core::PostedMessageCount(GetCurrentThreadId()));
        mostIncoming = std::max(mostIncoming, GetMainDlg()->Session().Transport().IncomingCount());
      }
    });
  });
  if (!ok) {
    std::fprintf(stderr, "the key run did not finish: %s\n", run.failure.c_str());
    return 1;
  }
  std::printf("%s\n", treeKeys.Report("tree").c_str());
  if (stream > 0) {
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    std::printf("stream cpu=%.2f seconds=%.1f hwm=%.2f posted=%zu incoming=%zu\n",
                seconds > 0 ? 100.0 * (cpu1 - cpu0) / seconds : 0.0, seconds, bench_support::PeakResidentMb(),
                mostPosted, mostIncoming);
  }
  if (stream == 0) {
    // Every message went into the open chat: no other tab was opened.
    if (routed != kChatMessages || tabsAfterRouting != tabsBefore + 1) {
      std::fprintf(stderr, "the messages did not reach the open chat (%d routed, %d tabs before, %d after)\n", routed,
                   tabsBefore, tabsAfterRouting);
      return 1;
    }
    std::printf("%s\n", chatKeys.Report("chat").c_str());
  }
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
  int threads = 0, stored = 0, missing = 0;
  // Measured while the session runs, its threads and connection included.
  steps.push_back({"measure", nullptr, [&] {
                     stored = GetMainDlg()->Session().Contacts().GetCount();
                     // The gateway's generated contacts, ids 100000 on: each must be in.
                     CContact c;
                     for (int i = 0; i < contacts; ++i)
                       missing += GetMainDlg()->Session().Contacts().FindById(100000 + i, &c) ? 0 : 1;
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
  std::printf("memory rss=%.2f hwm=%.2f heap=%.2f arena=%.2f threads=%d records=%d missing=%d\n", rss, hwm, heap, arena,
              threads, stored, missing);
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

// What a child printed: its figure lines by their first word ("memory",
// "idle", "stream", and a key sampler's "tree" / "chat"), each a map of
// key=value, and each key sampler's keys ("tree-keys" / "chat-keys").
struct ChildOutput {
  std::map<std::string, std::map<std::string, double>> lines;
  std::map<std::string, std::vector<KeySample>> keys;
};

// Empty when the child failed.
ChildOutput RunChild(const std::string& args, bool window) {
  std::error_code error;
  const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
  std::string command = "'" + self + "' --child " + args;
  if (window) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) command = "xvfb-run -a -s '-screen 0 800x800x24' " + command;
  }
  ChildOutput out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, pipe) > 0) {
    char word[32];
    int used = 0;
    if (std::sscanf(line, "%31s%n", word, &used) != 1) continue;
    const std::string first = word;
    const char* p = line + used;
    int n = 0;
    if (first == "tree-keys" || first == "chat-keys") {
      std::vector<KeySample>& keys = out.keys[first.substr(0, 4)];
      KeySample k;
      while (std::sscanf(p, " %lf:%lf:%lf:%lf:%lf%n", &k.wall, &k.wake, &k.cpu, &k.late, &k.shown, &n) == 5) {
        keys.push_back(k);
        p += n;
      }
      continue;
    }
    if (first != "tree" && first != "chat" && first != "memory" && first != "idle" && first != "stream") {
      std::fputs(line, stderr);
      continue;
    }
    std::map<std::string, double> values;
    char key[32];
    double value = 0;
    while (std::sscanf(p, " %31[^=]=%lf%n", key, &value, &n) == 2) {
      values[key] = value;
      p += n;
    }
    out.lines[first] = values;
  }
  std::free(line);
  if (pclose(pipe) != 0) out = ChildOutput{};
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

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ms);
  return text;
}

double Percentile(std::vector<double> values, int percent) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

// The keys of every fresh run of one row, and what each run said of them.
struct KeyRuns {
  std::vector<std::vector<KeySample>> runs;
  int stuck = 0;
  bool failed = false;
};

// Three rows for a place keys are pressed in: p99 and worst of the keys of
// every run together (the worst is the single worst key of them all), and
// the worst of the UI thread's own CPU time over every key. The worst key
// is split into its wake-up (from the keyboard's send to the UI thread
// taking it), the UI thread's own CPU time, and the rest, when the thread
// was ready but off its core or waited (on the X server in the window).
void KeyRows(const std::string& what, const KeyRuns& keys, double goal, double worstGoal) {
  std::vector<KeySample> all;
  for (const auto& run : keys.runs) all.insert(all.end(), run.begin(), run.end());
  if (keys.failed || all.empty()) {
    bench_support::RecordFailure(what + ", p99", "ms", goal, "the run failed");
    bench_support::RecordFailure(what + ", worst", "ms", worstGoal, "the run failed");
    bench_support::RecordFailure(what + ", worst UI thread CPU", "ms", worstGoal, "the run failed");
    return;
  }
  std::vector<double> wall, cpu, wake, shown;
  double lateMax = 0;
  std::size_t unshown = 0;
  for (const KeySample& k : all) {
    wall.push_back(k.wall);
    cpu.push_back(k.cpu);
    wake.push_back(k.wake);
    lateMax = std::max(lateMax, k.late);
    if (k.shown >= 0) {
      shown.push_back(k.shown);
    } else {
      ++unshown;
    }
  }
  const bool window = !shown.empty();
  const KeySample worst =
      *std::max_element(all.begin(), all.end(), [](const KeySample& a, const KeySample& b) { return a.wall < b.wall; });
  const KeySample worstCpu =
      *std::max_element(all.begin(), all.end(), [](const KeySample& a, const KeySample& b) { return a.cpu < b.cpu; });
  std::string runs;
  for (const auto& run : keys.runs) {
    double m = 0;
    for (const KeySample& k : run) m = std::max(m, k.wall);
    runs += (runs.empty() ? "" : " / ") + Ms(m);
  }
  const std::string count = std::to_string(all.size()) + " keys in " + std::to_string(keys.runs.size()) + " runs";
  // The UI thread's own CPU per key and its wake-up beside the wall time,
  // and the wake-up of a bare thread on this machine now: on a machine
  // shared with other work, the tail of the wall time is mostly waiting
  // for a core.
  std::string note = "median " + Ms(Percentile(wall, 50)) + " ms, UI thread CPU p99 " + Ms(Percentile(cpu, 99)) +
                     " ms, wake-up p99 " + Ms(Percentile(wake, 99)) + " ms (a bare thread's " + Ms(g_bareWake.p99) +
                     " ms), " + count;
  if (keys.stuck > 0) note += ", " + std::to_string(keys.stuck) + " keys did nothing";
  if (window) {
    // When the X server had put the frame in the window, not counted (the
    // server copies beside the client).
    note += "; in the window by the X server p99 " + Ms(Percentile(shown, 99)) + " ms";
    if (unshown > 0) note += " (" + std::to_string(unshown) + " never reported)";
  }
  bench_support::Record(what + ", p99", Percentile(wall, 99), "ms", Goal::kAtMost, goal, note);
  std::string worstNote = "each run's worst " + runs + " ms; that key: wake-up " + Ms(worst.wake) +
                          " ms + UI thread CPU " + Ms(worst.cpu) + " ms + off its core or waiting " +
                          Ms(std::max(0.0, worst.wall - worst.wake - worst.cpu)) + " ms (a bare thread's wake-up " +
                          Ms(g_bareWake.worst) + " ms at worst); the keyboard's timer, not counted: " + Ms(lateMax) +
                          " ms late at worst";
  if (window) {
    worstNote += "; in the window by the X server at worst " +
                 Ms(shown.empty() ? 0 : *std::max_element(shown.begin(), shown.end())) + " ms";
  }
  bench_support::Record(what + ", worst", worst.wall, "ms", Goal::kAtMost, worstGoal, worstNote);
  bench_support::Record(what + ", worst UI thread CPU", worstCpu.cpu, "ms", Goal::kAtMost, worstGoal,
                        "the client's own time of the key that took the most (its wall time " + Ms(worstCpu.wall) +
                            " ms, wake-up " + Ms(worstCpu.wake) + " ms), " + count);
}

const std::map<std::string, double>* Find(const ChildOutput& out, const std::string& key) {
  auto it = out.lines.find(key);
  return it == out.lines.end() ? nullptr : &it->second;
}

// The key rows come from three fresh runs, every key of each counted; a run
// that fails fails its rows.
struct KeyChildren {
  std::map<std::string, KeyRuns> keys;  // "tree", "chat"
  std::vector<ChildOutput> runs;
};
KeyChildren RunKeyChildren(const std::string& args, bool window) {
  KeyChildren out;
  for (int i = 0; i < kKeyRuns; ++i) out.runs.push_back(RunChild(args, window));
  for (const char* key : {"tree", "chat"}) {
    KeyRuns& rows = out.keys[key];
    for (const ChildOutput& run : out.runs) {
      auto it = run.keys.find(key);
      const auto* figures = Find(run, key);
      if (it == run.keys.end() || it->second.empty() || !figures) {
        rows.failed = true;
        continue;
      }
      rows.runs.push_back(it->second);
      rows.stuck += static_cast<int>(figures->count("stuck") ? figures->at("stuck") : 0);
    }
  }
  return out;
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
      KeyRows("key to frame, tree, " + n + " contacts, " + where, out.keys.at("tree"), kKeyGoalMs, kKeyGoalMs);
      if (contacts == 1000) {
        KeyRows("key to frame, chat of 1,000 messages, " + where, out.keys.at("chat"), kKeyGoalMs, kKeyGoalMs);
      }
    }
  }
  {
    const auto out = RunKeyChildren("keys 1000 stream " + std::to_string(kStreamRate), false);
    KeyRows("key to frame, tree, 3,000 presence/s", out.keys.at("tree"), kStreamKeyGoalMs, kStreamKeyWorstGoalMs);
    // The run that spent the most.
    double most = -1;
    std::string each;
    for (const ChildOutput& run : out.runs) {
      const auto* f = Find(run, "stream");
      if (!f) {
        most = -1;
        break;
      }
      most = std::max(most, f->at("cpu"));
      each += (each.empty() ? "" : " / ") + std::to_string(f->at("cpu")).substr(0, 4);
    }
    if (most >= 0) {
      bench_support::Record(
          "CPU under 3,000 presence/s", most, "%", Goal::kAtMost, kStreamCpuGoal,
          "of one core, the client's threads, 5 s without keys; the highest of the runs " + each + " %");
    } else {
      bench_support::RecordFailure("CPU under 3,000 presence/s", "%", kStreamCpuGoal, "a run failed");
    }
  }
  {
    // A flood in the window: the keys and the memory while the gateway
    // sends as fast as the client reads.
    const auto out = RunKeyChildren("keys 1000 window stream " + std::to_string(kFloodRate), true);
    KeyRows("key to frame, tree, presence flood, window", out.keys.at("tree"), kStreamKeyGoalMs, kStreamKeyWorstGoalMs);
    const std::string what = "resident memory, window, presence flood, peak";
    double hwm = -1, posted = 0, incoming = 0;
    std::string each;
    for (const ChildOutput& run : out.runs) {
      const auto* f = Find(run, "stream");
      if (!f) {
        hwm = -1;
        break;
      }
      hwm = std::max(hwm, f->at("hwm"));
      posted = std::max(posted, f->at("posted"));
      incoming = std::max(incoming, f->at("incoming"));
      each += (each.empty() ? "" : " / ") + Ms(f->at("hwm"));
    }
    if (hwm >= 0) {
      bench_support::Record(what, hwm, "MB", Goal::kAtMost, kFloodMemoryGoalMb,
                            "the whole run (login, 1,000 contacts, 5 s of flood, 400 keys), the highest of the runs " +
                                each + " MB; at any turn the UI thread's queue held at most " +
                                std::to_string(static_cast<int>(posted)) + " messages, the incoming queue " +
                                std::to_string(static_cast<int>(incoming)) + " packets");
    } else {
      bench_support::RecordFailure(what, "MB", kFloodMemoryGoalMb, "a run failed");
    }
  }
  for (bool window : {false, true}) {
    for (int contacts : {1000, 10000}) {
      const auto out = RunChild("memory " + std::to_string(contacts) + (window ? " window" : ""), window);
      const std::string what = std::string(window ? "resident memory, window, " : "resident memory, headless, ") +
                               std::to_string(contacts) + " contacts";
      const auto* f = Find(out, "memory");
      if (!f) {
        bench_support::RecordFailure(what + ", peak", "MB", kMemoryGoalMb, "the run failed");
        continue;
      }
      // The peak (VmHWM) over the whole run, the login and the list's
      // download included; what stays a second later beside it.
      bench_support::Record(what + ", peak", f->at("hwm"), "MB", Goal::kAtMost, kMemoryGoalMb,
                            "a second after the list shows " + Ms(f->at("rss")) + " MB resident (heap in use " +
                                Ms(f->at("heap")) + " MB), " + std::to_string(static_cast<int>(f->at("threads"))) +
                                " threads, " + std::to_string(static_cast<int>(f->at("records"))) + " records");
    }
  }
  {
    // A list far longer than the incoming queue holds, in the window: the
    // receiving side holds while the login takes its rows, so every row is
    // in the store; the peak is what such a login costs (no goal: the
    // device's 32 MB is for the lists above).
    constexpr int kLarge = 100000;
    const std::string what = "login of 100,000 contacts, window, peak resident memory";
    const auto out = RunChild("memory " + std::to_string(kLarge) + " window", true);
    const auto* f = Find(out, "memory");
    if (!f) {
      bench_support::RecordFailure(what, "MB", 0, "the run failed");
    } else if (f->at("missing") != 0) {
      bench_support::RecordFailure(what, "MB", 0,
                                   std::to_string(static_cast<int>(f->at("missing"))) + " of the list's rows missing");
    } else {
      bench_support::Record(what, f->at("hwm"), "MB", Goal::kNone, 0,
                            "every row of the list in the store (" +
                                std::to_string(static_cast<int>(f->at("records"))) +
                                " records); a second after the list shows " + Ms(f->at("rss")) + " MB resident");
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
