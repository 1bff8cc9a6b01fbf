// The closing table: the login's bulk load (InsertMany) of 10,000 and
// 80,000 contacts against collecting the same records and sorting them once
// by the display order (goal: within 1.2 times), and how the bulk load grows
// from 10,000 to 80,000 (goal: n log n), both sizes warm and timed in
// turn for several rounds; and, for information, the first load of 80,000
// in a fresh process, as a login meets it.
//
// The contact store under a large list: loading n contacts in 20 groups,
// n presence updates, a full read-out, and the removal of a gateway. Times
// are per operation (time_per_op); the complexity line of each family shows
// how the cost grows.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/contact_store.h"
#include "support/ratio_table.h"

namespace {

constexpr int kGroups = 20;
constexpr int kGrowthRounds = 9;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

CString RandomName(std::mt19937& rng) {
  static const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  CString name;
  int length = 4 + static_cast<int>(rng() % 8);
  for (int i = 0; i < length; ++i) name += letters[rng() % 52];
  return name;
}

std::vector<CContact> MakeContacts(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<CContact> out;
  out.reserve(static_cast<std::size_t>(n + kGroups));
  for (int g = 1; g <= kGroups; ++g) {
    CContact header;
    header.Construct(0, g, u"", u"", u"", 0, u"", u"", u"", u"", 0, 0, 0, 0, RandomName(rng));
    out.push_back(header);
  }
  for (int id = 1; id <= n; ++id) {
    CContact c;
    bool msn = rng() % 3 == 0;
    c.Construct(id, 1 + static_cast<int>(rng() % kGroups), RandomName(rng), u"", RandomName(rng),
                static_cast<int>(rng() % 5), msn ? CString(u"m") : CString(), u"", u"", u"", msn ? 1 : 0, 0, 0, 0, u"");
    out.push_back(c);
  }
  return out;
}

benchmark::Counter PerOp(double ops) {
  return benchmark::Counter(ops, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_InsertAndSort(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CContact> contacts = MakeContacts(n, 1);
  for (auto _ : state) {
    CContactStore store;
    for (const CContact& c : contacts) store.Insert(c);
    benchmark::DoNotOptimize(store.GetCount());
  }
  state.SetComplexityN(n);
  state.counters["time_per_op"] = PerOp(static_cast<double>(contacts.size()));
}
BENCHMARK(BM_InsertAndSort)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oNLogN);

void BM_PresenceUpdates(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CContact> contacts = MakeContacts(n, 2);
  CContactStore store;
  for (const CContact& c : contacts) store.Insert(c);
  std::mt19937 rng(3);
  std::vector<std::pair<int, int>> updates;
  for (int i = 0; i < n; ++i)
    updates.emplace_back(1 + static_cast<int>(rng() % static_cast<unsigned>(n)),
                         rng() % 2 ? 99 : 1 + static_cast<int>(rng() % 4));
  for (auto _ : state) {
    for (auto [id, presence] : updates) benchmark::DoNotOptimize(store.UpdatePresence(id, presence, 0, 0, 0, 0));
  }
  state.SetComplexityN(n);
  state.counters["time_per_op"] = PerOp(static_cast<double>(n));
}
BENCHMARK(BM_PresenceUpdates)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oNLogN);

// A presence change followed by reading the whole list back, as the
// contact list screen does when it rebuilds its tree.
void BM_UpdateThenReadAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CContactStore store;
  for (const CContact& c : MakeContacts(n, 4)) store.Insert(c);
  int id = 0;
  for (auto _ : state) {
    store.UpdatePresence(1 + id % n, id % 2 ? 99 : 1, 0, 0, 0, 0);
    ++id;
    CContact c;
    for (int i = 0; store.GetAt(i, &c); ++i) benchmark::DoNotOptimize(c.m_id);
  }
  state.SetComplexityN(n);
  state.counters["time_per_record"] = PerOp(static_cast<double>(n));
}
BENCHMARK(BM_UpdateThenReadAll)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

void BM_RemoveNetwork(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CContact> contacts = MakeContacts(n, 5);
  for (auto _ : state) {
    state.PauseTiming();
    CContactStore store;
    for (const CContact& c : contacts) store.Insert(c);
    state.ResumeTiming();
    store.RemoveNetwork(NET_MSN);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_RemoveNetwork)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oNLogN);

// The peer of the bulk load: copy the records into a vector and sort them
// once by the display order, with each record's folded names worked out
// once, sorting indexes rather than moving records. It keeps no index, so
// it is the least a sorted load can cost.
std::u16string FoldedName(const CString& s) {
  std::u16string out;
  out.reserve(static_cast<std::size_t>(s.GetLength()));
  for (char16_t c : s.view()) out += FoldCase(c);
  return out;
}

struct SortKey {
  int section;
  std::u16string header;
  int headerIndex;
  int part;
  std::u16string name;
  long order;
  auto operator<=>(const SortKey&) const = default;
};

