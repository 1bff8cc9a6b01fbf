/*
 * Runs a fresh parser over the bytes, base address first, then Tokenize, then Parse, and describes
 * every raw item and form in order.
 */
#include "page_parser_support.h"

#include "pages/page_parse_dump.h"

ParsedPage ParsePage(std::string_view bytes, const char16_t* url) {
  ParsedPage page;
  CPageParser parser;
  parser.SetBaseUrl(CString(url));
  page.result = parser.Tokenize(bytes);
  parser.Parse(&page.raw_items, &page.raw_forms);
  for (const PageItem& item : page.raw_items) page.items.push_back(DescribePageItem(item));
  for (const PageForm& form : page.raw_forms) page.forms.push_back(DescribePageForm(form));
  return page;
}
