#pragma once

// The query a page form submits: its hidden pairs, then its fields in page
// order, as "name=value" joined by "&". Names and values are percent-encoded
// as UTF-8 (application/x-www-form-urlencoded, with a blank written "%20"),
// so whatever the user typed ("&", "=", "+", "%", any script) reaches the
// server as typed.

#include "afx/cstring.h"
#include "pages/page_item.h"
#include "ui/form_item.h"

// Percent-encodes one name or value: letters, digits and "-._~" stay, every
// other byte of the UTF-8 form becomes "%XX" (upper-case hex).
CString EncodeFormText(const CString& text);

// The first button, edit, check box or drop-down whose element id (the page
// item's index) is item_index; -1 when there is none.
int FindElementByItemIndex(const FormItem* items, int count, int item_index);

// The query of the form, from the current contents of the page's controls:
// - hidden pairs whose value is not empty;
// - buttons with a name and a caption (every named button, not only the one
//   pressed);
// - edits whose text is not empty;
// - check boxes that are checked, as "name=on";
// - drop-downs whose selected option has a value.
CString BuildFormQuery(const PageForm& form, const FormItem* items, int count);

// Where a submitted form goes, for a method compared without case: "get"
// fetches action "?" query, "post" posts the query to the action. Any other
// method sends nothing.
enum class FormMethod { kGet, kPost, kOther };
FormMethod FormMethodOf(const CString& method);
