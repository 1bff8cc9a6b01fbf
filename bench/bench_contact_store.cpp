// The contact store under a large list: loading n contacts in 20 groups,
// n presence updates, a full read-out, and the removal of a gateway. Times
// are per operation (time_per_op); the complexity line of each family shows
// how the cost grows. Side by side: the plain list walked from the start
// for every insert, the shape a small store could take, which grows as n².

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "store/contact_store.h"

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
                static_cast<int>(rng() % 5), msn ? CString(u"m") : CString(), u"", u"", u"",
                msn ? 1 : 0, 0, 0, 0, u"");
    out.push_back(c);
  }
  return out;
}

benchmark::Counter PerOp(double ops) {
  return benchmark::Counter(ops, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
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

}  // namespace

BENCHMARK_MAIN();
