#include "pages/page_layout.h"

#include <algorithm>

#include "afx/cwnd.h"
#include "core/window.h"
#include "ui/check_box.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"
#include "ui/title_bar.h"

namespace {

constexpr int kLabelGap = 3;
constexpr int kFieldGap = 5;
constexpr int kSelectGap = 8;
constexpr int kShortText = 15;    // shorter texts never wrap where they start
constexpr int kNarrowText = 40;   // a text this narrow that wraps moves to a new line
constexpr int kNarrowLink = 111;  // the same for a link

int GapOf(PageItemKind kind) {
  switch (kind) {
    case PAGE_INPUT:
    case PAGE_BUTTON:
    case PAGE_TEXTAREA:
      return kFieldGap;
    case PAGE_SELECT:
      return kSelectGap;
    default:
      return kLabelGap;
  }
}

// The scroll arrows stand at the right edge of the screen, from W - 13 on;
// a field ends left of them, so an arrow is never drawn over a field.
constexpr int kArrowColumn = 14;

// The right edge of an input or a select of this width code, from x.
int RightBySize(int size_code, int x, int w, int f) {
  int right = f;
  switch (size_code) {
    case kPageSizeHalf:
      right = x + w / 2;
      break;
    case kPageSizeThreeQuarters:
      right = x + (w / 4) * 3;
      break;
    case kPageSizeFull:
      right = x + w - 12;
      break;
    default:
      break;
  }
  // A field that starts in the arrows' column keeps its width: it is
  // already past the edge, and would have none.
  const int limit = w - kArrowColumn;
  return right > limit && x < limit ? limit : right;
}

void MoveTo(FormItem& item) {
  if (item.control && item.control->m_hWnd) {
    item.control->MoveWindow(item.left, item.top, item.right - item.left, item.bottom - item.top, TRUE);
  }
}

int Height(const RECT& r) { return r.bottom - r.top; }
int Width(const RECT& r) { return r.right - r.left; }

}  // namespace

PageLayout::PageLayout(CWnd* parent) : parent_(parent) {
  const LOGFONT normal = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  const LOGFONT bold = MakeToolkitLogFont(FontWeight::Bold, FontUnderline::No);
  normal_font_.CreateFontIndirect(&normal);
  bold_font_.CreateFontIndirect(&bold);
  if (measure_dc_.CreateCompatibleDC(nullptr)) {
    measure_old_font_ = ::SelectObject(measure_dc_.m_hDC, normal_font_.m_hObject);
  }
}

PageLayout::~PageLayout() {
  Clear();
  if (measure_dc_.m_hDC && measure_old_font_) ::SelectObject(measure_dc_.m_hDC, measure_old_font_);
}

void PageLayout::Clear() {
  // What each window uncovers is repainted once, not once per window.
  core::InvalidationBatch batch;
  // Windows first (children of the viewer), then the objects; the last made
  // first, which is where the window system finds each among its siblings.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if (*it && (*it)->m_hWnd) (*it)->DestroyWindow();
  }
  controls_.clear();
  items_.clear();
  page_items_.clear();
  images_.clear();
  focus_ = -1;
  focus_found_ = false;
  cut_ = false;
  ResetFlow();
}

bool PageLayout::Seen(const RECT& rect, const RECT& view) {
  // A control of no size draws nothing; one beside the view, above or below
  // it is not seen either.
  return rect.right > rect.left && rect.bottom > rect.top && rect.right > view.left && rect.left < view.right &&
         rect.bottom > view.top && rect.top < view.bottom;
}

