/*
 * Classifies page item kinds and names them, through two switches that depend on nothing but the
 * value passed in.
 */
#include "pages/page_item.h"

bool IsPageFieldKind(PageItemKind kind) {
  switch (kind) {
    case PAGE_INPUT:
    case PAGE_BUTTON:
    case PAGE_CHECKBOX:
    case PAGE_SELECT:
    case PAGE_TEXTAREA:
      return true;
    // A new field kind must be added above, or it counts as a non-field here.
    default:
      return false;
  }
}

const char* PageItemKindName(PageItemKind kind) {
  switch (kind) {
    case PAGE_LINK_TEXT:
      return "PAGE_LINK_TEXT";
    case PAGE_IMAGE:
      return "PAGE_IMAGE";
    case PAGE_TITLE:
      return "PAGE_TITLE";
    case PAGE_SPECIAL_LINK:
      return "PAGE_SPECIAL_LINK";
    case PAGE_LINE_BREAK:
      return "PAGE_LINE_BREAK";
    case PAGE_PARAGRAPH_END:
      return "PAGE_PARAGRAPH_END";
    case PAGE_TEXT:
      return "PAGE_TEXT";
    case PAGE_CHECKBOX:
      return "PAGE_CHECKBOX";
    case PAGE_SELECT:
      return "PAGE_SELECT";
    case PAGE_INPUT:
      return "PAGE_INPUT";
    case PAGE_BUTTON:
      return "PAGE_BUTTON";
    case PAGE_TEXTAREA:
      return "PAGE_TEXTAREA";
  }
  // The switch has no default: the enum's fixed 32-bit type can hold numbers without an
  // enumerator, such as 12, and those end up here.
  return "PAGE_?";
}
