// libFuzzer target for the page viewer's layout: any bytes are parsed as a
// page and laid out into controls headless, centred, laid out again for the
// other orientation's width and cleared, without a crash. Every element gets
// its control, every image waiting for its picture names an element, every
// form field has a width (one past the form's edge starts the next line),
// and laying out again keeps every control.
//
// Input: the page's bytes; the first byte also picks the orientation the
// page is laid out in first.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cwnd.h"
#include "core/screen.h"
#include "pages/page_layout.h"
#include "pages/page_parser.h"
#include "res/resources.h"

namespace {

// A field the user cannot see (no width) cannot be filled in.
bool FieldWithoutWidth(const FormItem& it) {
  const bool field =
      it.kind == FORM_EDIT || it.kind == FORM_CHECKBOX || it.kind == FORM_DROPDOWN || it.kind == FORM_BUTTON;
  return field && it.right <= it.left;
}

CWnd& Parent() {
  static CWnd* parent = [] {
    res::RegisterAppResources();
    auto* wnd = new CWnd;  // lives as long as the process
    wnd->CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0);
    return wnd;
  }();
  return *parent;
}

// One layout for every input, as the viewer keeps one for every page: its
// fonts and measuring DC are made once, and Clear ends each page.
PageLayout& Layout() {
  static PageLayout* layout = new PageLayout(&Parent());  // lives as long as the process
  return *layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool landscape = size > 0 && (data[0] & 1);
  core::SetScreenSize(landscape ? 320 : 240, landscape ? 240 : 320);

  CPageParser parser;
  parser.SetBaseUrl(u"http://h/a/page.html");
  parser.SetElementLimit(PageLayout::kMaxElements + 1);  // as the viewer parses
  parser.Tokenize(data, size);
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);

  PageLayout& layout = Layout();
  layout.Build(items, nullptr);
  layout.CenterRows();
  const int count = layout.Count();
  for (int i = 0; i < count; ++i) {
    const FormItem& it = layout.At(i);
    if (!it.control || !it.control->m_hWnd) std::abort();
    if (FieldWithoutWidth(it)) std::abort();
  }
  for (const PendingImage& image : layout.Images()) {
    if (image.element < 0 || image.element >= count) std::abort();
  }

  core::RotateScreen();
  layout.Relayout();
  if (layout.Count() != count) std::abort();
  for (int i = 0; i < count; ++i) {
    if (!layout.At(i).control || !layout.At(i).control->m_hWnd) std::abort();
    if (FieldWithoutWidth(layout.At(i))) std::abort();
  }
  layout.Clear();
  return 0;
}
