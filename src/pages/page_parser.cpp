#include "pages/page_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/device_root.h"
#include "pages/page_parse_text.h"

using namespace page_text;
using namespace std::string_view_literals;

namespace {

constexpr std::u16string_view kEof = u"<EOF>";
// The colour style of a paragraph tag, compared ignoring case.
constexpr std::u16string_view kColourStyle = u"style=\"color:";

std::size_t TextBytes(const CString& text) { return static_cast<std::size_t>(text.GetLength()) * sizeof(char16_t); }

// What an item's record holds beyond the item itself.
std::size_t RecordBytes(const PageRecord& record) {
  return std::visit(
      [](const auto& r) -> std::size_t {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, PageLinkText>) {
          return TextBytes(r.target) + TextBytes(r.text);
        } else if constexpr (std::is_same_v<T, PageImage>) {
          return TextBytes(r.source);
        } else if constexpr (std::is_same_v<T, CString>) {
          return TextBytes(r);
        } else if constexpr (std::is_same_v<T, PageSpecialLink>) {
          return TextBytes(r.value) + TextBytes(r.href) + TextBytes(r.text);
        } else if constexpr (std::is_same_v<T, PageTextRun>) {
          return TextBytes(r.text);
        } else if constexpr (std::is_same_v<T, PageCheckBox>) {
          return TextBytes(r.name) + TextBytes(r.label);
        } else if constexpr (std::is_same_v<T, PageSelect>) {
          std::size_t bytes = TextBytes(r.name) + r.options.size() * sizeof(PageOption);
          for (const PageOption& option : r.options) bytes += TextBytes(option.text) + TextBytes(option.value);
          return bytes;
        } else if constexpr (std::is_same_v<T, PageTextInput>) {
          return TextBytes(r.name) + TextBytes(r.value) + TextBytes(r.hint);
        } else if constexpr (std::is_same_v<T, PageButton>) {
          return TextBytes(r.name) + TextBytes(r.caption);
        } else if constexpr (std::is_same_v<T, PageTextArea>) {
          return TextBytes(r.name) + TextBytes(r.text) + TextBytes(r.hint);
        } else {
          return 0;
        }
      },
      record);
}

std::size_t FormBytes(const PageForm& form) {
  std::size_t bytes = TextBytes(form.method) + TextBytes(form.action) + form.items.size() * sizeof(std::int32_t) +
                      form.hidden.size() * sizeof(PageHiddenField);
  for (const PageHiddenField& field : form.hidden) bytes += TextBytes(field.name) + TextBytes(field.value);
  return bytes;
}

}  // namespace

// Everything Parse keeps while it walks the tokens; reset at every call.
struct CPageParser::ParseState {
  PageTextStyle style = STYLE_NORMAL;
  int centred = 0;
  COLORREF colour = 0;
  bool in_anchor = false;
  bool capture = false;
  bool special = false;
  bool in_select = false;
  bool label_next = false;
  bool form_open = false;  // a "<form" has come since the last "</form>"
  // The check box that the next eligible token labels. Kept as an index so
  // that breaks or a title between the box and its text cannot redirect the
  // label onto another item.
  std::optional<std::size_t> label_target;
  std::u16string captured;
  PageForm form;
  CString link_target;
  PageOption option;
  PageSelect select;
  PageTextArea text_area;
  PageSpecialLink special_link;
};

void CPageParser::SetBaseUrl(const CString& page_url) {
  const std::u16string& url = page_url.str();
  const std::size_t slash = url.rfind(u'/');
  base_url_ = slash == std::u16string::npos ? page_url : CString(url.substr(0, slash + 1));
}

