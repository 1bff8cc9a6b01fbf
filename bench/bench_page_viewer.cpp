// The page viewer on the parser's biggest benchmark page (about 1 MB of
// generated community blocks and forms, some 22,000 elements):
// - laying the parsed page out into controls, every iteration afresh;
// - closing the page: its controls destroyed (what every navigation does),
//   and the whole viewer closed with the page on it;
// - one key press (Down or Up) to a painted frame in the viewer, each press
//   timed on its own, down through the whole page to its end and back up
//   to its top, each pump ending in the loop's idle moment as the client's
//   loop does; reported at the 99th percentile and the worst.
// Each row ends in the table with its goal and verdict; nothing is left
// outside the timer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cwnd.h"
#include "community_pages.h"
#include "core/event_source.h"
#include "core/input.h"
#include "core/memory_release.h"
#include "core/message.h"
#include "pages/page_layout.h"
#include "pages/page_parser.h"
#include "pages/search_profile_dlg.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "support/app_driver.h"
#include "support/ratio_table.h"
#include "ui/input_box.h"

namespace {

using bench_support::Goal;
using Clock = std::chrono::steady_clock;

constexpr double kKeyGoalMs = 5;
constexpr double kCloseGoalMs = 100;
// A hostile page at the downloader's cap is shown (or refused) within a
// second and 64 MB more than the viewer holds without it.
constexpr std::size_t kHostileBytes = 1024 * 1024;
constexpr double kHostileGoalMs = 1000;
constexpr double kHostileGoalMb = 64;

// The same page the parser's benchmark calls large_1MB.
const std::string& LargePage() {
  static const std::string page = bench_pages::CommunityPage(1024 * 1024);
  return page;
}

void Setup() {
  static bool done = [] {
    res::RegisterAppResources();
    return true;
  }();
  (void)done;
}

// The UI thread's loop as the client runs it: GetMessage through the
// pre-translate chain until the queue runs empty, where the loop runs its
// idle handlers (the class layer frees its temporary wrappers) and its
// event source's idle moment, which here ends the pump instead of waiting.
class IdlePump : public core::EventSource {
 public:
  IdlePump() : previous_(core::GetThreadEventSource()) { core::SetThreadEventSource(this); }
  ~IdlePump() override { core::SetThreadEventSource(previous_); }
  void Wait(std::uint64_t) override {}  // never waits: the loop looks again
  void Wake() override {}
  void OnIdle() override {
    idle_ = true;
    ::PostThreadMessage(::GetCurrentThreadId(), WM_NULL, 0, 0);  // GetMessage returns
  }
  // Everything queued, the paints included, handled; then the idle moment.
  void Pump() {
    idle_ = false;
    while (!idle_ && core::PumpMessage()) {
    }
    // The WM_NULL that ended the pump, if it is still queued.
    MSG m;
    while (PeekMessage(&m, nullptr, WM_NULL, WM_NULL, PM_REMOVE)) {
    }
  }

 private:
  core::EventSource* previous_;
  bool idle_ = false;
};

// Everything queued handled, as the client's loop would, up to its idle moment.
void Pump() {
  IdlePump pump;
  pump.Pump();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> samples, int percent) {
  if (samples.empty()) return std::numeric_limits<double>::infinity();
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, samples.size() * static_cast<std::size_t>(percent) / 100)];
}

double Worst(const std::vector<double>& samples) {
  return samples.empty() ? std::numeric_limits<double>::infinity() : *std::max_element(samples.begin(), samples.end());
}

// A measurement that could not be taken is recorded as a miss.
void RecordAtMost(const std::string& what, const std::vector<double>& samples, double value, double goal,
                  const std::string& note) {
  bench_support::Record(what, value, "ms", Goal::kAtMost, goal, samples.empty() ? "NOT MEASURED" : note);
}

// Starts the peak over at the present size; false when the system does not
// let it (then no peak of one page can be told apart).
bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

// Build and close, both inside the timer; each part also timed on its own.
void LayoutAndCloseLargePage(benchmark::State& state) {
  Setup();
  CWnd parent;
  parent.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0);
  CPageParser parser;
  parser.SetBaseUrl(u"http://pages.test/search.php");
  parser.SetElementLimit(PageLayout::kMaxElements + 1);  // as the viewer parses
  parser.Tokenize(LargePage());
  std::vector<PageItem> parsed;
  std::vector<PageForm> forms;
  parser.Parse(&parsed, &forms);
  std::vector<double> layout_ms;
  std::vector<double> close_ms;
  int elements = 0;
  for (auto _ : state) {
    std::vector<PageItem> items = parsed;
    PageLayout layout(&parent);
    const auto start = Clock::now();
    layout.Build(items, nullptr);
    layout.CenterRows();
    const auto built = Clock::now();
    elements = layout.Count();
    layout.Clear();
    const auto closed = Clock::now();
    layout_ms.push_back(Ms(built - start));
    close_ms.push_back(Ms(closed - built));
  }
  parent.DestroyWindow();
  const std::string note = std::to_string(elements) + " elements, " + std::to_string(layout_ms.size()) + " pages";
  bench_support::Record("page viewer, 1 MB page: layout, worst", Worst(layout_ms), "ms", Goal::kNone, 0,
                        note + " (shown for information)");
  RecordAtMost("page viewer, 1 MB page: closing the page, worst", close_ms, Worst(close_ms), kCloseGoalMs, note);
}
BENCHMARK(LayoutAndCloseLargePage)->Unit(benchmark::kMillisecond)->Iterations(3);

