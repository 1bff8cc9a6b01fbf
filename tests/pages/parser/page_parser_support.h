#pragma once

// Shared by the page parser tests: parse bytes the way the viewer does and
// describe the result one line per item.

#include <string>
#include <string_view>
#include <vector>

#include "pages/page_parser.h"

struct ParsedPage {
  PageReadResult result = PageReadResult::kComplete;
  std::vector<PageItem> raw_items;
  std::vector<PageForm> raw_forms;
  std::vector<std::string> items;
  std::vector<std::string> forms;
};

inline constexpr char16_t kTestPageUrl[] = u"http://h/a/b/page.html";

ParsedPage ParsePage(std::string_view bytes, const char16_t* url = kTestPageUrl);