PageReadResult CPageParser::Tokenize(std::string_view bytes) {
  return Tokenize(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

PageReadResult CPageParser::Tokenize(const BYTE* bytes, std::size_t count) {
  tokens_.clear();
  if (bytes == nullptr) count = 0;
  PageReadResult result = PageReadResult::kComplete;
  if (count > kMaxPageBytes) {
    // The line the limit cuts is not the page's last line: it goes with the
    // rest (unless it is the only one).
    count = kMaxPageBytes;
    const std::string_view kept(reinterpret_cast<const char*>(bytes), count);
    const std::size_t lf = kept.rfind('\n');
    if (lf != std::string_view::npos) count = lf + 1;
    result = PageReadResult::kCutAtLimit;
  }

  // A bare '<' is no tag: Parse lets the first of a run fill a capture, the
  // next label a check box, and every later one can only repeat an option's
  // text "<". Past three in a row they change nothing, so a page of a
  // million '<' keeps three tokens, not a million.
  std::size_t bare_run = 0;
  auto store = [this, &bare_run](std::u16string& token) {
    if (TrimSpace(token) == u"<"sv) {
      if (++bare_run > 3) {
        token.clear();
        return;
      }
    } else {
      bare_run = 0;
    }
    tokens_.emplace_back(std::move(token));
    token.clear();
  };

  std::u16string pending;
  bool open_tag = false;     // pending holds a tag whose '>' has not come yet
  bool open_quoted = false;  // ... and an odd number of '"' so far
  std::u16string line;
  std::size_t pos = 0;
  auto odd_quotes = [](std::u16string_view text) { return (std::count(text.begin(), text.end(), u'"') & 1) != 0; };
  for (;;) {
    pos += ReadLine(bytes, count, pos, line);
    if (line == kEof) break;
    const std::u16string_view rest_of_line = TrimSpace(line);
    if (rest_of_line.empty()) continue;
    if (!pending.empty()) pending.push_back(u' ');

    // Tags are cut out of the line in place (positions, not copies), so a page
    // written on one long line stays linear. The cached positions of the next
    // '<' and '>' are only searched again once the cursor has passed them.
    const std::u16string_view view = rest_of_line;
    std::size_t at = 0;
    std::size_t next_lt = view.find(u'<');
    std::size_t next_gt = view.find(u'>');
    auto refresh = [&view, &at](std::size_t& cached, char16_t ch) {
      if (cached != std::u16string_view::npos && cached < at) cached = view.find(ch, at);
    };
    // The pending tag ends with the '>' at `gt`: stored, and the line goes on
    // after it.
    auto close_tag = [&](std::size_t gt) {
      pending.append(view.substr(at, gt + 1 - at));
      store(pending);
      open_tag = false;
      at = gt + 1;
      refresh(next_lt, u'<');
      refresh(next_gt, u'>');
    };
    // A tag left open by an earlier line runs to the next '>', over a '<'
    // inside a quoted value. A '<' outside quotes that comes first starts the
    // next tag: the open one is stored unfinished, and the next tag is not
    // swallowed into it.
    if (open_tag && next_gt != std::u16string_view::npos) {
      bool quoted = open_quoted;
      bool next_tag_first = false;
      for (std::size_t i = 0; i < next_gt; ++i) {
        if (view[i] == u'"') quoted = !quoted;
        if (view[i] == u'<' && !quoted) {
          next_tag_first = true;
          break;
        }
      }
      if (!next_tag_first) close_tag(next_gt);
    }
    while (next_lt != std::u16string_view::npos || next_gt != std::u16string_view::npos) {
      open_tag = false;
      if (next_lt != std::u16string_view::npos) {
        pending.append(view.substr(at, next_lt - at));
        if (!pending.empty()) store(pending);
        pending.assign(1, u'<');
        open_tag = true;
        open_quoted = false;
        at = next_lt + 1;
        refresh(next_lt, u'<');
        refresh(next_gt, u'>');
      }
      if (next_gt != std::u16string_view::npos) close_tag(next_gt);
    }
    const std::u16string_view tail = view.substr(at);
    if (open_tag && odd_quotes(tail)) open_quoted = !open_quoted;
    pending.append(tail);
  }
  if (!pending.empty()) store(pending);
  return result;
}

PageReadResult CPageParser::TokenizeFile(const std::filesystem::path& path) {
  tokens_.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) return PageReadResult::kUnreadable;
  // One byte more than the limit tells a page of exactly the limit from a longer one.
  std::string data(kMaxPageBytes + 1, '\0');
  file.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (file.bad()) return PageReadResult::kUnreadable;
  data.resize(static_cast<std::size_t>(file.gcount()));
  return Tokenize(data);
}

PageReadResult CPageParser::TokenizeDeviceFile(const CString& device_path) {
  std::filesystem::path real;
  if (!device_root::MapPath(device_path.view(), &real)) {
    tokens_.clear();
    return PageReadResult::kUnreadable;
  }
  return TokenizeFile(real);
}

void CPageParser::Parse(std::vector<PageItem>* items, std::vector<PageForm>* forms) {
  if (items == nullptr || forms == nullptr) return;
  items_ = items;
  forms_ = forms;
  output_bytes_ = 0;
  output_full_ = false;
  elements_ = 0;
  ParseState st;
  for (const CString& token : tokens_) {
    if (output_full_) break;  // the rest of the page is dropped
    const std::u16string_view trimmed = TrimSpace(token.view());
    if (!trimmed.empty()) ParseToken(trimmed, st);
  }
  items_ = nullptr;
  forms_ = nullptr;
}

BOOL CPageParser::GetPageInfo(PageInfo* info) const {
  if (info == nullptr) return FALSE;
  *info = info_;
  return TRUE;
}

std::int32_t CPageParser::NextIndex() const {
  return static_cast<std::int32_t>(std::min<std::size_t>(items_->size(), INT32_MAX));
}

bool CPageParser::Charge(std::size_t bytes) {
  if (output_full_ || bytes > kMaxPageOutputBytes - output_bytes_) {
    output_full_ = true;
    return false;
  }
  output_bytes_ += bytes;
  return true;
}

void CPageParser::Append(PageItem item) {
  // The item itself counts as well: a page of bare breaks is all items.
  if (!Charge(sizeof(PageItem) + RecordBytes(item.record))) return;
  const bool element = item.kind != PAGE_TITLE && item.kind != PAGE_LINE_BREAK && item.kind != PAGE_PARAGRAPH_END;
  items_->push_back(std::move(item));
  if (element && ++elements_ >= element_limit_) output_full_ = true;  // the rest of the page is dropped
}

// The tags known by their whole text (the structure tags, title, styles,
// centring, forms, text areas and breaks). Answers true when the token was
// one of them.
bool CPageParser::ParseExactTag(std::u16string_view token, ParseState& st) {
  // The document's structure tags carry nothing to show: ignored.
  if (token == u"</head>"sv || token == u"</body>"sv || token == u"<head>"sv || token == u"<html>"sv) return true;
  // The title: the token after "<title>" is captured; "</title>" makes it an item.
  if (token == u"<title>"sv) {
    st.capture = true;
    return true;
  }
  if (token == u"</title>"sv) {
    Append(PageItem(PAGE_TITLE, CString(st.captured)));
    st.capture = false;
    st.captured.clear();
    return true;
  }
  // Style tags replace the current style; they do not nest, and every end
  // tag (and "<small>") goes back to normal.
  if (token == u"<b>"sv || token == u"<strong>"sv || token == u"<em>"sv) {
    st.style = STYLE_BOLD;
    return true;
  }
  if (token == u"<big>"sv) {
    st.style = STYLE_BIG;
    return true;
  }
  if (token == u"<u>"sv) {
    st.style = STYLE_UNDERLINE;
    return true;
  }
  if (token == u"<i>"sv) {
    st.style = STYLE_ITALIC;
    return true;
  }
  if (token == u"</i>"sv || token == u"</u>"sv || token == u"</em>"sv || token == u"</big>"sv ||
      token == u"</strong>"sv || token == u"</b>"sv || token == u"<small>"sv || token == u"</small>"sv) {
    st.style = STYLE_NORMAL;
    return true;
  }
  // Centring is on between "<center>" and "</center>".
  if (token == u"<center>"sv) {
    st.centred = 1;
    return true;
  }
  if (token == u"</center>"sv) {
    st.centred = 0;
    return true;
  }
  // A form tag starts the current form (method, action, empty lists);
  // "</form>" closes the form that is open.
  if (StartsWith(token, u"<form"sv)) {
    ParseForm(token, st);
    st.form_open = true;
    return true;
  }
  if (token == u"</form>"sv) {
    // Only an open form is closed, and a closed form's lists start again:
    // a stray "</form>" adds nothing, and a run of them can never copy one
    // growing list over and over.
    if (!st.form_open) return true;
    st.form_open = false;
    if (Charge(FormBytes(st.form))) forms_->push_back(std::move(st.form));
    st.form = PageForm();
    return true;
  }
  // A text area ends: its text is what capture took after "<textarea".
  if (token == u"</textarea>"sv) {
    st.form.items.push_back(NextIndex());
    st.text_area.text = CString(st.captured);
    if (st.text_area.hint.IsEmpty()) st.text_area.hint = st.text_area.name;
    st.capture = false;
    st.captured.clear();
    Append(PageItem(PAGE_TEXTAREA, st.text_area));
    Append(PageItem(PAGE_LINE_BREAK));
    return true;
  }
  // Paragraph ends and line breaks are items of their own and reset the colour.
  if (token == u"</p>"sv) {
    Append(PageItem(PAGE_PARAGRAPH_END));
    st.colour = 0;
    return true;
  }
  if (token == u"<br>"sv) {
    Append(PageItem(PAGE_LINE_BREAK));
    st.colour = 0;
    return true;
  }
  return false;
}

void CPageParser::ParseToken(std::u16string_view token, ParseState& st) {
  // Every tag rule needs a '<' and a name after it: text, and a lone '<',
  // skip them all (a page of a million '<' costs no more than its bytes).
  const bool tag = token.size() >= 2 && token.front() == u'<';
  if (EndsWith(token, u"</html>"sv)) return;
  if (tag && ParseExactTag(token, st)) return;
  // While capturing (title, text area, special link) the next token is the
  // captured text.
  if (st.capture) {
    st.captured.assign(token);
    st.capture = false;
    return;
  }
  // The token after a check box is its label.
  if (st.label_next) {
    if (st.label_target && *st.label_target < items_->size()) {
      if (auto* box = (*items_)[*st.label_target].Get<PageCheckBox>()) box->label = CString(token);
    }
    st.label_next = false;
    st.label_target.reset();
    return;
  }
  // Everything else: the tags recognised by their start, then text.
  if (tag && ParsePrefixRule(token, st)) return;

  if (st.in_select) {
    // Inside a select every token, tags included, is the pending option's text,
    // so an option's text is the last token before its "</option>".
    st.option.text = CString(token);
    return;
  }
  if (token.find(u'<') == std::u16string_view::npos) AddTextItem(token, st);
  // Anything else holding '<' (unknown tags, comments, upper-case tags) is dropped.
}

// Answers true when the token is fully handled and the final step must not run.
bool CPageParser::ParsePrefixRule(std::u16string_view token, ParseState& st) {
  if (StartsWith(token, u"<body"sv)) {
    ParseBody(token);
  } else if (StartsWith(token, u"<p"sv)) {
    st.colour = 0;
    for (const std::u16string& attr : SplitAttributes(token)) {
      if (attr.size() >= kColourStyle.size() &&
          EqualsNoCase(std::u16string_view(attr).substr(0, kColourStyle.size()), kColourStyle)) {
        std::u16string_view colour = std::u16string_view(attr).substr(kColourStyle.size());
        if (!colour.empty()) colour.remove_suffix(1);
        st.colour = ParseColor(colour);
      }
    }
  } else if (StartsWith(token, u"<img"sv)) {
    ParseImage(token, st);
  } else if (StartsWith(token, u"<a"sv)) {
    st.in_anchor = true;
    st.special = false;
    ParseAnchor(token, st);
  } else if (token == u"</a>"sv) {
    if (st.special) {
      st.special = false;
      st.capture = false;
      AddSpecialLink(st);
      st.captured.clear();
      st.colour = 0;
    }
    st.in_anchor = false;
  } else if (token == u"</option>"sv) {
    // The option is kept until its select ends: counted now, or a stream of
    // "</option>" would pile up copies of one long option unseen.
    if (Charge(sizeof(PageOption) + TextBytes(st.option.text) + TextBytes(st.option.value))) {
      st.select.options.push_back(st.option);
    }
  } else if (token == u"</select>"sv) {
    // Only an open select ends; a stray "</select>" would copy the last
    // select (options and all) once more.
    if (!st.in_select) return true;
    st.in_select = false;
    st.form.items.push_back(NextIndex());
    Append(PageItem(PAGE_SELECT, st.select));
    Append(PageItem(PAGE_PARAGRAPH_END));
  } else if (StartsWith(token, u"<textarea"sv)) {
    st.capture = true;
    ParseTextArea(token, st);
  } else if (token == u"</tag>"sv) {
    st.special = false;
    st.in_anchor = false;
    st.capture = false;
    AddSpecialLink(st);
    st.captured.clear();
    st.colour = 0;
  } else if (StartsWith(token, u"<tag"sv)) {
    st.capture = true;
    st.special = true;
    st.in_anchor = true;
    ParseTagElement(token, st);
  } else if (StartsWith(token, u"<option"sv)) {
    ParseOption(token, st);
  } else if (StartsWith(token, u"<input"sv)) {
    const bool check_box = ParseInput(token, st);
    Append(PageItem(PAGE_PARAGRAPH_END));
    st.label_next = check_box;
    if (check_box) {
      st.label_target = items_->size() - 2;  // the box, before its paragraph end
    } else {
      st.label_target.reset();
    }
  } else if (StartsWith(token, u"<select"sv)) {
    st.in_select = true;
    ParseSelect(token, st);
  } else if (token == u"</input>"sv) {
    st.label_next = false;
    st.label_target.reset();
    return true;
  }
  return false;
}

void CPageParser::AddSpecialLink(ParseState& st) {
  PageSpecialLink link = st.special_link;
  link.text = CString(st.captured);
  link.centred = st.centred;
  Append(PageItem(PAGE_SPECIAL_LINK, std::move(link)));
}

void CPageParser::AddTextItem(std::u16string_view text, ParseState& st) {
  std::u16string out(text);
  if (out.find(u'&') != std::u16string::npos) {
    // In this order, each over the whole text: "&amp;lt;" ends as "<".
    ReplaceAll(out, u"&copy;"sv, u"(c)"sv);
    ReplaceAll(out, u"&amp;"sv, u"&"sv);
    ReplaceAll(out, u"&lt;"sv, u"<"sv);
    ReplaceAll(out, u"&gt;"sv, u">"sv);
    ReplaceAll(out, u"&nbsp;"sv, u" "sv);
  }
  if (st.in_anchor) {
    PageLinkText link;
    link.target = st.link_target;
    link.text = CString(std::move(out));
    link.centred = st.centred;
    link.style = st.style;
    Append(PageItem(PAGE_LINK_TEXT, std::move(link)));
  } else {
    PageTextRun run;
    run.text = CString(std::move(out));
    run.centred = st.centred;
    run.style = st.style;
    run.colour = st.colour;
    Append(PageItem(PAGE_TEXT, std::move(run)));
  }
}

void CPageParser::ParseBody(std::u16string_view token) {
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto value = AttributeValue(attr, u"bgcolor"sv)) {
      info_.background_colour = ParseColor(*value);
    } else if (auto bg = AttributeValue(attr, u"background"sv)) {
      info_.background = CString(*bg);
    } else if (EqualsNoCase(attr, u"stretched"sv)) {
      info_.stretched = 1;
    }
  }
}

