// zintu-pagedump [--url PAGE_URL] FILE...
//
// Parses each page file as the page viewer does and prints one line per page
// item (with its index, which is what forms refer to), then the forms and the
// body attributes. The URL sets the base that links and form actions are
// resolved against.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pages/page_parse_dump.h"
#include "pages/page_parser.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zintu-pagedump [--url PAGE_URL] FILE...\n");
  return 2;
}

bool DumpFile(const char* path, const CString& url, bool with_header) {
  CPageParser parser;
  parser.SetBaseUrl(url);
  const PageReadResult read = parser.TokenizeFile(path);
  if (with_header) std::printf("== %s\n", path);
  if (read == PageReadResult::kUnreadable) {
    std::fprintf(stderr, "zintu-pagedump: cannot read %s\n", path);
    return false;
  }
  if (read == PageReadResult::kCutAtLimit) {
    std::printf("# page longer than %zu bytes: the rest was not read\n", kMaxPageBytes);
  }
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  std::printf("# base %s, %zu tokens, %zu items, %zu forms\n", QuotePageText(parser.GetBaseUrl()).c_str(),
              parser.GetTokens().size(), items.size(), forms.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::printf("%4zu %s\n", i, DescribePageItem(items[i]).c_str());
  }
  for (std::size_t i = 0; i < forms.size(); ++i) {
    std::printf("form %zu: %s\n", i, DescribePageForm(forms[i]).c_str());
  }
  PageInfo info;
  parser.GetPageInfo(&info);
  std::printf("# body bgcolor=0x%06X background=%s stretched=%u\n", static_cast<unsigned>(info.background_colour),
              QuotePageText(info.background).c_str(), static_cast<unsigned>(info.stretched));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CString url;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--url") == 0) {
      if (++i >= argc) return Usage();
      url = CString::FromUtf8(argv[i]);
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage();
      return 0;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) return Usage();
  bool ok = true;
  for (const char* file : files) ok = DumpFile(file, url, files.size() > 1) && ok;
  return ok ? 0 : 1;
}
