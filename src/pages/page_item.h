#pragma once

// The records a parsed community page is made of: a flat list of page items
// in reading order and a list of forms. The page parser fills them; the page
// viewer turns each item into at most one control and submits forms from the
// controls' contents.
//
// Records are held by value inside the item (no raw owning pointers): an item
// whose record the viewer has finished with can drop it with FreeRecord().

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"

enum PageItemKind : std::int32_t {
  PAGE_LINK_TEXT = 0,
  PAGE_IMAGE = 1,
  PAGE_TITLE = 2,
  PAGE_SPECIAL_LINK = 3,
  PAGE_LINE_BREAK = 4,
  PAGE_PARAGRAPH_END = 5,
  PAGE_TEXT = 6,
  PAGE_CHECKBOX = 7,
  PAGE_SELECT = 8,
  PAGE_INPUT = 9,
  PAGE_BUTTON = 10,
  PAGE_TEXTAREA = 11,
};

// Styles do not nest: each style tag replaces the current one.
enum PageTextStyle : std::int32_t {
  STYLE_BOLD = 0,
  STYLE_NORMAL = 1,
  STYLE_ITALIC = 4,
  STYLE_BIG = 5,
  STYLE_UNDERLINE = 7,
};

// What a special link ("<tag type=N>") does when activated. The number comes
// straight from the page, so a link may carry a code none of these names.
enum PageActionCode : std::int32_t {
  ACTION_NONE = 0,
  ACTION_RETURN_VALUE = 2,
  ACTION_UPLOAD_PHOTO = 3,
  ACTION_OPEN_BROWSER = 4,
};

// Width codes of text inputs and selects, read by the layout.
inline constexpr int kPageSizeHalf = 5;
inline constexpr int kPageSizeThreeQuarters = 7;
inline constexpr int kPageSizeFull = 10;
inline constexpr int kPageDefaultSizeCode = kPageSizeHalf;

struct PageLinkText {
  CString target;  // already resolved; may be empty
  CString text;    // entities replaced
  int centred = 0;
  PageTextStyle style = STYLE_NORMAL;
};

struct PageTextRun {
  CString text;  // entities replaced
  int centred = 0;
  PageTextStyle style = STYLE_NORMAL;
  COLORREF colour = 0;  // 0x00BBGGRR; 0 when no paragraph colour is in force
};

struct PageImage {
  CString source;  // as written in the page, not resolved
  int width = 0;
  int height = 0;
  int hspace = 0;
  int centred = 0;
};

struct PageSpecialLink {
  std::int32_t action = ACTION_NONE;  // a PageActionCode, or any number the page gave
  CString value;                      // "id=": what the link hands back
  CString href;                       // as written, not resolved
  CString text;                       // the captured text
  int centred = 0;
};

struct PageCheckBox {
  CString name;
  CString label;  // the text that followed the check box; empty when none
  BYTE checked = 0;
};

struct PageTextInput {
  CString name;
  CString value;  // initial text
  BYTE password = 0;
  CString hint;  // "alt="
  int size_code = kPageDefaultSizeCode;
};

struct PageButton {
  int form_index = 0;  // position its form takes in the form list at "</form>"
  CString name;
  CString caption;  // "value="
};

struct PageOption {
  CString text;   // shown
  CString value;  // submitted; empty when the option has none
};

struct PageSelect {
  CString name;
  std::vector<PageOption> options;
  int size_code = kPageDefaultSizeCode;
  int selected = 0;  // the last option flagged "selected", else 0
};

struct PageTextArea {
  int rows = 0;
  int cols = 0;  // kept, not used by the layout
  CString name;
  CString text;  // initial text
  CString hint;  // "alt=", or the name when that is missing or empty
};

// The record of a PAGE_TITLE item is the title text itself.
using PageRecord = std::variant<std::monostate, PageLinkText, PageImage, CString, PageSpecialLink, PageTextRun,
                                PageCheckBox, PageSelect, PageTextInput, PageButton, PageTextArea>;

struct PageItem {
  PageItemKind kind = PAGE_LINE_BREAK;
  PageRecord record;  // empty (monostate) for breaks, and after FreeRecord()

  PageItem() = default;
  explicit PageItem(PageItemKind item_kind) : kind(item_kind) {}
  template <typename Record>
  PageItem(PageItemKind item_kind, Record&& rec) : kind(item_kind), record(std::forward<Record>(rec)) {}

  // The record as the given type, or null when the item holds another one.
  template <typename Record>
  Record* Get() {
    return std::get_if<Record>(&record);
  }
  template <typename Record>
  const Record* Get() const {
    return std::get_if<Record>(&record);
  }

  bool HasRecord() const { return !std::holds_alternative<std::monostate>(record); }
  void FreeRecord() { record = std::monostate{}; }
};

struct PageHiddenField {
  CString name;
  CString value;
};

struct PageForm {
  CString method = CString(u"get");  // lower-cased
  CString action;                    // resolved; empty when not given
  std::vector<std::int32_t> items;   // item-list positions of the form's fields
  std::vector<PageHiddenField> hidden;
};

// True for the kinds a form records in its item list.
bool IsPageFieldKind(PageItemKind kind);

// The name of a kind, "PAGE_TEXT" and so on; "PAGE_?" for a value outside the set.
const char* PageItemKindName(PageItemKind kind);