void CPageParser::ParseForm(std::u16string_view token, ParseState& st) {
  st.form = PageForm{};
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto method = AttributeValue(attr, u"method"sv)) {
      st.form.method = CString(*method);
      st.form.method.MakeLower();
    } else if (auto action = AttributeValue(attr, u"action"sv)) {
      st.form.action = ResolveUrl(*action);
    }
  }
}

bool CPageParser::ParseInput(std::u16string_view token, ParseState& st) {
  std::u16string type = u"text";
  std::u16string name, value, alt;
  bool checked = false;
  int size = kPageDefaultSizeCode;
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto v = AttributeValue(attr, u"type"sv)) {
      type.assign(*v);
    } else if (auto n = AttributeValue(attr, u"name"sv)) {
      name.assign(*n);
    } else if (auto val = AttributeValue(attr, u"value"sv)) {
      value.assign(*val);
    } else if (EqualsNoCase(attr, u"checked"sv)) {
      checked = true;
    } else if (auto a = AttributeValue(attr, u"alt"sv)) {
      alt.assign(*a);
    } else if (auto s = AttributeValue(attr, u"size"sv)) {
      size = ToInt(*s);
    }
  }
  if (type == u"hidden"sv) {
    st.form.hidden.push_back(PageHiddenField{CString(name), CString(value)});
  } else if (type == u"text"sv || type == u"password"sv) {
    st.form.items.push_back(NextIndex());
    PageTextInput input;
    input.name = CString(name);
    input.value = CString(value);
    input.password = type == u"password"sv ? 1 : 0;
    input.hint = CString(alt);
    input.size_code = size;
    Append(PageItem(PAGE_INPUT, std::move(input)));
  } else if (type == u"submit"sv || type == u"reset"sv) {
    st.form.items.push_back(NextIndex());
    PageButton button;
    button.form_index = static_cast<int>(std::min<std::size_t>(forms_->size(), INT_MAX));
    button.name = CString(name);
    button.caption = CString(value);
    Append(PageItem(PAGE_BUTTON, std::move(button)));
  } else if (type == u"checkbox"sv) {
    st.form.items.push_back(NextIndex());
    PageCheckBox box;
    box.name = CString(name);
    box.checked = checked ? 1 : 0;
    Append(PageItem(PAGE_CHECKBOX, std::move(box)));
    return true;
  }
  return false;
}