std::size_t CollectAndSortOnce(const std::vector<CContact>& records) {
  std::unordered_map<int, std::pair<std::u16string, int>> headers;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].IsGroupHeader())
      headers.emplace(records[i].m_groupId, std::pair(FoldedName(records[i].m_groupName), static_cast<int>(i)));
  std::vector<std::pair<SortKey, CContact>> sorted;
  sorted.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CContact& c = records[i];
    SortKey key{};
    if (c.IsGroupHeader()) {
      key = {0, FoldedName(c.m_groupName), -static_cast<int>(i), 0, {}, 0};
    } else if (auto h = headers.find(c.m_groupId); h != headers.end()) {
      key = {0,
             h->second.first,
             -h->second.second,
             c.IsOnline() ? 1 : 2,
             FoldedName(c.m_displayName),
             -static_cast<long>(i)};
    } else {
      key = {1, {}, 0, 0, {}, static_cast<long>(i)};
    }
    sorted.emplace_back(std::move(key), c);
  }
  std::vector<std::uint32_t> order(sorted.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(),
            [&sorted](std::uint32_t a, std::uint32_t b) { return sorted[a].first < sorted[b].first; });
  return order.size();
}

void RegisterComparisons() {
  using bench_support::Goal;
  for (int n : {10000, 80000}) {
    auto contacts = std::make_shared<const std::vector<CContact>>(MakeContacts(n, 1));
    const std::string count = n == 10000 ? "10,000" : "80,000";
    bench_support::Compare(
        "bulk load " + count + " / collect and sort once",
        [contacts](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) {
            CContactStore store;
            store.InsertMany(*contacts);
            benchmark::DoNotOptimize(store.GetCount());
          }
        },
        [contacts](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) benchmark::DoNotOptimize(CollectAndSortOnce(*contacts));
        },
        Goal::kAtMost, 1.2);
  }
  // Growth of the bulk load from 10,000 to 80,000 records: n log n grows
  // 9.8 times; a quarter more is allowed for the machine. Both sizes are
  // timed the same way: warm (each loaded once first), in turn, round after
  // round, the median of each.
  const std::vector<CContact> small = MakeContacts(10000, 1), large = MakeContacts(80000, 1);
  // The thread's own CPU time: the algorithm's, not the moments another
  // program held the core (a shared machine stretches wall times by
  // several times, and unevenly between the two sizes).
  const auto once = [](const std::vector<CContact>& records) {
    const double start = ThreadCpuMs();
    CContactStore store;
    store.InsertMany(records);
    benchmark::DoNotOptimize(store.GetCount());
    return ThreadCpuMs() - start;
  };
  once(small);
  once(large);
  std::vector<double> smallMs, largeMs;
  for (int round = 0; round < kGrowthRounds; ++round) {
    smallMs.push_back(once(small));
    largeMs.push_back(once(large));
  }
  std::sort(smallMs.begin(), smallMs.end());
  std::sort(largeMs.begin(), largeMs.end());
  const double smallMedian = smallMs[smallMs.size() / 2], largeMedian = largeMs[largeMs.size() / 2];
  const double nlogn = 80000.0 * std::log(80000.0) / (10000.0 * std::log(10000.0));
  char note[160];
  std::snprintf(note, sizeof note,
                "%.1f ms -> %.1f ms of CPU, warm, the median of %d rounds timing both in turn; n log n grows x%.1f",
                smallMedian, largeMedian, kGrowthRounds, nlogn);
  bench_support::Record("growth of the bulk load, 10,000 -> 80,000", largeMedian / smallMedian, "x", Goal::kAtMost,
                        nlogn * 1.25, note);
}

// The login's load as it comes: the first bulk load of 80,000 contacts in a
// process that has loaded none before (this program started again with
// --first-load), its memory fresh from the system. Shown for information
// beside the warm load above.
constexpr int kFirstLoadRuns = 3;

void RecordFirstLoad() {
  std::error_code error;
  const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
  std::vector<double> ms, cpus;
  for (int run = 0; run < kFirstLoadRuns; ++run) {
    FILE* pipe = popen(("'" + self + "' --first-load 80000").c_str(), "r");
    double value = -1, cpu = -1;
    if (pipe) {
      if (std::fscanf(pipe, "first-load ms=%lf cpu=%lf", &value, &cpu) != 2) value = -1;
      if (pclose(pipe) != 0) value = -1;
    }
    if (value < 0) {
      bench_support::RecordFailure("first bulk load in a fresh process, 80,000", "ms", 0, "the run failed");
      return;
    }
    ms.push_back(value);
    cpus.push_back(cpu);
  }
  std::string each, eachCpu;
  char text[32];
  for (std::size_t i = 0; i < ms.size(); ++i) {
    std::snprintf(text, sizeof text, "%.1f", ms[i]);
    each += (each.empty() ? "" : " / ") + std::string(text);
    std::snprintf(text, sizeof text, "%.1f", cpus[i]);
    eachCpu += (eachCpu.empty() ? "" : " / ") + std::string(text);
  }
  bench_support::Record("first bulk load in a fresh process, 80,000", *std::max_element(ms.begin(), ms.end()), "ms",
                        bench_support::Goal::kNone, 0,
                        "what a login pays: the slowest of " + std::to_string(kFirstLoadRuns) + " fresh processes (" +
                            each + " ms; of it the thread's CPU " + eachCpu + " ms); shown for information");
}

int FirstLoad(int n) {
  const std::vector<CContact> contacts = MakeContacts(n, 1);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuMs();
  CContactStore store;
  store.InsertMany(contacts);
  benchmark::DoNotOptimize(store.GetCount());
  const double cpu = ThreadCpuMs() - cpuStart;
  std::printf("first-load ms=%.3f cpu=%.3f\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), cpu);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--first-load") return FirstLoad(std::atoi(argv[2]));
  RegisterComparisons();
  RecordFirstLoad();
  return bench_support::Main(argc, argv, "bench_contact_store");
}
