#pragma once

// PageLayout: turns the items of a parsed page into the page viewer's
// controls and places them with the viewer's small flow layout. Elements
// follow each other on a line from left to right; line breaks and paragraph
// ends start new lines; text wraps at 57/60 of the screen width; text and
// links may flow beside an image; "<center>" content is centred, and all
// centred elements shift together when they do not fit one by one. After a
// rotation the elements are laid out again for the new width.
//
// The layout owns the controls (one per element, its window id the
// element's index) and the element table the form helpers work on.
// Coordinates are client pixels of the parent; W is the screen width and F
// the form width, read when a pass starts; every division truncates. Sizes
// and offsets a page gives (a picture's width, height and spacing, a text
// area's rows) are held to the screen's range before any arithmetic.

#include <memory>
#include <vector>

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "afx/cstring_list.h"
#include "pages/page_item.h"
#include "ui/form_item.h"

class CTitleBar;
class CWnd;

// One image element waiting for its picture.
struct PendingImage {
  CString source;  // the image's "src=" value, unresolved
  int element = -1;
  CString local_file;  // the downloaded file's device path; empty until it arrives
};

// A centred element after its own centring.
struct CentredRow {
  int element = -1;
  RECT rect{};
};

class PageLayout {
 public:
  static constexpr int kTopY = 20;  // below the title bar
  static constexpr int kButtonWidth = 88;
  static constexpr int kRowHeight = 24;  // inputs, selects, one text-area row
  // A text area is at most this many rows high, whatever the page asks:
  // the page's number is outside input and must not overflow the layout.
  static constexpr int kMaxTextAreaRows = 100;
  static constexpr int kSmallRowHeight = 18;  // buttons, check boxes
  // A page lays out at most this many elements; the rest of it is dropped
  // and a last line says so. Every element is a window of its own, so the
  // bound keeps a hostile page (a megabyte of one-character elements) to
  // what the viewer handles in a moment, far above any page the service
  // writes.
  static constexpr int kMaxElements = 5000;
  // At most this many elements have their windows shown at a time (the
  // focused one aside): a screen of ordinary page holds a few dozen, and
  // every shown window costs each paint.
  static constexpr int kMaxShownElements = 300;
  static inline const char16_t* const kPageCutText = u"The page is too long: the rest of it is not shown.";
  static inline const char16_t* const kLinkHint = u"open link";
  static inline const char16_t* const kButtonHint = u"Go!";

  explicit PageLayout(CWnd* parent);
  ~PageLayout();
  PageLayout(const PageLayout&) = delete;
  PageLayout& operator=(const PageLayout&) = delete;

  // Builds one control per element item, in order, and places it; the title
  // item goes to the title bar (when given). The layout keeps the items
  // (`items` is left empty) to flow them again after a rotation. Appends to
  // what is there (call Clear first). Past kMaxElements elements the rest of
  // the items are dropped for a paragraph saying the page was cut.
  void Build(std::vector<PageItem>& items, CTitleBar* title);
  // Shifts all centred elements left together when their span is wider than
  // centring one by one allows.
  void CenterRows();
  // Lays the elements out again for the screen's current width, from the
  // page's top, keeping every control and its contents.
  void Relayout();
  // Destroys every control and forgets the page.
  void Clear();
  // Shows the controls that reach into the rows [top, bottom) and the
  // columns of the parent's client area (at most kMaxShownElements, the
  // first in page order) and hides the others; a control of no size stays
  // hidden; element `keep` (the focused one) is always shown. A hidden
  // control costs the window system nothing when the page scrolls, so a
  // long page scrolls as fast as a short one.
  void ShowInView(int top, int bottom, int keep);

  // True when the page had more elements than the layout takes.
  bool WasCut() const { return cut_; }

  FormItem* Items() { return items_.empty() ? nullptr : items_.data(); }
  const FormItem* Items() const { return items_.empty() ? nullptr : items_.data(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const FormItem& At(int index) const { return items_[static_cast<std::size_t>(index)]; }
  // The element the focus starts on: the first focusable one (with the
  // focus look), else the last text or image element (without), else -1.
  int InitialFocus() const { return focus_; }
  std::vector<PendingImage>& Images() { return images_; }
  const std::vector<CentredRow>& CentredRows() const { return centred_; }

  // The element's control as the given class, or null.
  template <class T>
  T* ControlAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return dynamic_cast<T*>(items_[static_cast<std::size_t>(index)].control);
  }

 private:
  struct Placement;

  void PlaceItem(int item_index, PageItem& item);
  void AddElement(std::unique_ptr<CWnd> control, const RECT& rect, FormItemKind kind);
  RECT MeasureText(const CString& text, bool bold, int x, int top, int width, CStringList* lines);
  // Measures a text run, link or special link at x on the line at `top`;
  // when the line has no room for it, or it does not fit there, it is
  // measured on the next line from line_x instead.
  RECT MeasureFlowText(const CString& text, bool bold, int x, int top, int narrow_limit, int line_x,
                       CStringList* lines);
  // True when `width` pixels hold at least the text's first character.
  bool HasRoomFor(const CString& text, bool bold, int width);
  void Centre(RECT& rect, int element, bool centred);
  // Moves an existing element to the rectangle (relayout), with new lines
  // for a label.
  void Update(int index, const RECT& rect, const CStringList* lines);
  void ResetFlow();
  // True when a control at `rect` would be seen in `view` (and has a size).
  static bool Seen(const RECT& rect, const RECT& view);
  // Drops the items from the first element past the bound on, for the
  // paragraph that says the page was cut.
  void CutAtElementBound(std::size_t first);

  CWnd* parent_;
  CTitleBar* title_ = nullptr;  // during Build only
  CFont normal_font_;
  CFont bold_font_;
  // Every text is measured in this one memory DC: the fonts alone decide
  // the extents, while a DC of the viewer's window would work its visible
  // region out (every control already made clipped away) for each element.
  CDC measure_dc_;
  HGDIOBJ measure_old_font_ = nullptr;
  // The page's items, kept so the page can flow again after a rotation.
  std::vector<PageItem> page_items_;
  bool create_ = true;    // building controls, or moving those there are
  int next_element_ = 0;  // relayout: the element the next item moves
  std::vector<std::unique_ptr<CWnd>> controls_;
  std::vector<FormItem> items_;
  std::vector<PendingImage> images_;
  std::vector<CentredRow> centred_;
  int focus_ = -1;
  bool focus_found_ = false;
  bool cut_ = false;

  // The flow's state between items.
  int cursor_y_ = kTopY;
  bool first_ = true;
  int pending_breaks_ = 0;
  RECT last_{};
  int lowest_bottom_ = 0;
  bool image_on_line_ = false;
  bool beside_image_ = false;
  bool text_first_ = false;
  bool link_first_ = false;
  int image_right_ = 0;
  int width_ = 0;           // W of this pass
  int screen_height_ = 0;   // the screen's height in this pass
  int form_width_ = 0;      // F of this pass
  RECT view_{};             // the parent's client area when the page is built
  int shown_at_build_ = 0;  // controls made shown by this Build
};
