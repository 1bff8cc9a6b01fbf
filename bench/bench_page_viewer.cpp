// The page viewer on the parser's biggest benchmark page (about 1 MB of
// generated community blocks and forms): laying the parsed page out into
// controls, and one key press (Down) to a painted frame in the viewer.
// Ends with the time per page and per frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cwnd.h"
#include "community_pages.h"
#include "core/input.h"
#include "core/message.h"
#include "pages/page_layout.h"
#include "pages/page_parser.h"
#include "pages/search_profile_dlg.h"
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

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

// Everything queued, the paints included, handled as the dialog loop would.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!AfxPreTranslateMessage(&m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

double g_layout_ms = 0;
double g_frame_us = 0;
int g_elements = 0;

void LayoutLargePage(benchmark::State& state) {
  Setup();
  CWnd parent;
  parent.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0);
  CPageParser parser;
  parser.SetBaseUrl(u"http://pages.test/search.php");
  parser.Tokenize(LargePage());
  std::vector<PageItem> parsed;
  std::vector<PageForm> forms;
  parser.Parse(&parsed, &forms);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<PageItem> items = parsed;
    PageLayout layout(&parent);
    state.ResumeTiming();
    layout.Build(items, nullptr);
    layout.CenterRows();
    benchmark::DoNotOptimize(layout.Count());
    state.PauseTiming();
    g_elements = layout.Count();
    layout.Clear();
    state.ResumeTiming();
  }
  parent.DestroyWindow();
}
BENCHMARK(LayoutLargePage)->Unit(benchmark::kMillisecond)->Iterations(1);

void KeyPressToPaintedFrame(benchmark::State& state) {
  Setup();
  CSearchProfileDlg viewer(nullptr);
  viewer.Create(IDD_PAGE_VIEWER, nullptr);
  viewer.ShowWindow(SW_SHOW);
  viewer.ShowPageBytes(LargePage());
  Pump();
  int presses = 0;
  for (auto _ : state) {
    // Down moves the focus or scrolls the page one step; then everything
    // it caused is handled and painted.
    core::InjectKeyPress(++presses % 40 < 20 ? VK_DOWN : VK_UP);
    Pump();
  }
  viewer.DestroyWindow();
}
BENCHMARK(KeyPressToPaintedFrame)->Unit(benchmark::kMicrosecond)->Iterations(20);

class Report : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double per_iteration_ns =
          run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1e6 : 1e3);
      if (run.benchmark_name().find("LayoutLargePage") != std::string::npos) g_layout_ms = per_iteration_ns / 1e6;
      if (run.benchmark_name().find("KeyPressToPaintedFrame") != std::string::npos) g_frame_us = per_iteration_ns / 1e3;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  std::printf(
      "page viewer: layout of the 1 MB page (%d elements) %.1f ms per page; one key press to a painted "
      "frame %.1f us\n",
      g_elements, g_layout_ms, g_frame_us);
  benchmark::Shutdown();
  return 0;
}
