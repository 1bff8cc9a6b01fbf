// The whole client, as a person uses it, against the test gateway:
//
//  - key to frame: Down and Up on the login form of the real main dialog,
//    headless; each sample runs from the key's injection until the UI
//    thread goes idle again, which is after the key was handled and every
//    paint it caused was drawn (after 20 keys that warm the caches);
//  - resident memory after a login that downloads 1,000 and 10,000 contacts,
//    headless and in the SDL window (under a virtual X server when there is
//    no display). Each of those runs in a fresh process: this program
//    started again with --memory N [--window].
//
// Absolute goals: a key's frame within 4 ms (median and worst), and the
// client within the device's 32 MB process budget.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "accounts/login_dialog.h"
#include "afx/cstring.h"
#include "app/client_app.h"
#include "app/main_dlg.h"
#include "core/device_root.h"
#include "core/input.h"
#include "display/sdl_display.h"
#include "res/resources.h"
#include "shell/caption_strip.h"
#include "store/settings_store.h"
#include "support/app_driver.h"
#include "support/ratio_table.h"
#include "ui/message_box_dlg.h"

namespace {

using bench_support::Step;
using Clock = std::chrono::steady_clock;

constexpr double kKeyGoalMs = 4.0;
constexpr double kMemoryGoalMb = 32.0;
constexpr int kKeySamples = 400;
constexpr int kWarmUpKeys = 20;

CLoginDialog* Login() {
  CMainDlg* main = GetMainDlg();
  return main ? dynamic_cast<CLoginDialog*>(main->LoginDialog()) : nullptr;
}

bool LoginIdle() {
  CLoginDialog* login = Login();
  return login && login->m_hWnd && ::IsWindowVisible(login->m_hWnd) && !login->IsBusy() &&
         GetMainDlg()->GetDialogStack().Empty() && login->GetLoginState() == CLoginDialog::LoginState::kIdle;
}

// The box in front carries this title.
bool BoxShown(const CString& title) {
  CMainDlg* main = GetMainDlg();
  if (!main) return false;
  auto entries = main->GetDialogStack().Snapshot();
  if (entries.empty()) return false;
  auto* box = dynamic_cast<CPopupMsgDlg*>(entries.back().dialog);
  return box && box->m_hWnd && ::IsWindowVisible(box->m_hWnd) && box->GetTitle() == title;
}

// A fresh device pointed at the gateway on `port`.
std::filesystem::path PrepareDevice(int port) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zintu-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  device_root::SetRoot(root);
  res::RegisterAppResources();
  WriteServerAndPort(u"127.0.0.1", CString::FromUtf8(std::to_string(port)));
  WriteConnectType(TRANSPORT_TCP);
  WriteLoginSuccessRecord(1);
  return root;
}

// Runs the application with the driver until its steps are done.
bool RunApp(std::vector<Step> steps, core::EventSource* display, std::function<void()> hook, std::string* failure) {
  bench_support::AppDriver driver(std::move(steps), display, std::chrono::seconds(120));
  if (hook) driver.SetIdleHook(std::move(hook));
  {
    CClientApp app;
    AfxWinMain();
  }
  if (failure) *failure = driver.Failure();
  return driver.Finished();
}

// Keys only: user name, password, Login.
std::vector<Step> SignInSteps() {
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
      {"the contact list", [] { return BoxShown(u"Contacts"); }, nullptr},
  };
}

// Child mode: log in with the gateway's extra contacts, let the screen
// settle for a second, print the process's memory.
int MeasureMemory(const std::string& gatewayProgram, int contacts, bool window) {
  bench_support::GatewayProcess gateway;
  if (!gateway.Start(gatewayProgram, contacts)) {
    std::fprintf(stderr, "cannot start %s\n", gatewayProgram.c_str());
    return 1;
  }
  const std::filesystem::path root = PrepareDevice(gateway.Port());
  std::unique_ptr<display::SdlDisplay> screen;
  if (window) {
    screen = std::make_unique<display::SdlDisplay>();
    display::SdlDisplay::Options look;
    look.decorate = &shell::DrawCaptionStrip;
    if (!screen->Open(look)) return 1;
  }
  std::vector<Step> steps = SignInSteps();
  Clock::time_point settled{};
  int stored = 0;
  steps.push_back({"the list on screen", nullptr, [&] { settled = Clock::now() + std::chrono::seconds(1); }});
  double rss = 0, hwm = 0;
  int threads = 0;
  // Measured while the session runs, its threads and connection included.
  steps.push_back({"a second later", [&] { return Clock::now() >= settled; },
                   [&] {
                     stored = GetMainDlg()->Session().Contacts().GetCount();
                     rss = bench_support::ResidentMb();
                     hwm = bench_support::PeakResidentMb();
                     threads = bench_support::ThreadCount();
                   }});
  std::string failure;
  const bool ok = RunApp(std::move(steps), screen.get(), nullptr, &failure);
  if (screen) screen->Close();
  std::filesystem::remove_all(root);
  if (!ok) {
    std::fprintf(stderr, "login did not finish: %s\n", failure.c_str());
    return 1;
  }
  std::printf("memory rss=%.2f hwm=%.2f threads=%d records=%d\n", rss, hwm, threads, stored);
  return 0;
}

