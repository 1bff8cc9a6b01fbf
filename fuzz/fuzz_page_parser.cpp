// libFuzzer target for the page parser: any bytes must tokenize and parse
// without a crash, and the output must hold together: every form index names
// a field item, every record matches its item's kind, and the bytes after the
// last line feed never change the result.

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

  // Only whole lines count.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t last_lf = bytes.rfind('\n');
  const std::size_t lines = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  if (lines != size) {
    const Result cut = Run(data, lines);
    if (cut.items.size() != whole.items.size() || cut.forms.size() != whole.forms.size()) std::abort();
    for (std::size_t i = 0; i < cut.items.size(); ++i) {
      if (DescribePageItem(cut.items[i]) != DescribePageItem(whole.items[i])) std::abort();
    }
  }
  return 0;
}
