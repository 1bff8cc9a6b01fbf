#pragma once

// A page laid out into controls on a bare window of the viewer's size, with
// the screen's real fonts: the tests compare positions with each other and
// with the flow's rules rather than with fixed pixel counts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "pages/page_layout.h"
#include "pages/page_parser.h"
#include "ui/dialogs/dialog_test_support.h"

namespace layout_test {

class LayoutTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    dialog_test::DialogFixture::SetUp();
    parent.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0);
  }
  void TearDown() override {
    layout.reset();
    if (parent.m_hWnd) parent.DestroyWindow();
    dialog_test::DialogFixture::TearDown();
  }

  // Parses and lays the page out; the elements are layout->At(i).
  PageLayout& Lay(const std::string& page) {
    CPageParser parser;
    parser.SetBaseUrl(u"http://pages.test/dir/page.html");
    parser.SetElementLimit(PageLayout::kMaxElements + 1);  // as the viewer parses
    parser.Tokenize(page);
    std::vector<PageItem> items;
    forms.clear();
    parser.Parse(&items, &forms);
    layout = std::make_unique<PageLayout>(&parent);
    layout->Build(items, nullptr);
    layout->CenterRows();
    return *layout;
  }

  CWnd parent;
  std::unique_ptr<PageLayout> layout;
  std::vector<PageForm> forms;
};

}  // namespace layout_test
