/*
 * Collects figures in one process-wide list of rows keyed by name and turns them into a text
 * table. Compare only registers a benchmark and prepares its row; the timings arrive when Main
 * runs the benchmarks, while Record and RecordFailure fill their rows at once. Main therefore
 * builds the table after the run, and rows still without a figure are left out. The list has no
 * lock, so rows must be touched by one thread at a time.
 */
#include "support/ratio_table.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {
namespace {

// In a paired row the goal applies to ours / peer, otherwise to ours itself; unit matters to
// unpaired rows only.
struct Row {
  std::string what;
  bool paired = false;
  bool measured = false;  // a filtered-out comparison never runs
  double ours = 0;        // ns per rep (paired) or the value
  double peer = 0;        // ns per rep (paired)
  std::string unit;
  Goal goal = Goal::kNone;
  double goalValue = 0;
  std::string note;
  bool failed = false;  // could not be measured: a miss
};

// A function-local static exists from its first use, so Compare may be called even from a static
// initialiser.
bool& AnyBenchmark() {
  static bool any = false;
  return any;
}

std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

// A name seen before gets its existing row back, so a repeated name updates that row instead of
// adding a line. The reference holds only until the next new row, since push_back may move the
// elements.
Row& RowFor(const std::string& what) {
  for (Row& r : Rows())
    if (r.what == what) return r;
  Row row;
  row.what = what;
  Rows().push_back(std::move(row));
  return Rows().back();
}

// The clock is read once on each side of the whole batch, so its cost is spread over all reps.
double TimeNs(const Body& body, std::int64_t reps) {
  const auto t0 = std::chrono::steady_clock::now();
  body(reps);
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

std::string Duration(double ns) {
  char buf[32];
  if (ns < 1e3)
    std::snprintf(buf, sizeof buf, "%.1f ns", ns);
  else if (ns < 1e6)
    std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  return buf;
}

std::string Value(double v, const std::string& unit) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f %s", v, unit.c_str());
  return buf;
}

// Exactly on the goal counts as met. A ratio of 1.25 against a goal of 1.00 gives "NOT MET: 25%
// over the goal".
std::string Verdict(const Row& r, double measured) {
  if (r.goal == Goal::kNone) return "(no goal)";
  if (measured <= r.goalValue) return "met";
  char buf[64];
  std::snprintf(buf, sizeof buf, "NOT MET: %.0f%% over the goal", (measured / r.goalValue - 1) * 100);
  return buf;
}

std::string Table(const std::string& program) {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "\n== %s: ours / peer ==\n%-46s %12s %12s %8s %9s  %s\n", program.c_str(), "what",
                "ours", "peer", "ratio", "goal", "verdict");
  out += line;
  int missed = 0;
  for (const Row& r : Rows()) {
    if (!r.measured) continue;
    std::string ours, peer(1, '-'), ratio(1, '-'), goal(1, '-'), verdict;
    if (r.failed) {
      ours = peer = ratio = "-";
      goal = "<= " + Value(r.goalValue, r.unit);
      verdict = "NOT MET: could not be measured";
      ++missed;
    } else if (r.paired) {
      // A peer time of zero would divide by zero, so the ratio is shown as 0.00 instead.
      const double q = r.peer > 0 ? r.ours / r.peer : 0;
      ours = Duration(r.ours);
      peer = Duration(r.peer);
      char b[32];
      std::snprintf(b, sizeof b, "%.2f", q);
      ratio = b;
      if (r.goal != Goal::kNone) {
        std::snprintf(b, sizeof b, "<= %.2f", r.goalValue);
        goal = b;
      }
      verdict = Verdict(r, q);
      // The same test as in Verdict, so the closing count agrees with the words in the rows.
      if (r.goal != Goal::kNone && q > r.goalValue) ++missed;
    } else {
      ours = Value(r.ours, r.unit);
      if (r.goal != Goal::kNone) goal = "<= " + Value(r.goalValue, r.unit);
      verdict = Verdict(r, r.ours);
      if (r.goal != Goal::kNone && r.ours > r.goalValue) ++missed;
    }
    if (!r.note.empty()) verdict += "  (" + r.note + ")";
    std::snprintf(line, sizeof line, "%-46s %12s %12s %8s %9s  %s\n", r.what.c_str(), ours.c_str(), peer.c_str(),
                  ratio.c_str(), goal.c_str(), verdict.c_str());
    out += line;
  }
  std::snprintf(line, sizeof line, "%s: %d goal(s) not met\n", program.c_str(), missed);
  out += line;
  return out;
}

}  // namespace

