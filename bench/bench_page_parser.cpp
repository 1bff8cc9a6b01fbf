// The page parser on generated community pages, side by side with gumbo
// parsing the same bytes, also on malformed shapes a broken or hostile page
// has: closing tags repeated thousands of times (</select>, </form>), tags
// left open, a megabyte of '<' and a page of nothing but line breaks. The
// malformed pages end without a line feed, as a cut page does: their last
// line counts like any other. Ends with the table of ours / gumbo per page;
// the goal on every shape is at most half of gumbo's time.

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "community_pages.h"
#include "pages/page_parser.h"
#include "support/ratio_table.h"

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

// Parses the page as the viewer does; true when the output was cut at the
// parser's bound.
bool ParseInto(const std::string& page, std::vector<PageItem>& items) {
  CPageParser parser;
  parser.SetBaseUrl(u"http://community.test/pages/search.php");
  parser.Tokenize(page);
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  return parser.OutputWasCut();
}

void ParseOursOnce(const std::string& page) {
  std::vector<PageItem> items;
  ParseInto(page, items);
  benchmark::DoNotOptimize(items.data());
}

// A note for a page whose output our parser cuts at its bound, as the client
// does (the rest of the page is not parsed), and gumbo builds whole.
std::string CutNote(const std::string& page) {
  std::vector<PageItem> items;
  if (!ParseInto(page, items)) return "";
  return "ours stops at its output bound after " + std::to_string(items.size()) +
         " items, as the client does; gumbo builds the whole page";
}

void ParseGumboOnce(const std::string& page) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  benchmark::DoNotOptimize(output->root);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
}

void ParseOurs(benchmark::State& state, const std::string& page) {
  for (auto _ : state) ParseOursOnce(page);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void ParseGumbo(benchmark::State& state, const std::string& page) {
  for (auto _ : state) ParseGumboOnce(page);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Malformed shapes: the same closing tag `count` times among some text, or
// opening tags that are never closed.
std::string Repeated(const std::string& piece, int count) {
  std::string page = "<html><body>";
  page += bench_pages::Form();
  for (int i = 0; i < count; ++i) page += piece;
  return page + "</body></html>";
}

using bench_pages::Filled;

constexpr double kGoal = 0.5;  // at most half of gumbo's time, on every shape

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::pair<std::string, std::string>> pages = {
      {"small_2KB", Page(2 * 1024)},
      {"typical_30KB", Page(30 * 1024)},
      {"large_1MB", Page(1024 * 1024)},
      {"large_1MB_one_line", OneLine(Page(1024 * 1024))},
      {"entities_100KB", EntityDense(100 * 1024)},
      {"repeated_close_select_x5000", Repeated("</select>x", 5000)},
      {"repeated_close_form_x5000", Repeated("</form>x", 5000)},
      {"open_tags_x5000", Repeated("<b><i><p><select><option>x", 5000)},
      {"close_select_1MB", Filled("</select>", 1024 * 1024)},
      {"lt_1MB_one_line", Filled("<", 1024 * 1024)},
      {"br_lines_2MB", Filled("<br>\n", 2 * 1024 * 1024 - 8)},
  };
  for (const auto& [name, page] : pages) {
    benchmark::RegisterBenchmark(("PageParser/" + name).c_str(), ParseOurs, page);
    benchmark::RegisterBenchmark(("Gumbo/" + name).c_str(), ParseGumbo, page);
    const std::string* bytes = &page;
    bench_support::Compare(
        name + " / gumbo",
        [bytes](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) ParseOursOnce(*bytes);
        },
        [bytes](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) ParseGumboOnce(*bytes);
        },
        bench_support::Goal::kAtMost, kGoal, CutNote(page));
  }
  return bench_support::Main(argc, argv, "bench_page_parser");
}
