#pragma once

// One-line, human-readable descriptions of page items and forms: what the
// page dump tool prints and what the parser's tests compare against.

#include <string>

#include "pages/page_item.h"

// For example: text "Hello" style=bold centred=0 colour=rgb(0,0,0)
std::string DescribePageItem(const PageItem& item);
// For example: form method="get" action="http://h/a" items=[1,3] hidden=[sid="5"]
std::string DescribePageForm(const PageForm& form);
// A CString as a quoted UTF-8 literal; quotes, backslashes and control
// characters are escaped.
std::string QuotePageText(const CString& text);