void Compare(const std::string& what, Body ours, Body peer, Goal goal, double goalRatio, const std::string& note) {
  Row& row = RowFor(what);
  row.paired = true;
  row.goal = goal;
  row.goalValue = goalRatio;
  row.note = note;
  AnyBenchmark() = true;
  // The lambda holds copies of the name and both bodies, because it runs from Main, after this
  // call has returned.
  benchmark::RegisterBenchmark(("vs/" + what).c_str(),
                               [what, ours, peer](benchmark::State& state) {
                                 // A batch long enough for the clock: at least 200 us of our side.
                                 ours(1);
                                 // One untimed call of each side keeps first-use costs out of the
                                 // measured batches.
                                 peer(1);
                                 // Doubles until a batch of ours takes 200 us, or stops at 2^26.
                                 // At 100 ns per rep, 1024 reps take 102 us and 2048 take 205 us,
                                 // so 2048 is used, for the peer as well.
                                 std::int64_t reps = 1;
                                 while (reps < (std::int64_t{1} << 26) && TimeNs(ours, reps) < 200e3) reps *= 2;
                                 double oursNs = 0, peerNs = 0;
                                 std::int64_t count = 0;
                                 for (auto _ : state) {
                                   const double o = TimeNs(ours, reps);
                                   const double p = TimeNs(peer, reps);
                                   oursNs += o;
                                   peerNs += p;
                                   count += reps;
                                   // Manual time is in seconds and covers both sides, so the 0.5 s
                                   // minimum below is for ours and peer together.
                                   state.SetIterationTime((o + p) / 1e9);
                                 }
                                 // Without a finished batch there is nothing to divide by; the row
                                 // stays unmeasured and out of the table.
                                 if (count == 0) return;
                                 // Looked up again by name, as a reference taken at registration
                                 // may dangle once more rows were added. Google Benchmark may call
                                 // this function several times with growing iteration counts; each
                                 // call overwrites the figures, so the last one stands.
                                 Row& r = RowFor(what);
                                 r.measured = true;
                                 r.ours = oursNs / static_cast<double>(count);
                                 r.peer = peerNs / static_cast<double>(count);
                                 state.counters["ours_ns"] = r.ours;
                                 state.counters["peer_ns"] = r.peer;
                                 state.counters["ratio"] = r.peer > 0 ? r.ours / r.peer : 0;
                               })
      ->UseManualTime()
      ->MinTime(0.5);
}

void Record(const std::string& what, double value, const std::string& unit, Goal goal, double goalValue,
            const std::string& note) {
  Row& row = RowFor(what);
  row.paired = false;
  row.measured = true;
  row.ours = value;
  row.unit = unit;
  row.goal = goal;
  row.goalValue = goalValue;
  row.note = note;
}

void RunOwnBenchmarks() { AnyBenchmark() = true; }

// Marked as measured so that Table doesn't skip it, and given a kAtMost goal so that it has a
// limit to show beside the miss.
void RecordFailure(const std::string& what, const std::string& unit, double goalValue, const std::string& why) {
  Row& row = RowFor(what);
  row.paired = false;
  row.measured = true;
  row.failed = true;
  row.unit = unit;
  row.goal = Goal::kAtMost;
  row.goalValue = goalValue;
  row.note = why;
}

int Main(int argc, char** argv, const std::string& program) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // A program of recorded figures only has no benchmark to run.
  if (AnyBenchmark()) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Must come after the run, which is what fills the rows of Compare. Missed goals appear in the
  // text only; the exit code stays 0.
  const std::string table = Table(program);
  std::fputs(table.c_str(), stdout);
  std::fflush(stdout);
  // Opened for appending, so several programs can add their tables to one file. An unset or empty
  // variable leaves just the output on stdout.
  if (const char* path = std::getenv("ZINTU_BENCH_TABLE"); path && *path) {
    if (std::FILE* f = std::fopen(path, "a")) {
      std::fputs(table.c_str(), f);
      std::fclose(f);
    }
  }
  return 0;
}

}  // namespace bench_support