void CPageParser::ParseSelect(std::u16string_view token, ParseState& st) {
  st.select = PageSelect{};
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto name = AttributeValue(attr, u"name"sv)) {
      st.select.name = CString(*name);
    } else if (auto size = AttributeValue(attr, u"size"sv)) {
      st.select.size_code = ToInt(*size);
    }
  }
}

void CPageParser::ParseOption(std::u16string_view token, ParseState& st) {
  st.option.value.Empty();
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto value = AttributeValue(attr, u"value"sv)) {
      st.option.value = CString(*value);
    } else if (EqualsNoCase(attr, u"selected"sv)) {
      st.select.selected = static_cast<int>(std::min<std::size_t>(st.select.options.size(), INT_MAX));
    }
  }
}

void CPageParser::ParseTextArea(std::u16string_view token, ParseState& st) {
  st.text_area = PageTextArea{};
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto name = AttributeValue(attr, u"name"sv)) {
      st.text_area.name = CString(*name);
    } else if (auto rows = AttributeValue(attr, u"rows"sv)) {
      st.text_area.rows = ToInt(*rows);
    } else if (auto cols = AttributeValue(attr, u"cols"sv)) {
      st.text_area.cols = ToInt(*cols);
    } else if (auto alt = AttributeValue(attr, u"alt"sv)) {
      st.text_area.hint = CString(*alt);
    }
  }
}

