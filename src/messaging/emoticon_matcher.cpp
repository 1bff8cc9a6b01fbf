/*
 * Scans the text once from left to right against a list of codes sorted longest first, and keeps a
 * run of plain characters open until a match or the end closes it.
 */
#include "messaging/emoticon_matcher.h"

#include <algorithm>
#include <string_view>

std::vector<EmoticonTextPiece> SplitEmoticonText(const CString& text, const std::vector<CString>& codes) {
  std::vector<std::u16string_view> sorted;
  for (const CString& code : codes) {
    if (!code.IsEmpty()) sorted.push_back(code.view());
  }
  // Longest first, so the first code that matches at a position is the
  // longest one there.
  std::sort(sorted.begin(), sorted.end(), [](std::u16string_view a, std::u16string_view b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  // unique removes only neighbours, which works because the sort puts equal codes side by side.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::vector<EmoticonTextPiece> pieces;
  const std::u16string_view view = text.view();
  std::size_t plain_start = 0;
  std::size_t i = 0;
  const auto flush_plain = [&](std::size_t end) {
    // Two codes in a row leave an empty run, which gives no piece.
    if (end > plain_start) {
      pieces.push_back({static_cast<int>(plain_start), false, CString(view.substr(plain_start, end - plain_start))});
    }
  };
  while (i < view.size()) {
    const std::u16string_view rest = view.substr(i);
    const auto match =
        std::find_if(sorted.begin(), sorted.end(), [&](std::u16string_view code) { return rest.starts_with(code); });
    if (match == sorted.end()) {
      ++i;
      continue;
    }
    flush_plain(i);
    pieces.push_back({static_cast<int>(i), true, CString(*match)});
    // With the codes ":)" and ":))", "a:))b" gives "a" at 0, ":))" at 1 and "b" at 4.
    i += match->size();
    plain_start = i;
  }
  flush_plain(view.size());
  return pieces;
}