struct MemoryFigures {
  bool ok = false;
  double rss = 0, hwm = 0;
  int threads = 0, records = 0;
};

MemoryFigures RunMemoryChild(int contacts, bool window) {
  std::error_code error;
  const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
  std::string command = "'" + self + "' --memory " + std::to_string(contacts);
  if (window) {
    command += " --window";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) command = "xvfb-run -a -s '-screen 0 800x800x24' " + command;
  }
  MemoryFigures f;
  FILE* out = popen((command + " 2>&1").c_str(), "r");
  if (!out) return f;
  char line[512];
  while (std::fgets(line, sizeof line, out)) {
    if (std::sscanf(line, "memory rss=%lf hwm=%lf threads=%d records=%d", &f.rss, &f.hwm, &f.threads, &f.records) ==
        4) {
      f.ok = true;
    } else {
      std::fputs(line, stderr);
    }
  }
  if (pclose(out) != 0) f.ok = false;
  return f;
}

// Key to frame on the login form, headless, in this process.
std::vector<double> MeasureKeyToFrame(const std::string& gatewayProgram, std::string* failure) {
  bench_support::GatewayProcess gateway;
  std::vector<double> samples;
  if (!gateway.Start(gatewayProgram, 0)) {
    *failure = "cannot start the gateway";
    return samples;
  }
  const std::filesystem::path root = PrepareDevice(gateway.Port());
  bool measuring = false, pending = false, down = true, wrongFocus = false;
  int focusBefore = -1, keys = 0;
  Clock::time_point sent;
  auto hook = [&] {
    if (!measuring) return;
    if (pending) {
      // The first keys warm the glyph cache and the code paths: not counted.
      if (++keys > kWarmUpKeys)
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      pending = false;
      if (Login()->GetFocusIndex() == focusBefore) wrongFocus = true;
    }
    if (static_cast<int>(samples.size()) >= kKeySamples) {
      measuring = false;
      return;
    }
    focusBefore = Login()->GetFocusIndex();
    pending = true;
    sent = Clock::now();
    core::InjectKeyPress(down ? VK_DOWN : VK_UP);
    down = !down;
  };
  std::vector<Step> steps = {
      {"the login screen", [] { return LoginIdle(); }, [&] { measuring = true; }},
      {"every sample", [&] { return !measuring; }, nullptr},
  };
  RunApp(std::move(steps), nullptr, hook, failure);
  if (wrongFocus) *failure = "a key did not move the focus";
  std::filesystem::remove_all(root);
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string gatewayProgram = bench_support::GatewayProgram(argv[0]);
  if (argc >= 3 && !std::strcmp(argv[1], "--memory")) {
    const bool window = argc >= 4 && !std::strcmp(argv[3], "--window");
    return MeasureMemory(gatewayProgram, std::atoi(argv[2]), window);
  }

  std::string failure;
  std::vector<double> samples = MeasureKeyToFrame(gatewayProgram, &failure);
  if (!failure.empty() || samples.empty()) {
    std::fprintf(stderr, "key to frame: %s\n", failure.empty() ? "no samples" : failure.c_str());
  } else {
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    const double p99 = samples[samples.size() * 99 / 100];
    using bench_support::Goal;
    bench_support::Record("key to frame, login form, median", median, "ms", Goal::kAtMost, kKeyGoalMs,
                          std::to_string(samples.size()) + " keys");
    bench_support::Record("key to frame, login form, 99th percentile", p99, "ms", Goal::kAtMost, kKeyGoalMs);
    bench_support::Record("key to frame, login form, worst", samples.back(), "ms", Goal::kAtMost, kKeyGoalMs);
  }

  for (bool window : {false, true}) {
    for (int contacts : {1000, 10000}) {
      const MemoryFigures f = RunMemoryChild(contacts, window);
      const std::string what = std::string(window ? "resident memory, window, " : "resident memory, headless, ") +
                               std::to_string(contacts) + " contacts";
      if (!f.ok) {
        bench_support::Record(what, 0, "MB", bench_support::Goal::kNone, 0, "COULD NOT BE MEASURED");
        continue;
      }
      bench_support::Record(what, f.rss, "MB", bench_support::Goal::kAtMost, kMemoryGoalMb,
                            "peak " + std::to_string(static_cast<int>(f.hwm + 0.5)) + " MB, " +
                                std::to_string(f.threads) + " threads, " + std::to_string(f.records) + " records");
    }
  }
  return bench_support::Main(argc, argv, "bench_client");
}
