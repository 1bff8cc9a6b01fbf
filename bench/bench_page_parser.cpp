// The page parser on generated community pages, side by side with gumbo
// parsing the same bytes, also on malformed shapes a broken or hostile page
// has: closing tags repeated thousands of times (</select>, </form>) and
// tags left open. Ends with the table of ours / gumbo per page (below 1
// means we are faster; no goal of its own).

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pages/page_parser.h"
#include "support/ratio_table.h"

namespace {

// One block of a typical page: a profile row with an image, styled text,
// entities, links, a special link and a line break.
std::string Block(int i) {
  const std::string n = std::to_string(i);
  return "<center><img src=\"http://img.test/a/" + n + ".jpg\" width=\"48\" height=\"48\"></center>\n"
         "<b>Member " + n + "</b> &amp; friends &lt;online&gt;<br>\n"
         "<p style=\"color:#255\">Status: writing a longer line of text about the day &copy; " + n + "</p>\n"
         "<a href=\"/profile.php?id=" + n + "\">Profile</a> | <a href=\"scrap.php?id=" + n + "\"><i>Scrapbook</i></a><br>\n"
         "<tag id=\"" + n + "\" type=\"2\">Add as contact</tag>\n";
}

std::string Form() {
  return "<form method=\"post\" action=\"post.php\">\n"
         "<input type=\"hidden\" name=\"sid\" value=\"abc\">\n"
         "<input type=\"text\" name=\"q\" alt=\"Search\" size=\"10\">\n"
         "<input type=\"checkbox\" name=\"c\" checked>Remember me\n"
         "<select name=\"s\"><option value=\"1\">One</option><option value=\"2\" selected>Two</option></select>\n"
         "<textarea name=\"t\" rows=\"3\">Hello</textarea>\n"
         "<input type=\"submit\" name=\"go\" value=\"Send\">\n</form>\n";
}

std::string Page(std::size_t target_bytes) {
  std::string page = "<html>\n<head>\n<title>Search results</title>\n</head>\n<body>\n";
  for (int i = 0; page.size() < target_bytes; ++i) {
    page += Block(i);
    if (i % 10 == 9) page += Form();
  }
  return page + "</body>\n</html>\n";
}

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

void ParseOursOnce(const std::string& page) {
  CPageParser parser;
  parser.SetBaseUrl(u"http://community.test/pages/search.php");
  parser.Tokenize(page);
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  benchmark::DoNotOptimize(items.data());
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
  page += Form();
  for (int i = 0; i < count; ++i) page += piece;
  return page + "</body></html>";
}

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
        });
  }
  return bench_support::Main(argc, argv, "bench_page_parser");
}
