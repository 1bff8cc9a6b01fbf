#pragma once

// CPageParser turns the bytes of one community page into page items and
// forms (see page_item.h). The pages are written by the service in a small
// dialect of HTML: a fixed, case-sensitive set of tags recognised by exact
// text or by prefix; anything else is plain text or dropped. The parser has
// no failure path: every input gives some (possibly empty) output.
//
// Use: construct, SetBaseUrl(page URL), Tokenize(bytes) or TokenizeFile(path),
// Parse(&items, &forms). One parser serves one page.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "pages/page_item.h"

// Pages larger than this are cut here before tokenizing (and the cut is
// reported): the viewer holds the whole page and its items in memory.
inline constexpr std::size_t kMaxPageBytes = 2u * 1024u * 1024u;

// Most bytes of items, text and list entries Parse may put into the items and
// forms of one page. A page can make the parser copy one long attribute, or a
// form's growing field list, into every later item or form: without a bound a
// page of a few hundred kilobytes asks for gigabytes. A full page of bare
// breaks alone would make some 54 MB of items. Parsing stops at the bound, as
// if the page ended there.
inline constexpr std::size_t kMaxPageOutputBytes = 4 * kMaxPageBytes;

// How much of the page reached the tokenizer.
enum class PageReadResult {
  kComplete,    // every byte was offered
  kCutAtLimit,  // the page was longer than kMaxPageBytes; the line the limit cuts and the rest were dropped
  kUnreadable,  // the file could not be opened or read; no tokens
};

// The body tag's attributes.
struct PageInfo {
  COLORREF background_colour = 0;
  CString background;
  DWORD stretched = 0;
};

class CPageParser {
 public:
  CPageParser() = default;

  // The base URL is the page URL up to and including its last "/", or the
  // whole URL when it has none.
  void SetBaseUrl(const CString& page_url);
  const CString& GetBaseUrl() const { return base_url_; }

  // Replaces the token list with the tokens of `bytes`. The last line counts
  // whether or not a line feed ends it. Of a run of bare '<' tokens only the
  // first three are kept: Parse does nothing with the others.
  PageReadResult Tokenize(const BYTE* bytes, std::size_t count);
  PageReadResult Tokenize(std::string_view bytes);
  // Reads the page file (at most kMaxPageBytes of it) and tokenizes it.
  PageReadResult TokenizeFile(const std::filesystem::path& path);
  // The same for a file named by its device path (mapped below the device
  // root); a path that cannot be mapped is unreadable.
  PageReadResult TokenizeDeviceFile(const CString& device_path);
  const std::vector<CString>& GetTokens() const { return tokens_; }

  // Walks the tokens and appends to both lists. Does nothing when either is null.
  // Stops once the lists would hold more than kMaxPageOutputBytes of text and
  // entries (see OutputWasCut).
  void Parse(std::vector<PageItem>* items, std::vector<PageForm>* forms);

  // True when the last Parse stopped at kMaxPageOutputBytes (or at the
  // element limit).
  bool OutputWasCut() const { return output_full_; }

  // Parse stops once it has put out this many elements (items that are
  // neither a title nor a break), as if the page ended there: the viewer
  // lays out no more than its bound, so the rest of a hostile page need not
  // be parsed. No limit unless set.
  void SetElementLimit(std::size_t elements) { element_limit_ = elements; }

  // Copies the body tag's attributes; FALSE when no record is given.
  BOOL GetPageInfo(PageInfo* info) const;

  // The pieces of the dialect, open for tests and tools.
  static std::vector<std::u16string> SplitAttributes(std::u16string_view tag);
  static int CountQuotes(std::u16string_view text);
  static COLORREF ParseColor(std::u16string_view value);
  CString ResolveUrl(std::u16string_view value) const;

 private:
  struct ParseState;

  void ParseToken(std::u16string_view token, ParseState& st);
  bool ParseExactTag(std::u16string_view token, ParseState& st);
  bool ParsePrefixRule(std::u16string_view token, ParseState& st);
  void ParseBody(std::u16string_view token);
  void ParseForm(std::u16string_view token, ParseState& st);
  bool ParseInput(std::u16string_view token, ParseState& st);
  void ParseSelect(std::u16string_view token, ParseState& st);
  void ParseOption(std::u16string_view token, ParseState& st);
  void ParseTextArea(std::u16string_view token, ParseState& st);
  void ParseImage(std::u16string_view token, ParseState& st);
  void ParseAnchor(std::u16string_view token, ParseState& st);
  void ParseTagElement(std::u16string_view token, ParseState& st);
  void AddTextItem(std::u16string_view text, ParseState& st);
  void AddSpecialLink(ParseState& st);
  std::int32_t NextIndex() const;
  void Append(PageItem item);
  // Counts `bytes` against kMaxPageOutputBytes; false (and the output is
  // full) when they do not fit.
  bool Charge(std::size_t bytes);

  CString base_url_;
  std::vector<CString> tokens_;
  std::vector<PageItem>* items_ = nullptr;
  std::vector<PageForm>* forms_ = nullptr;
  PageInfo info_;
  std::size_t output_bytes_ = 0;
  bool output_full_ = false;
  std::size_t element_limit_ = SIZE_MAX;
  std::size_t elements_ = 0;
};
