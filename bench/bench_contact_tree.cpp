// The contact tree under a large contact list, headless, with its closing
// table of goals:
// - from the first contact row to a painted tree: the store loaded with n
//   contacts in 20 groups, the tree built from it and painted once (1,000,
//   10,000 and 100,000); goal: 10,000 within 100 ms, and growth from
//   10,000 to 100,000 no steeper than n log n (with a quarter of slack for
//   the machine), both sizes timed in turn, round after round. Beside it
//   the store's load alone, the floor any tree build stands on. The store
//   is loaded as the contact list download loads it, in one batch;
// - one Down or Up key to a painted frame on a tree of 1,000 contacts (100
//   rows down, 100 up, scrolling included): p99 and worst, goal 2 ms;
// - a storm of 10,000 presence changes on a 10,000-contact tree, each
//   applied to the store and to its node and painted as the screen does:
//   p99 and worst frame, goal 2 ms and one 60 Hz frame;
// - the resident memory after a 10,000-contact tree.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cimage_list.h"
#include "contacts/contact_tree.h"
#include "core/platform_reset.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/contact_store.h"
#include "store/network_codes.h"
#include "support/ratio_table.h"

namespace {

constexpr int kGroups = 20;

CString RandomName(std::mt19937& rng) {
  static const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  CString name;
  const int length = 4 + static_cast<int>(rng() % 8);
  for (int i = 0; i < length; ++i) name += letters[rng() % 52];
  return name;
}

std::vector<CContact> MakeContacts(int n) {
  std::mt19937 rng(7);
  std::vector<CContact> out;
  for (int g = 1; g <= kGroups; ++g) {
    CContact header;
    header.Construct(0, g, u"", u"", u"", 0, u"", u"", u"", u"", 0, 0, 0, 0, RandomName(rng));
    out.push_back(header);
  }
  for (int id = 1; id <= n; ++id) {
    CContact c;
    const int presence = static_cast<int>(rng() % 5);
    c.Construct(id, 1 + static_cast<int>(rng() % kGroups), RandomName(rng), u"", RandomName(rng),
                presence == 0 ? PRESENCE_OFFLINE : presence, u"", u"", u"", u"", 0, 0, 0, 0, u"");
    out.push_back(c);
  }
  return out;
}

// A screen-sized host with the tree on it, as the contact list shows it.
struct Screen {
  Screen() {
    core::ResetPlatformForTests();
    res::RegisterAppResources();
    host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0);
    tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS, CRect(5, 22, 240, 270), &host,
                CContactTree::kControlId);
    tree.SetBackground(IDB_SPLASH);
    images.Create(IDB_ICON_STRIP, 12, 25, RGB(255, 0, 255));
    tree.SetImageList(&images, TVSIL_NORMAL);
  }
  ~Screen() {
    tree.DestroyWindow();
    host.DestroyWindow();
  }
  void Paint() { ::UpdateWindow(tree.m_hWnd); }
  // As the contact list download fills it: one batch.
  void Load(const std::vector<CContact>& contacts) {
    store.Clear();
    store.InsertMany(contacts);
  }

  CWnd host;
  CContactTree tree;
  CImageList images;
  CContactStore store;
};

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

using bench_support::Goal;
using Clock = std::chrono::steady_clock;

constexpr double kBuildGoalMs = 100.0;
constexpr double kKeyGoalMs = 2.0;
constexpr double kPresenceGoalMs = 2.0;
constexpr double kPresenceWorstGoalMs = 16.7;
constexpr double kGrowthSlack = 1.25;
constexpr double kMemoryGoalMb = 32.0;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * q))];
}

// Median time of one build at each size, filled as the benchmarks run.
std::map<int, std::vector<double>>& BuildTimes() {
  static std::map<int, std::vector<double>> times;
  return times;
}

// Growth from 10,000 to 100,000 as the median of rounds that time both
// sizes one after the other (the smaller one five times, its median), so a
// machine that drifts between two pools of samples taken seconds apart
// does not pass for growth. run(n) does one run at n; each timed run
// follows an untimed one at the same size, so it replaces what it builds,
// as the benchmark's own loop does.
void GrowthRow(const std::string& what, const std::function<void(int)>& run) {
  constexpr int kRounds = 9;
  const auto timeOnce = [&](int n) {
    run(n);
    const auto start = Clock::now();
    run(n);
    return Ms(start);
  };
  const double nlogn = 100000.0 * std::log(100000.0) / (10000.0 * std::log(10000.0));
  std::vector<double> ratios, small, large;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> tens;
    for (int i = 0; i < 5; ++i) tens.push_back(timeOnce(10000));
    small.push_back(Percentile(tens, 0.5));
    large.push_back(timeOnce(100000));
    ratios.push_back(large.back() / small.back());
  }
  char note[128];
  std::snprintf(note, sizeof note, "%.1f ms -> %.1f ms, median of %d rounds; n log n grows x%.1f",
                Percentile(small, 0.5), Percentile(large, 0.5), kRounds, nlogn);
  bench_support::Record(what, Percentile(ratios, 0.5), "x", Goal::kAtMost, nlogn * kGrowthSlack, note);
}