void CPageParser::ParseImage(std::u16string_view token, ParseState& st) {
  PageImage image;
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto src = AttributeValue(attr, u"src"sv)) {
      image.source = CString(*src);
    } else if (auto width = AttributeValue(attr, u"width"sv)) {
      image.width = ToInt(*width);
    } else if (auto height = AttributeValue(attr, u"height"sv)) {
      image.height = ToInt(*height);
    } else if (auto hspace = AttributeValue(attr, u"hspace"sv)) {
      image.hspace = ToInt(*hspace);
    }
  }
  image.centred = st.centred;
  Append(PageItem(PAGE_IMAGE, std::move(image)));
}

void CPageParser::ParseAnchor(std::u16string_view token, ParseState& st) {
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto href = AttributeValue(attr, u"href"sv)) st.link_target = ResolveUrl(*href);
  }
}

void CPageParser::ParseTagElement(std::u16string_view token, ParseState& st) {
  st.special_link = PageSpecialLink{};
  for (const std::u16string& attr : SplitAttributes(token)) {
    if (auto id = AttributeValue(attr, u"id"sv)) {
      st.special_link.value = CString(*id);
    } else if (auto type = AttributeValue(attr, u"type"sv)) {
      st.special_link.action = ToInt(*type);
    } else if (auto href = AttributeValue(attr, u"href"sv)) {
      st.special_link.href = CString(*href);
    }
  }
}