// Key presses on the shown page, down through the whole page to its end and
// back up to its top, then the viewer closed with the page on it.
constexpr int kMaxPresses = 200000;

void KeyPressesAndClosingTheViewer(benchmark::State& state) {
  Setup();
  std::vector<double> key_ms;
  std::vector<double> close_ms;
  bool through = true;
  IdlePump pump;
  for (auto _ : state) {
    CSearchProfileDlg viewer(nullptr);
    viewer.Create(IDD_PAGE_VIEWER, nullptr);
    viewer.ShowWindow(SW_SHOW);
    viewer.ShowPageBytes(LargePage());
    pump.Pump();
    // Down moves the focus or scrolls the page one step; then everything it
    // caused is handled and painted, and the loop's idle moment runs. Down
    // until the page's end (its down arrow gone, a press moving nothing),
    // then Up until its top.
    for (const UINT key : {VK_DOWN, VK_UP}) {
      CInputBox* arrow = key == VK_DOWN ? viewer.GetDownArrow() : viewer.GetUpArrow();
      bool reached = false;
      for (int press = 0; press < kMaxPresses && !reached; ++press) {
        const int focus = viewer.GetFocusIndex();
        const auto start = Clock::now();
        core::InjectKeyPress(key);
        pump.Pump();
        key_ms.push_back(Ms(Clock::now() - start));
        reached = !(arrow && arrow->IsWindowVisible()) && viewer.GetFocusIndex() == focus;
      }
      through = through && reached;
    }
    const auto start = Clock::now();
    viewer.DestroyWindow();
    pump.Pump();
    close_ms.push_back(Ms(Clock::now() - start));
  }
  const std::string keys = std::to_string(key_ms.size()) + " keys, down to the page's end and back up, " +
                           std::to_string(close_ms.size()) + " times";
  if (!through) {
    bench_support::RecordFailure("page viewer, 1 MB page: key to frame, 99th percentile", "ms", kKeyGoalMs,
                                 "the keys did not reach the page's end and back in " + std::to_string(kMaxPresses));
    bench_support::RecordFailure("page viewer, 1 MB page: key to frame, worst", "ms", kKeyGoalMs,
                                 "the keys did not reach the page's end and back");
  } else {
    RecordAtMost("page viewer, 1 MB page: key to frame, 99th percentile", key_ms, Percentile(key_ms, 99), kKeyGoalMs,
                 keys);
    RecordAtMost("page viewer, 1 MB page: key to frame, worst", key_ms, Worst(key_ms), kKeyGoalMs, keys);
  }
  RecordAtMost("page viewer, 1 MB page: closing the viewer, worst", close_ms, Worst(close_ms), kCloseGoalMs,
               std::to_string(close_ms.size()) + " viewers");
}
BENCHMARK(KeyPressesAndClosingTheViewer)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each hostile shape shown in an open viewer as if it had been downloaded,
// everything it causes handled and painted, then the viewer closed. The
// time is the worst of the runs; the memory is the peak (VmHWM) above what
// the open, empty viewer held.
void HostilePagesInTheViewer(benchmark::State& state) {
  Setup();
  struct Figures {
    std::vector<double> show_ms;
    std::vector<double> close_ms;
    double peak_mb = -1;
    int elements = 0;
  };
  const auto shapes = bench_pages::HostilePages(kHostileBytes);
  std::vector<Figures> figures(shapes.size());
  for (auto _ : state) {
    for (std::size_t s = 0; s < shapes.size(); ++s) {
      Figures& f = figures[s];
      CSearchProfileDlg viewer(nullptr);
      viewer.Create(IDD_PAGE_VIEWER, nullptr);
      viewer.ShowWindow(SW_SHOW);
      Pump();
      // What earlier pages freed goes back to the system first, so this
      // page's peak is its own and not hidden in memory already resident.
      core::ReleaseFreeMemory();
      const bool peak_known = ResetPeak();
      const double idle_mb = bench_support::ResidentMb();
      const auto start = Clock::now();
      viewer.ShowPageBytes(shapes[s].second);
      Pump();
      const auto shown = Clock::now();
      const double peak = bench_support::PeakResidentMb();
      if (peak_known && peak > 0 && idle_mb > 0) f.peak_mb = std::max(f.peak_mb, peak - idle_mb);
      f.elements = viewer.GetElementCount();
      viewer.DestroyWindow();
      Pump();
      f.show_ms.push_back(Ms(shown - start));
      f.close_ms.push_back(Ms(Clock::now() - shown));
    }
  }
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const Figures& f = figures[s];
    const std::string what = "page viewer, 1 MiB of " + shapes[s].first;
    const std::string note = std::to_string(f.elements) + " elements, " + std::to_string(f.show_ms.size()) + " pages";
    RecordAtMost(what + ": shown, worst", f.show_ms, Worst(f.show_ms), kHostileGoalMs, note);
    RecordAtMost(what + ": closed, worst", f.close_ms, Worst(f.close_ms), kCloseGoalMs, note);
    if (f.peak_mb < 0) {
      bench_support::RecordFailure(what + ": peak memory above the open viewer", "MB", kHostileGoalMb,
                                   "the peak could not be read");
    } else {
      bench_support::Record(what + ": peak memory above the open viewer", f.peak_mb, "MB", Goal::kAtMost,
                            kHostileGoalMb, note);
    }
  }
}
BENCHMARK(HostilePagesInTheViewer)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // The table runs only its own comparisons: the benchmarks above run first,
  // and their rows are in it.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return bench_support::Main(argc, argv, "bench_page_viewer");
}