void BM_FirstRowToPaintedTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CContact> contacts = MakeContacts(n);
  Screen screen;
  for (auto _ : state) {
    const auto start = Clock::now();
    screen.Load(contacts);
    screen.tree.RebuildContactTree(screen.store, 2);
    screen.Paint();
    BuildTimes()[n].push_back(Ms(start));
  }
  state.SetComplexityN(n);
  if (n == 10000) {
    const double rss = ResidentMb();
    state.counters["rss_mb"] = rss;
    bench_support::Record("resident memory after a 10,000-contact tree", rss, "MB", Goal::kAtMost, kMemoryGoalMb,
                          "the whole benchmark process");
    bench_support::Record("first row to painted tree, 10,000 contacts", Percentile(BuildTimes()[n], 0.5), "ms",
                          Goal::kAtMost, kBuildGoalMs, "median");
  }
  if (n == 100000) {
    const std::vector<CContact> fewer = MakeContacts(10000);
    GrowthRow("growth of the tree build, 10,000 -> 100,000", [&](int size) {
      screen.Load(size == n ? contacts : fewer);
      screen.tree.RebuildContactTree(screen.store, 2);
      screen.Paint();
    });
  }
}
BENCHMARK(BM_FirstRowToPaintedTree)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The floor: loading the store alone.
void BM_StoreLoadOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CContact> contacts = MakeContacts(n);
  CContactStore store;
  for (auto _ : state) {
    store.Clear();
    store.InsertMany(contacts);
  }
  state.SetComplexityN(n);
  if (n == 100000) {
    const std::vector<CContact> fewer = MakeContacts(10000);
    GrowthRow("growth of the store load, 10,000 -> 100,000", [&](int size) {
      store.Clear();
      store.InsertMany(size == n ? contacts : fewer);
    });
  }
}
BENCHMARK(BM_StoreLoadOnly)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_DownKeyToPaintedFrame(benchmark::State& state) {
  Screen screen;
  screen.Load(MakeContacts(1000));
  screen.tree.RebuildContactTree(screen.store, 0);
  screen.tree.SelectItem(screen.tree.GetRootItem());
  screen.Paint();
  int step = 0;
  std::vector<double> samples;
  for (auto _ : state) {
    // Down through the list and back up, one frame per key.
    const auto start = Clock::now();
    const UINT key = (step++ / 100) % 2 == 0 ? VK_DOWN : VK_UP;
    screen.tree.SendMessage(WM_KEYDOWN, key, 0);
    screen.Paint();
    samples.push_back(Ms(start));
  }
  bench_support::Record("key to frame, 1,000-contact tree, p99", Percentile(samples, 0.99), "ms", Goal::kAtMost,
                        kKeyGoalMs, "median " + std::to_string(Percentile(samples, 0.5)).substr(0, 5) + " ms");
  bench_support::Record("key to frame, 1,000-contact tree, worst", Percentile(samples, 1.0), "ms", Goal::kAtMost,
                        kKeyGoalMs, std::to_string(samples.size()) + " keys");
}
BENCHMARK(BM_DownKeyToPaintedFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_PresenceStorm(benchmark::State& state) {
  constexpr int kChanges = 10000;
  Screen screen;
  screen.Load(MakeContacts(10000));
  screen.tree.RebuildContactTree(screen.store, 0);
  screen.Paint();
  std::mt19937 rng(11);
  std::vector<double> frames;
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      const auto start = Clock::now();
      const int id = 1 + static_cast<int>(rng() % 10000);
      const int presence = 1 + static_cast<int>(rng() % 4);
      screen.store.UpdatePresence(id, presence == 2 ? PRESENCE_OFFLINE : presence, 0, 0, 0, 0);
      screen.tree.RefreshContactNode(screen.store, id);
      screen.Paint();
      frames.push_back(Ms(start));
    }
  }
  state.counters["longest_frame_ms"] = Percentile(frames, 1.0);
  state.counters["changes"] = kChanges;
  bench_support::Record("presence change to frame, 10,000-contact tree, p99", Percentile(frames, 0.99), "ms",
                        Goal::kAtMost, kPresenceGoalMs, std::to_string(frames.size()) + " changes");
  bench_support::Record("presence change to frame, 10,000-contact tree, worst", Percentile(frames, 1.0), "ms",
                        Goal::kAtMost, kPresenceWorstGoalMs);
}
BENCHMARK(BM_PresenceStorm)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  bench_support::RunOwnBenchmarks();
  return bench_support::Main(argc, argv, "bench_contact_tree");
}
