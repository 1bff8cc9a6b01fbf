// libFuzzer target for the page parser: any bytes must tokenize and parse
// without a crash, and the output must hold together: every form index names
// a field item, every record matches its item's kind, and a line feed added
// at the end never changes the result (the last line counts either way).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pages/page_parse_dump.h"
#include "pages/page_parser.h"

namespace {

struct Result {
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
};

Result Run(const std::uint8_t* data, std::size_t size) {
  CPageParser parser;
  parser.SetBaseUrl(u"http://h/a/page.html");
  parser.Tokenize(data, size);
  Result r;
  parser.Parse(&r.items, &r.forms);
  return r;
}

bool RecordMatchesKind(const PageItem& item) {
  switch (item.kind) {
    case PAGE_LINK_TEXT:
      return item.Get<PageLinkText>() != nullptr;
    case PAGE_IMAGE:
      return item.Get<PageImage>() != nullptr;
    case PAGE_TITLE:
      return item.Get<CString>() != nullptr;
    case PAGE_SPECIAL_LINK:
      return item.Get<PageSpecialLink>() != nullptr;
    case PAGE_LINE_BREAK:
    case PAGE_PARAGRAPH_END:
      return !item.HasRecord();
    case PAGE_TEXT:
      return item.Get<PageTextRun>() != nullptr;
    case PAGE_CHECKBOX:
      return item.Get<PageCheckBox>() != nullptr;
    case PAGE_SELECT:
      return item.Get<PageSelect>() != nullptr;
    case PAGE_INPUT:
      return item.Get<PageTextInput>() != nullptr;
    case PAGE_BUTTON:
      return item.Get<PageButton>() != nullptr;
    case PAGE_TEXTAREA:
      return item.Get<PageTextArea>() != nullptr;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Result whole = Run(data, size);
  for (const PageForm& form : whole.forms) {
    for (const std::int32_t index : form.items) {
      if (index < 0 || static_cast<std::size_t>(index) >= whole.items.size()) std::abort();
      if (!IsPageFieldKind(whole.items[static_cast<std::size_t>(index)].kind)) std::abort();
    }
  }
  for (const PageItem& item : whole.items) {
    if (!RecordMatchesKind(item)) std::abort();
  }

  // The last line counts whether or not a line feed ends it.
  if (size > 0 && data[size - 1] != '\n' && size < kMaxPageBytes) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes += '\n';
    const Result ended = Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (ended.items.size() != whole.items.size() || ended.forms.size() != whole.forms.size()) std::abort();
    for (std::size_t i = 0; i < ended.items.size(); ++i) {
      if (DescribePageItem(ended.items[i]) != DescribePageItem(whole.items[i])) std::abort();
    }
  }
  return 0;
}
