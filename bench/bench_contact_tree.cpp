// The contact tree under a large contact list, headless:
// - from the first contact row to a painted tree: the store loaded with n
//   contacts in 20 groups, the tree built from it and painted once (1,000,
//   10,000 and 100,000 side by side, with the complexity line); beside it
//   the store's load alone, the floor any tree build stands on;
// - one Down key to a painted frame on a tree of 1,000 contacts;
// - a storm of 10,000 presence changes, each applied to the store and to
//   its node and painted as the screen does, packet by packet: the longest
//   gap between two painted frames is reported (longest_frame_ms);
// - the resident memory after a 10,000-contact tree (rss_mb).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cimage_list.h"
#include "contacts/contact_tree.h"
#include "core/platform_reset.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/contact_store.h"
#include "store/network_codes.h"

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
  void Load(const std::vector<CContact>& contacts) {
    store.Clear();
    for (const CContact& c : contacts) store.Insert(c);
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

void BM_FirstRowToPaintedTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CContact> contacts = MakeContacts(n);
  Screen screen;
  for (auto _ : state) {
    screen.Load(contacts);
    screen.tree.RebuildContactTree(screen.store, 2);
    screen.Paint();
  }
  state.SetComplexityN(n);
  if (n == 10000) state.counters["rss_mb"] = ResidentMb();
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
    for (const CContact& c : contacts) store.Insert(c);
  }
  state.SetComplexityN(n);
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
  for (auto _ : state) {
    // Down through the list and back up, one frame per key.
    const UINT key = (step++ / 500) % 2 == 0 ? VK_DOWN : VK_UP;
    screen.tree.SendMessage(WM_KEYDOWN, key, 0);
    screen.Paint();
  }
}
BENCHMARK(BM_DownKeyToPaintedFrame)->Unit(benchmark::kMicrosecond);

void BM_PresenceStorm(benchmark::State& state) {
  constexpr int kChanges = 10000;
  Screen screen;
  screen.Load(MakeContacts(10000));
  screen.tree.RebuildContactTree(screen.store, 0);
  screen.Paint();
  std::mt19937 rng(11);
  double longest = 0;
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const int id = 1 + static_cast<int>(rng() % 10000);
      const int presence = 1 + static_cast<int>(rng() % 4);
      screen.store.UpdatePresence(id, presence == 2 ? PRESENCE_OFFLINE : presence, 0, 0, 0, 0);
      screen.tree.RefreshContactNode(screen.store, id);
      screen.Paint();
      longest = std::max(longest,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["changes"] = kChanges;
}
BENCHMARK(BM_PresenceStorm)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
