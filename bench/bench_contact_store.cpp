// The closing table: the login's bulk load (InsertMany) of 10,000 and
// 80,000 contacts against collecting the same records and sorting them once
// by the display order (goal: within 1.2 times), and the one-by-one insert
// against the plain list walked from the start (no goal; it shows the n²).
//
// The contact store under a large list: loading n contacts in 20 groups,
// n presence updates, a full read-out, and the removal of a gateway. Times
// are per operation (time_per_op); the complexity line of each family shows
// how the cost grows. Side by side: the plain list walked from the start
// for every insert, the shape a small store could take, which grows as n².

#include <benchmark/benchmark.h>

#include <algorithm>
#include <compare>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/contact_store.h"
#include "support/ratio_table.h"

namespace {

constexpr int kGroups = 20;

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

// The peer: one vector, walked from the start for each insert.
void NaiveInsert(std::vector<CContact>& v, const CContact& c) {
  std::size_t i = 0;
  if (c.IsGroupHeader()) {
    while (i < v.size() && !(v[i].IsGroupHeader() && v[i].m_groupName.CompareNoCase(c.m_groupName) >= 0)) ++i;
  } else {
    while (i < v.size() && !(v[i].IsGroupHeader() && v[i].m_groupId == c.m_groupId)) ++i;
    if (i == v.size()) {
      v.push_back(c);
      return;
    }
    ++i;
    while (i < v.size() && !v[i].IsGroupHeader() && v[i].IsOnline() &&
           (!c.IsOnline() || v[i].m_displayName.CompareNoCase(c.m_displayName) < 0))
      ++i;
    while (!c.IsOnline() && i < v.size() && !v[i].IsGroupHeader() &&
           v[i].m_displayName.CompareNoCase(c.m_displayName) < 0)
      ++i;
  }
  v.insert(v.begin() + static_cast<long>(i), c);
}

void BM_PlainListInsertAndSort(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CContact> contacts = MakeContacts(n, 1);
  for (auto _ : state) {
    std::vector<CContact> list;
    for (const CContact& c : contacts) NaiveInsert(list, c);
    benchmark::DoNotOptimize(list.size());
  }
  state.SetComplexityN(n);
  state.counters["time_per_op"] = PerOp(static_cast<double>(contacts.size()));
}
BENCHMARK(BM_PlainListInsertAndSort)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oNSquared);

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
  auto contacts = std::make_shared<const std::vector<CContact>>(MakeContacts(10000, 1));
  bench_support::Compare(
      "insert one by one 10,000 / plain list",
      [contacts](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) {
          CContactStore store;
          for (const CContact& c : *contacts) store.Insert(c);
          benchmark::DoNotOptimize(store.GetCount());
        }
      },
      [contacts](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) {
          std::vector<CContact> list;
          for (const CContact& c : *contacts) NaiveInsert(list, c);
          benchmark::DoNotOptimize(list.size());
        }
      });
}

}  // namespace

int main(int argc, char** argv) {
  RegisterComparisons();
  return bench_support::Main(argc, argv, "bench_contact_store");
}
