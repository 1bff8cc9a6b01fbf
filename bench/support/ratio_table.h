#pragma once

// The closing table of every benchmark program: ours / peer / ratio / goal,
// one row per comparison, and a plain verdict for each goal.
//
// A comparison runs our side and the peer's side alternately inside the same
// benchmark, batch after batch, so that both see the same machine at the
// same moments; the ratio is the sum of our times over the sum of theirs,
// from exactly those repetitions. A figure without a peer (memory, a
// latency) is a row with its own goal.
//
// Main() runs the registered benchmarks, prints the table, and appends its
// rows to the file named by ZINTU_BENCH_TABLE when that is set (make bench
// prints that file at the end, one table for every program).

#include <cstdint>
#include <functional>
#include <string>

namespace bench_support {

// Runs the operation `reps` times.
using Body = std::function<void(std::int64_t reps)>;

enum class Goal {
  kNone,    // shown for information
  kAtMost,  // met when the value (or ratio) is at most the goal
};

// Registers "vs/<what>": ours and peer alternately. The goal is on the ratio
// ours / peer (kNone: no goal). `per` names what one rep is ("op", "byte").
void Compare(const std::string& what, Body ours, Body peer, Goal goal = Goal::kNone, double goalRatio = 0,
             const std::string& note = "");

// A row without a peer, from a figure measured elsewhere in the program.
// unit: "ms", "MB", "x" ...
void Record(const std::string& what, double value, const std::string& unit, Goal goal = Goal::kNone,
            double goalValue = 0, const std::string& note = "");

// The program registers benchmarks of its own (BENCHMARK): Main runs them
// too, and rows they Record go into the table.
void RunOwnBenchmarks();

// A row whose figure could not be taken: it counts as a goal not met.
void RecordFailure(const std::string& what, const std::string& unit, double goalValue, const std::string& why);

// Initialises Google Benchmark, runs what is registered, prints the table.
int Main(int argc, char** argv, const std::string& program);

}  // namespace bench_support
