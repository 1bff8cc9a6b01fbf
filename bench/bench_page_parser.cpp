// The page parser on generated community pages, side by side with gumbo
// parsing the same bytes. Ends with one line per page giving our time as a
// share of gumbo's (below 1 means we are faster).

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "community_pages.h"
#include "pages/page_parser.h"

namespace {

std::string Page(std::size_t target_bytes) { return bench_pages::CommunityPage(target_bytes); }

std::string OneLine(std::string page) {
  for (char& ch : page) {
    if (ch == '\n') ch = ' ';
  }
  return page + "\n";
}

std::string EntityDense(std::size_t target_bytes) {
  std::string page;
  while (page.size() < target_bytes) page += "a&amp;b &lt;c&gt; &nbsp;&copy; &amp;lt; &quot;x&quot;<br>\n";
  return page;
}

void ParseOurs(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    CPageParser parser;
    parser.SetBaseUrl(u"http://community.test/pages/search.php");
    parser.Tokenize(page);
    std::vector<PageItem> items;
    std::vector<PageForm> forms;
    parser.Parse(&items, &forms);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void ParseGumbo(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(output->root);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Prints as usual and keeps each run's time for the closing comparison.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatios(const std::vector<std::string>& pages) const {
    std::printf("\nPage parser time / gumbo time on the same bytes (ns per page):\n");
    for (const std::string& name : pages) {
      const auto ours = times_.find("PageParser/" + name);
      const auto gumbo = times_.find("Gumbo/" + name);
      if (ours == times_.end() || gumbo == times_.end() || gumbo->second <= 0) continue;
      std::printf("  %-22s ours %12.1f  gumbo %12.1f  ratio %.2f\n", name.c_str(), ours->second, gumbo->second,
                  ours->second / gumbo->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::pair<std::string, std::string>> pages = {
      {"small_2KB", Page(2 * 1024)},
      {"typical_30KB", Page(30 * 1024)},
      {"large_1MB", Page(1024 * 1024)},
      {"large_1MB_one_line", OneLine(Page(1024 * 1024))},
      {"entities_100KB", EntityDense(100 * 1024)},
  };
  std::vector<std::string> names;
  for (const auto& [name, page] : pages) {
    names.push_back(name);
    benchmark::RegisterBenchmark(("PageParser/" + name).c_str(), ParseOurs, page);
    benchmark::RegisterBenchmark(("Gumbo/" + name).c_str(), ParseGumbo, page);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(names);
  benchmark::Shutdown();
  return 0;
}