std::vector<std::u16string> CPageParser::SplitAttributes(std::u16string_view tag) {
  // "= " loses its blank once; '<' and '>' go; the rest is cut at blanks.
  std::u16string text;
  text.reserve(tag.size());
  for (std::size_t i = 0; i < tag.size(); ++i) {
    const char16_t ch = tag[i];
    if (ch == u'<' || ch == u'>') continue;
    text.push_back(ch);
    if (ch == u'=' && i + 1 < tag.size() && tag[i + 1] == u' ') ++i;
  }

  // Pieces are joined back while the running number of double quotes is odd,
  // so a quoted value keeps its blanks (a run shrinks to one). A quote that
  // never closes drops the rest of the tag.
  std::vector<std::u16string> attributes;
  std::u16string joined;
  int quotes = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(u' ', at);
    if (start == std::u16string::npos) break;
    std::size_t end = text.find(u' ', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view piece = std::u16string_view(text).substr(start, end - start);
    if (!joined.empty()) joined.push_back(u' ');
    joined.append(piece);
    quotes += CountQuotes(piece);
    if (quotes % 2 == 0) {
      attributes.push_back(std::move(joined));
      joined.clear();
      quotes = 0;
    }
    at = end;
  }
  return attributes;
}

int CPageParser::CountQuotes(std::u16string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), u'"'));
}

