/*
 * Renders parsed page items and forms as one-line strings. DescribePageItem first compares the
 * position of the item's record in the variant with the one its kind calls for, then tries the
 * record types in turn and prints the fields of the one it finds. Page text goes through
 * QuotePageText, so a line break or quote inside a value cannot split or blur the output. Nothing
 * is kept between calls.
 */
#include "pages/page_parse_dump.h"

#include <cstdio>
#include <string_view>

namespace {

std::string StyleName(PageTextStyle style) {
  switch (style) {
    case STYLE_BOLD:
      return "bold";
    case STYLE_NORMAL:
      return "normal";
    case STYLE_ITALIC:
      return "italic";
    case STYLE_BIG:
      return "big";
    case STYLE_UNDERLINE:
      return "underline";
  }
  // A value outside the enumerators still prints, as its number.
  return std::to_string(static_cast<int>(style));
}

std::string Colour(COLORREF c) {
  return "rgb(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
         std::to_string(GetBValue(c)) + ")";
}

std::string Num(long long n) { return std::to_string(n); }

// The record each kind carries (its position in PageRecord), or 0 for none.
std::size_t RecordIndexFor(PageItemKind kind) {
  // These numbers must follow the order of the alternatives in PageRecord. After a reordering
  // there, well-formed items would be reported as holding a record of another kind.
  switch (kind) {
    case PAGE_LINK_TEXT:
      return 1;
    case PAGE_IMAGE:
      return 2;
    case PAGE_TITLE:
      return 3;
    case PAGE_SPECIAL_LINK:
      return 4;
    case PAGE_TEXT:
      return 5;
    case PAGE_CHECKBOX:
      return 6;
    case PAGE_SELECT:
      return 7;
    case PAGE_INPUT:
      return 8;
    case PAGE_BUTTON:
      return 9;
    case PAGE_TEXTAREA:
      return 10;
    default:
      return 0;
  }
}

}  // namespace

std::string QuotePageText(const CString& text) {
  const std::string utf8 = text.ToUtf8();
  std::string out = "\"";
  // The byte must be unsigned: as a signed char, every byte from 0x80 up would compare below 0x20
  // and be escaped, breaking up multi-byte characters that should pass through whole.
  for (const unsigned char ch : utf8) {
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(ch));
    } else if (ch < 0x20 || ch == 0x7F) {
      // The longest escape is four characters and a terminator; a tab becomes \x09.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", ch);
      out += buf;
    } else {
      out.push_back(static_cast<char>(ch));
    }
  }
  out.push_back('"');
  return out;
}

std::string DescribePageItem(const PageItem& item) {
  const std::string kind = PageItemKindName(item.kind);
  // The branches below choose by record type and not by kind. A PAGE_LINK_TEXT item must hold
  // alternative 1; with alternative 2 it is reported here instead of being printed as an image.
  if (item.HasRecord() && item.record.index() != RecordIndexFor(item.kind)) {
    return kind + " (record of another kind)";
  }
  if (!item.HasRecord()) {
    // The two breaks are complete without a record; any other kind lacking one is marked as such.
    if (item.kind == PAGE_LINE_BREAK) return "br";
    if (item.kind == PAGE_PARAGRAPH_END) return "/p";
    return kind + " (no record)";
  }
  if (const auto* run = item.Get<PageTextRun>()) {
    return "text " + QuotePageText(run->text) + " style=" + StyleName(run->style) + " centred=" + Num(run->centred) +
           " colour=" + Colour(run->colour);
  }
  if (const auto* link = item.Get<PageLinkText>()) {
    return "link " + QuotePageText(link->text) + " -> " + QuotePageText(link->target) +
           " style=" + StyleName(link->style) + " centred=" + Num(link->centred);
  }
  if (const auto* image = item.Get<PageImage>()) {
    return "image " + QuotePageText(image->source) + " " + Num(image->width) + "x" + Num(image->height) +
           " hspace=" + Num(image->hspace) + " centred=" + Num(image->centred);
  }
  // The title is the one record that is a bare CString, not a struct of its own.
  if (const auto* title = item.Get<CString>()) return "title " + QuotePageText(*title);
  if (const auto* special = item.Get<PageSpecialLink>()) {
    return "special " + QuotePageText(special->text) + " action=" + Num(special->action) +
           " id=" + QuotePageText(special->value) + " href=" + QuotePageText(special->href) +
           " centred=" + Num(special->centred);
  }
  if (const auto* box = item.Get<PageCheckBox>()) {
    return "checkbox name=" + QuotePageText(box->name) + " label=" + QuotePageText(box->label) +
           " checked=" + Num(box->checked);
  }
  if (const auto* select = item.Get<PageSelect>()) {
    std::string out = "select name=" + QuotePageText(select->name) + " size=" + Num(select->size_code) +
                      " selected=" + Num(select->selected) + " options=[";
    for (std::size_t i = 0; i < select->options.size(); ++i) {
      // The comma goes before each option but the first: options=["A"="1","B"="2"].
      if (i) out += ",";
      out += QuotePageText(select->options[i].text) + "=" + QuotePageText(select->options[i].value);
    }
    return out + "]";
  }
  if (const auto* input = item.Get<PageTextInput>()) {
    return "input name=" + QuotePageText(input->name) + " value=" + QuotePageText(input->value) +
           " password=" + Num(input->password) + " hint=" + QuotePageText(input->hint) +
           " size=" + Num(input->size_code);
  }
  if (const auto* button = item.Get<PageButton>()) {
    return "button form=" + Num(button->form_index) + " name=" + QuotePageText(button->name) +
           " caption=" + QuotePageText(button->caption);
  }
  if (const auto* area = item.Get<PageTextArea>()) {
    return "textarea name=" + QuotePageText(area->name) + " rows=" + Num(area->rows) + " cols=" + Num(area->cols) +
           " text=" + QuotePageText(area->text) + " hint=" + QuotePageText(area->hint);
  }
  return kind + " (unknown record)";
}

std::string DescribePageForm(const PageForm& form) {
  std::string out = "form method=" + QuotePageText(form.method) + " action=" + QuotePageText(form.action) + " items=[";
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    if (i) out += ",";
    // The parser fills these with positions in the page's item list. Hidden inputs get no position
    // there, so they are listed apart by name and value.
    out += Num(form.items[i]);
  }
  out += "] hidden=[";
  for (std::size_t i = 0; i < form.hidden.size(); ++i) {
    if (i) out += ",";
    out += QuotePageText(form.hidden[i].name) + "=" + QuotePageText(form.hidden[i].value);
  }
  return out + "]";
}