void PageLayout::ShowInView(int top, int bottom, int keep) {
  if (!parent_ || !parent_->m_hWnd) return;
  core::InvalidationBatch batch;
  CRect client;
  parent_->GetClientRect(&client);
  const RECT view{client.left, top, client.right, bottom};
  // The elements to show: those in view, in page order, up to the bound,
  // and the focused one.
  std::vector<char> wanted(static_cast<std::size_t>(Count()), 0);
  int quota = kMaxShownElements;
  for (int i = 0; i < Count(); ++i) {
    const FormItem& it = items_[static_cast<std::size_t>(i)];
    if (i == keep) {
      wanted[static_cast<std::size_t>(i)] = 1;
    } else if (quota > 0 && Seen(RECT{it.left, it.top, it.right, it.bottom}, view)) {
      wanted[static_cast<std::size_t>(i)] = 1;
      --quota;
    }
  }
  // The shown elements no longer wanted. The parent's shown children name
  // them (an element's window id is its index), so the hidden rest of a
  // long page is never asked about.
  for (HWND shown : core::GetVisibleChildren(parent_->m_hWnd)) {
    const int i = ::GetDlgCtrlID(shown);
    if (i < 0 || i >= Count()) continue;
    const FormItem& it = items_[static_cast<std::size_t>(i)];
    if (it.control && it.control->m_hWnd == shown && !wanted[static_cast<std::size_t>(i)]) {
      it.control->ShowWindow(SW_HIDE);
    }
  }
  // The hidden elements that are wanted now.
  for (int i = 0; i < Count(); ++i) {
    if (!wanted[static_cast<std::size_t>(i)]) continue;
    const FormItem& it = items_[static_cast<std::size_t>(i)];
    if (!it.control || !it.control->m_hWnd || (it.control->GetStyle() & WS_VISIBLE)) continue;
    // A hidden control was left where it was while the page scrolled.
    it.control->MoveWindow(it.left, it.top, it.right - it.left, it.bottom - it.top, FALSE);
    it.control->ShowWindow(SW_SHOWNA);
  }
}

void PageLayout::ResetFlow() {
  centred_.clear();
  cursor_y_ = kTopY;
  first_ = true;
  pending_breaks_ = 0;
  last_ = RECT{};
  lowest_bottom_ = 0;
  image_on_line_ = beside_image_ = text_first_ = link_first_ = false;
  image_right_ = 0;
}

RECT PageLayout::MeasureText(const CString& text, bool bold, int x, int top, int width, CStringList* lines) {
  ::SelectObject(measure_dc_.m_hDC, (bold ? bold_font_ : normal_font_).m_hObject);
  RECT rect{};
  WrapTextWithEdit(parent_, &measure_dc_, &rect, text, x, top, width, lines);
  return rect;
}

bool PageLayout::HasRoomFor(const CString& text, bool bold, int width) {
  // The edit's rule leaves a pixel of margin on either side; the room must
  // hold at least the text's first character.
  ::SelectObject(measure_dc_.m_hDC, (bold ? bold_font_ : normal_font_).m_hObject);
  return width - 2 >= measure_dc_.GetTextExtent(text.Left(1)).cx && width > 2;
}

RECT PageLayout::MeasureFlowText(const CString& text, bool bold, int x, int top, int narrow_limit, int line_x,
                                 CStringList* lines) {
  const int full = width_ * 57 / 60;
  const int width = full - x;
  const int next_top = top + Height(last_) + 3;
  CStringList measured;
  RECT rect{};
  // A line with no room left (a wide picture, many pictures or text filled
  // it, or a picture's spacing took it) is not measured at all: every
  // character would be a line of its own, or the window would have no
  // width. The text starts the next line.
  bool next_line = !HasRoomFor(text, bold, width);
  // In a narrow room, or for a short text, wrapping where it came sends the
  // text to the next line. Whether it wraps there is told from its first
  // line alone: a long text is never broken into the room's lines of a
  // character or two only to be measured again.
  const bool narrow = width <= narrow_limit || text.GetLength() < kShortText;
  if (!next_line && narrow && WrapsWithEdit(&measure_dc_, text, width)) next_line = true;
  if (!next_line) {
    rect = MeasureText(text, bold, x, top, width, &measured);
    const bool wraps = measured.GetCount() > 1;
    // It does not fit where the line is: it starts the next line instead.
    next_line = rect.right > width_ || (narrow && wraps);
  }
  if (next_line) {
    measured.RemoveAll();
    rect = MeasureText(text, bold, line_x, next_top, full, &measured);
  }
  for (POSITION p = measured.GetHeadPosition(); p;) lines->AddTail(measured.GetNext(p));
  return rect;
}