COLORREF CPageParser::ParseColor(std::u16string_view value) {
  if (value.empty()) return 0;
  std::u16string lower(value);
  for (char16_t& ch : lower) ch = FoldAscii(ch);
  struct Named {
    std::u16string_view name;
    COLORREF colour;
  };
  static constexpr Named kNames[] = {
      {u"black", RGB(0, 0, 0)},      {u"blue", RGB(0, 0, 255)},  {u"cyan", RGB(0, 255, 255)},
      {u"gray", RGB(80, 80, 80)},    {u"grey", RGB(80, 80, 80)}, {u"green", RGB(0, 255, 0)},
      {u"magenta", RGB(80, 0, 0)},   {u"red", RGB(255, 0, 0)},   {u"white", RGB(255, 255, 255)},
      {u"yellow", RGB(255, 255, 0)},
  };
  for (const Named& named : kNames) {
    if (lower == named.name) return named.colour;
  }
  std::u16string_view number = lower;
  if (number.size() > 1 && number.front() == u'#') number.remove_prefix(1);
  if (number.size() > 2 && StartsWith(number, u"0x"sv)) number.remove_prefix(2);
  // The digits are decimal and the number is the colour value itself; the top
  // byte is not part of a colour.
  return static_cast<COLORREF>(ToInt(number)) & 0x00FFFFFFu;
}

CString CPageParser::ResolveUrl(std::u16string_view value) const {
  if (StartsWith(value, u"http://"sv)) return CString(value);
  if (StartsWith(value, u"/"sv)) value.remove_prefix(1);  // relative to the page's folder
  std::u16string url = base_url_.str();
  url.append(value);
  return CString(std::move(url));
}
