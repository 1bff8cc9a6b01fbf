/*
 * Turns the current contents of a page's controls into the query text of one form. BuildFormQuery
 * walks the form's hidden pairs, then its item positions, and finds each position's control
 * through FindElementByItemIndex, which compares the element ids the controls carry. AddPair
 * encodes and joins what is found. Nothing is kept between calls, so each query reflects the
 * controls at that moment.
 */
#include "pages/form_query.h"

#include <string>

#include "ui/check_box.h"
#include "ui/input_box.h"

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void AddPair(CString& query, const CString& name, const CString& value) {
  // Only the first pair finds the query empty, so hidden pairs and fields share one joining rule
  // and no "&" leads or trails.
  if (!query.IsEmpty()) query += u'&';
  query += EncodeFormText(name);
  query += u'=';
  query += EncodeFormText(value);
}

// The id is read from the control, since a FormItem's place in the array differs from its page
// item's index once breaks or a title precede it. Labels, links and pictures give -1, so callers
// must look up indexes of 0 or more.
int ElementIdOf(const FormItem& item) {
  switch (item.kind) {
    case FORM_BUTTON:
    case FORM_EDIT:
    case FORM_DROPDOWN:
      if (auto* box = dynamic_cast<CInputBox*>(item.control)) return box->GetElementId();
      return -1;
    case FORM_CHECKBOX:
      if (auto* check = dynamic_cast<CCheckBox*>(item.control)) return check->GetElementId();
      return -1;
    default:
      return -1;
  }
}

}  // namespace

CString EncodeFormText(const CString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = text.ToUtf8();
  CString out;
  for (const char ch : utf8) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could index kHex negatively.
    // "é" is the bytes C3 A9 and becomes "%C3%A9".
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += static_cast<char16_t>(c);
    } else {
      out += u'%';
      out += static_cast<char16_t>(kHex[c >> 4]);
      out += static_cast<char16_t>(kHex[c & 0x0F]);
    }
  }
  return out;
}

int FindElementByItemIndex(const FormItem* items, int count, int item_index) {
  if (!items) return -1;
  for (int i = 0; i < count; ++i) {
    if (ElementIdOf(items[i]) == item_index) return i;
  }
  return -1;
}

CString BuildFormQuery(const PageForm& form, const FormItem* items, int count) {
  CString query;
  for (const PageHiddenField& hidden : form.hidden) {
    if (!hidden.value.IsEmpty()) AddPair(query, hidden.name, hidden.value);
  }
  for (const std::int32_t item_index : form.items) {
    const int element = FindElementByItemIndex(items, count, item_index);
    // A position with no matching control adds nothing, and the remaining fields are still sent.
    if (element < 0) continue;
    const FormItem& item = items[element];
    switch (item.kind) {
      case FORM_BUTTON: {
        auto* box = dynamic_cast<CInputBox*>(item.control);
        if (box && !box->GetFieldName().IsEmpty() && !box->GetText().IsEmpty()) {
          AddPair(query, box->GetFieldName(), box->GetText());
        }
        break;
      }
      case FORM_EDIT: {
        auto* box = dynamic_cast<CInputBox*>(item.control);
        if (box && !box->GetText().IsEmpty()) AddPair(query, box->GetFieldName(), box->GetText());
        break;
      }
      case FORM_CHECKBOX: {
        auto* check = dynamic_cast<CCheckBox*>(item.control);
        if (check && check->State().IsChecked()) AddPair(query, check->GetFieldName(), CString(u"on"));
        break;
      }
      case FORM_DROPDOWN: {
        auto* box = dynamic_cast<CInputBox*>(item.control);
        if (!box) break;
        const auto options = box->GetOptions();
        const int selected = box->GetSelectedOption();
        // With no options even index 0 is out of range, so the field is left out before options is
        // indexed.
        if (selected < 0 || selected >= static_cast<int>(options.size())) break;
        const CString& value = options[static_cast<std::size_t>(selected)].second;
        if (!value.IsEmpty()) AddPair(query, box->GetFieldName(), value);
        break;
      }
      default:
        break;
    }
  }
  return query;
}

FormMethod FormMethodOf(const CString& method) {
  CString lower = method;
  lower.MakeLower();
  if (lower == u"get") return FormMethod::kGet;
  if (lower == u"post") return FormMethod::kPost;
  return FormMethod::kOther;
}