void PageLayout::Build(std::vector<PageItem>& items, CTitleBar* title) {
  width_ = GetScreenW();
  screen_height_ = GetScreenH();
  form_width_ = GetFormWidth();
  CRect client;
  if (parent_ && parent_->m_hWnd) parent_->GetClientRect(&client);
  view_ = client;
  shown_at_build_ = 0;
  title_ = title;
  create_ = true;
  const std::size_t first = page_items_.size();
  for (PageItem& item : items) page_items_.push_back(std::move(item));
  items.clear();
  CutAtElementBound(first);
  for (std::size_t i = first; i < page_items_.size(); ++i) PlaceItem(static_cast<int>(i), page_items_[i]);
  title_ = nullptr;
}

void PageLayout::CutAtElementBound(std::size_t first) {
  int elements = Count();
  for (std::size_t i = first; i < page_items_.size(); ++i) {
    const PageItem& item = page_items_[i];
    const bool element =
        item.kind != PAGE_TITLE && item.kind != PAGE_LINE_BREAK && item.kind != PAGE_PARAGRAPH_END && item.HasRecord();
    if (!element) continue;
    if (elements == kMaxElements) {
      page_items_.erase(page_items_.begin() + static_cast<std::ptrdiff_t>(i), page_items_.end());
      page_items_.emplace_back(PAGE_PARAGRAPH_END);
      PageTextRun notice;
      notice.text = CString(kPageCutText);
      page_items_.emplace_back(PAGE_TEXT, std::move(notice));
      cut_ = true;
      return;
    }
    ++elements;
  }
}

void PageLayout::AddElement(std::unique_ptr<CWnd> control, const RECT& rect, FormItemKind kind) {
  FormItem item;
  item.control = control.get();
  item.left = rect.left;
  item.top = rect.top;
  item.right = rect.right;
  item.bottom = rect.bottom;
  item.kind = kind;
  controls_.push_back(std::move(control));
  items_.push_back(item);
}

void PageLayout::Update(int index, const RECT& rect, const CStringList* lines) {
  FormItem& it = items_[static_cast<std::size_t>(index)];
  it.left = rect.left;
  it.top = rect.top;
  it.right = rect.right;
  it.bottom = rect.bottom;
  MoveTo(it);
  if (auto* label = dynamic_cast<CTextLabel*>(it.control); label && lines) {
    label->SetLines(*lines);
    label->Invalidate(FALSE);
  }
  if (it.kind == FORM_EDIT) {
    if (auto* box = dynamic_cast<CInputBox*>(it.control)) box->LayoutEdit();
  }
}

void PageLayout::Centre(RECT& rect, int element, bool centred) {
  if (!centred) return;
  const int c = (width_ - Width(rect)) / 2;
  if (rect.left < c) {
    const int w = Width(rect);
    rect.left = c;
    rect.right = c + w;
  }
  centred_.push_back(CentredRow{element, rect});
}

void PageLayout::PlaceItem(int item_index, PageItem& item) {
  const PageItemKind kind = item.kind;
  switch (kind) {
    case PAGE_TITLE:
      // The title bar is the viewer's; the layout only fills it.
      if (const CString* text = item.Get<CString>(); text && title_) title_->SetTitle(*text);
      pending_breaks_ = 0;
      return;
    case PAGE_LINE_BREAK:
      ++pending_breaks_;
      if (image_on_line_) beside_image_ = true;
      return;
    case PAGE_PARAGRAPH_END:
      ++pending_breaks_;
      image_on_line_ = beside_image_ = text_first_ = link_first_ = false;
      return;
    default:
      break;
  }
  if (!item.HasRecord()) return;  // an element without its record cannot be shown

  const int g = GapOf(kind);
  const bool is_text = kind == PAGE_TEXT;
  const bool is_link = kind == PAGE_LINK_TEXT;
  // Text or a link after an image flows beside it.
  if (is_text) {
    if (!link_first_) text_first_ = true;
    if (image_on_line_ && !beside_image_ && link_first_ && pending_breaks_ == 0) {
      pending_breaks_ = 1;
      beside_image_ = true;
    }
  } else if (is_link) {
    if (!text_first_) link_first_ = true;
    if (image_on_line_ && !beside_image_ && text_first_ && pending_breaks_ == 0) {
      pending_breaks_ = 1;
      beside_image_ = true;
    }
  }

  const int n = pending_breaks_;
  const bool same_line = !first_ && n == 0;
  const bool new_line = !first_ && n >= 1;
  const int cursor_before = cursor_y_;
  int top;
  if (n >= 1) {
    top = kind == PAGE_IMAGE ? cursor_y_ + 8 * n : cursor_y_ + 3 * n - 3;
  } else if (first_) {
    top = cursor_y_;
  } else {
    top = cursor_y_ + last_.top - last_.bottom - g;
  }
  if (new_line && top < lowest_bottom_ && !((is_text || is_link) && beside_image_)) top = lowest_bottom_ + g;

  const int index = create_ ? Count() : next_element_;
  if (!create_ && index >= Count()) return;
  RECT rect{};
  std::unique_ptr<CWnd> control;
  FormItemKind element_kind = FORM_LABEL;
  bool keep_breaks = false;
  bool centred = false;
  const int w = width_;
  const int f = form_width_;

  auto flow_x = [&](int first_x, int line_x) {
    if (first_) return first_x;
    if (new_line) return beside_image_ ? image_right_ + 5 : line_x;
    // Straight after the picture, text starts beside it; after text, it
    // continues the text (never on top of it).
    return image_on_line_ && !beside_image_ && last_.right <= image_right_ ? image_right_ + 5 : last_.right + 1;
  };
  auto field_x = [&](int line_x) { return same_line ? last_.right + 1 : line_x; };
  // A field that ends at the form's edge, coming on a line already past
  // that edge, would end left of where it starts and never be seen: it
  // starts the next line instead, as after a line break.
  auto starts_next_line = [&](int x, int right) {
    if (!same_line || right > x) return false;
    top = cursor_y_;
    if (top < lowest_bottom_) top = lowest_bottom_ + g;
    return true;
  };
  // Controls out of the parent's client area start hidden (ShowInView shows
  // them when the page scrolls there), as do those past the bound of shown
  // elements.
  auto style = [&] {
    if (!Seen(rect, view_) || shown_at_build_ >= kMaxShownElements) return kFormControlStyle & ~WS_VISIBLE;
    ++shown_at_build_;
    return kFormControlStyle;
  };

  switch (kind) {
    case PAGE_TEXT: {
      const PageTextRun& run = *item.Get<PageTextRun>();
      const int x = flow_x(5, 5);
      if (same_line && cursor_before < lowest_bottom_ && !image_on_line_) top = lowest_bottom_;
      const bool bold = run.style == STYLE_BOLD;
      CStringList lines;
      rect = MeasureFlowText(run.text, bold, x, top, kNarrowText, 5, &lines);
      centred = run.centred != 0;
      Centre(rect, index, centred);
      element_kind = FORM_LABEL;
      if (!create_) {
        Update(index, rect, &lines);
        break;
      }
      auto label = std::make_unique<CTextLabel>();
      CreateLabel(label.get(), rect, parent_, index, run.text, FALSE, run.style == STYLE_UNDERLINE, style());
      label->SetTextColour(run.colour);
      label->SetBold(bold);
      label->SetLines(lines);
      control = std::move(label);
      break;
    }
    case PAGE_LINK_TEXT: {
      const PageLinkText& link = *item.Get<PageLinkText>();
      const int x = flow_x(2, 2);
      const bool bold = link.style == STYLE_BOLD;
      CStringList lines;
      rect = MeasureFlowText(link.text, bold, x, top, kNarrowLink, 5, &lines);
      keep_breaks = lines.GetCount() > 1;
      centred = link.centred != 0;
      Centre(rect, index, centred);
      element_kind = FORM_LINK;
      if (!create_) {
        Update(index, rect, &lines);
        break;
      }
      auto label = std::make_unique<CTextLabel>();
      CreateLabel(label.get(), rect, parent_, index, link.text, TRUE, FALSE, style());
      label->SetBold(bold);
      label->SetLinkTarget(link.target);
      label->SetHintText(kLinkHint);
      label->SetLines(lines);
      control = std::move(label);
      break;
    }
    case PAGE_SPECIAL_LINK: {
      const PageSpecialLink& link = *item.Get<PageSpecialLink>();
      int x = 2;
      if (same_line) x = image_on_line_ ? last_.right + 5 : last_.right + 1;
      CStringList lines;
      // Where a text run would start the next line, so does a special link
      // (it would be cut into a column of characters, or be given no width).
      rect = MeasureFlowText(link.text, false, x, top, kNarrowText, 2, &lines);
      centred = link.centred != 0;
      Centre(rect, index, centred);
      element_kind = FORM_ACTION_LINK;
      if (!create_) {
        Update(index, rect, &lines);
        break;
      }
      auto label = std::make_unique<CTextLabel>();
      CreateLabel(label.get(), rect, parent_, index, link.text, TRUE, FALSE, style());
      label->SetHintText(kLinkHint);
      label->SetActionArgument(link.value);
      label->SetLinkTarget(link.href);
      label->SetActionCode(link.action);
      label->SetLines(lines);
      control = std::move(label);
      break;
    }
    case PAGE_IMAGE: {
      const PageImage& image = *item.Get<PageImage>();
      // The page's numbers are outside input: each is held to the screen's
      // range before any sum, so no position can overflow.
      const int width = std::clamp(image.width, 0, w);
      const int height = std::clamp(image.height, 0, screen_height_);
      const int hspace = std::clamp(image.hspace, 0, w);
      int x = hspace;
      if (first_) {
        x = image.centred && width < w ? (w - width) / 2 : hspace;
      } else if (same_line) {
        x = last_.right + hspace + 1;
      }
      rect = RECT{x, top, x + width, top + height};
      image_right_ = rect.right;
      image_on_line_ = true;
      element_kind = FORM_PICTURE;
      if (!create_) {
        Update(index, rect, nullptr);
        break;
      }
      images_.push_back(PendingImage{image.source, index, CString()});
      auto box = std::make_unique<CInputBox>();
      CreatePicture(box.get(), rect, parent_, index, image.centred ? TRUE : FALSE, style());
      control = std::move(box);
      break;
    }
    case PAGE_CHECKBOX: {
      const PageCheckBox& check = *item.Get<PageCheckBox>();
      int x = field_x(6);
      if (starts_next_line(x, f)) x = 6;
      rect = RECT{x, top, f, top + kSmallRowHeight};
      element_kind = FORM_CHECKBOX;
      if (!create_) {
        Update(index, rect, nullptr);
        break;
      }
      auto box = std::make_unique<CCheckBox>();
      CreateCheckBox(box.get(), rect, parent_, index, check.label, check.checked ? TRUE : FALSE, FALSE, style());
      box->SetElementId(item_index);
      box->SetFieldName(check.name);
      control = std::move(box);
      break;
    }
    case PAGE_SELECT: {
      const PageSelect& select = *item.Get<PageSelect>();
      int x = field_x(4);
      if (starts_next_line(x, RightBySize(select.size_code, x, w, f))) x = 4;
      rect = RECT{x, top, RightBySize(select.size_code, x, w, f), top + kRowHeight};
      element_kind = FORM_DROPDOWN;
      if (!create_) {
        Update(index, rect, nullptr);
        break;
      }
      // A select without options, or whose selected index is past them,
      // shows an empty field; the page is built all the same.
      const bool has_selected = select.selected >= 0 && select.selected < static_cast<int>(select.options.size());
      const CString shown = has_selected ? select.options[static_cast<std::size_t>(select.selected)].text : CString();
      auto box = std::make_unique<CInputBox>();
      CreateDropDown(box.get(), rect, parent_, index, shown, FALSE, style());
      std::vector<CInputBox::Option> options;
      options.reserve(select.options.size());
      for (const PageOption& o : select.options) options.emplace_back(o.text, o.value);
      box->SetOptions(options);
      box->SetElementId(item_index);
      box->SetSelectedOption(select.selected);
      box->SetFieldName(select.name);
      control = std::move(box);
      break;
    }
    case PAGE_INPUT: {
      const PageTextInput& input = *item.Get<PageTextInput>();
      int x = field_x(4);
      if (starts_next_line(x, RightBySize(input.size_code, x, w, f))) x = 4;
      rect = RECT{x, top, RightBySize(input.size_code, x, w, f), top + kRowHeight};
      element_kind = FORM_EDIT;
      if (!create_) {
        Update(index, rect, nullptr);
        break;
      }
      auto box = std::make_unique<CInputBox>();
      CreateEditField(box.get(), rect, parent_, index, FALSE, input.password ? INPUT_PASSWORD : INPUT_TEXT, FALSE,
                      style());
      box->SetText(input.value, ALIGN_LEFT, 1);
      box->SetHintText(input.hint);
      box->SetFieldName(input.name);
      box->SetElementId(item_index);
      control = std::move(box);
      break;
    }
    case PAGE_BUTTON: {
      const PageButton& button = *item.Get<PageButton>();
      int x = field_x(6);
      int right = x + kButtonWidth;
      if (same_line && x + kButtonWidth > w && x >= w * 9 / 10) {
        // No room left on the line: the button starts the next one.
        x = 6;
        right = 6 + kButtonWidth;
        top = top < lowest_bottom_ ? lowest_bottom_ + 5 : cursor_y_;
      }
      rect = RECT{x, top, right, top + kSmallRowHeight};
      element_kind = FORM_BUTTON;
      if (!create_) {
        Update(index, rect, nullptr);
        break;
      }
      auto box = std::make_unique<CInputBox>();
      CreateButton(box.get(), rect, parent_, index, button.caption, FALSE, style());
      box->SetFieldName(button.name);
      box->SetFormId(button.form_index);
      box->SetElementId(item_index);
      box->SetHintText(kButtonHint);
      control = std::move(box);
      break;
    }
    case PAGE_TEXTAREA: {
      const PageTextArea& area = *item.Get<PageTextArea>();
      int x = field_x(4);
      if (starts_next_line(x, f)) x = 4;
      rect = RECT{x, top, f, top + std::clamp(area.rows, 0, kMaxTextAreaRows) * kRowHeight};
      element_kind = FORM_EDIT;
      if (!create_) {
        Update(index, rect, nullptr);
        break;
      }
      auto box = std::make_unique<CInputBox>();
      CreateEditField(box.get(), rect, parent_, index, FALSE, INPUT_TEXT_AREA, FALSE, style());
      box->SetText(area.text, ALIGN_CENTRE, 1);
      box->SetFieldName(area.name);
      box->SetHintText(area.hint);
      box->SetElementId(item_index);
      control = std::move(box);
      break;
    }
    default:
      return;
  }
  if (create_) {
    // The focus starts on the first focusable element; until there is one,
    // on the latest text or image, without the focus look.
    if (!focus_found_) {
      if (IsFocusableKind(element_kind)) {
        focus_found_ = true;
        focus_ = index;
      } else if (element_kind == FORM_LABEL || element_kind == FORM_PICTURE) {
        focus_ = index;
      }
    }
    AddElement(std::move(control), rect, element_kind);
    if (focus_found_ && focus_ == index) {
      if (CWnd* focused = items_.back().control; focused && focused->m_hWnd && !(focused->GetStyle() & WS_VISIBLE)) {
        focused->ShowWindow(SW_SHOWNA);
      }
      FocusFormItem(Items(), Count(), index);
    }
  } else {
    ++next_element_;
  }

  cursor_y_ = rect.bottom + g;
  lowest_bottom_ = std::max(lowest_bottom_, static_cast<int>(rect.bottom));
  last_ = rect;
  if (!keep_breaks) pending_breaks_ = 0;
  first_ = false;
}

void PageLayout::CenterRows() {
  if (centred_.size() < 2) return;
  const int a = centred_.front().rect.left;
  const int b = centred_.back().rect.right;
  if (b - a < 1) return;
  const int shift = (GetScreenW() - (b - a)) / 2 - a;
  if (shift >= 0) return;
  core::InvalidationBatch batch;
  for (const CentredRow& row : centred_) {
    if (row.element < 0 || row.element >= Count()) continue;
    FormItem& it = items_[static_cast<std::size_t>(row.element)];
    it.left += shift;
    it.right += shift;
    MoveTo(it);
  }
}

void PageLayout::Relayout() {
  if (items_.empty()) return;
  // The page flows again for the new width over the controls it has, so
  // what the user typed, ticked or chose stays; the page starts at its top.
  width_ = GetScreenW();
  screen_height_ = GetScreenH();
  form_width_ = GetFormWidth();
  ResetFlow();
  // Every element may move: what they uncover is repainted once.
  core::InvalidationBatch batch;
  create_ = false;
  next_element_ = 0;
  for (std::size_t i = 0; i < page_items_.size(); ++i) PlaceItem(static_cast<int>(i), page_items_[i]);
  create_ = true;
  CenterRows();
}
