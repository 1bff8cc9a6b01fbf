#pragma once

// CTreeCtrl: the class layer's tree control. Root items start at the left
// edge and each level of children is indented by kIndent pixels; there are
// no lines and no buttons. Every item shows an icon from the normal image
// list (its selected image while it is the caret) and one line of text.
//
// The control is a CWnd whose message map is the control's own behaviour,
// so a derived class handles a message first and reaches the default by
// calling the CTreeCtrl handler.
//
// Rules callers rely on:
// - TVI_SORT inserts before the first sibling whose text compares greater
//   (the comparison is settable; CString::CompareNoCase by default).
// - Expand() called by the program sends no notification; the user's
//   toggles (double-click, Right and Left keys) send TVN_ITEMEXPANDING
//   (nonzero result vetoes) and TVN_ITEMEXPANDED to the parent, which
//   offers them to this control first. An item without children never
//   counts as expanded.
// - Deleting the caret item (or its ancestor) leaves no caret.
// - The control paints a white ground, black text and the caret item in
//   the highlight colours, also without the focus. WM_PAINT with a device
//   context in wParam paints into that context; the control's own
//   invalidations always ask for an erase.
// - A change repaints only the rows whose look changed (the old and the new
//   caret, a changed icon, rows that moved); a scroll or a resize repaints
//   the whole control. Changes only ask for a paint; right before it the
//   rows on screen are compared with those last painted.
// - The horizontal range is in pixels: [0, widest row - client width].

#include <memory>
#include <vector>

#include "afx/cdc.h"
#include "afx/cwnd.h"
#include "afx/tree_model.h"
#include "afx/tree_types.h"

class CImageList;

class CTreeCtrl : public CWnd {
 public:
  static constexpr int kIndent = 16;
  static constexpr int kIconGap = 3;  // between the icon and the label
  static constexpr int kLeftMargin = 2;
  static constexpr COLORREF kHighlight = RGB(0, 64, 160);
  static constexpr COLORREF kHighlightText = RGB(255, 255, 255);

  CTreeCtrl();
  ~CTreeCtrl() override;

  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // ---- Items ----
  HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
    return InsertItem(text, 0, 0, parent, after);
  }
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  UINT GetCount() const { return static_cast<UINT>(model_.Count()); }

  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
  BOOL ItemHasChildren(HTREEITEM item) const { return model_.HasChildren(item); }
  // The handle names an item of this tree.
  bool IsItem(HTREEITEM item) const { return model_.Exists(item); }

  // Reading an unknown item fails: empty text, FALSE, -1 data.
  CString GetItemText(HTREEITEM item) const;
  // The same without a copy: an empty text for an unknown item; good until
  // the item changes or goes.
  const CString& GetItemTextRef(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCTSTR text);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  UINT GetItemState(HTREEITEM item, UINT mask) const;

  // ---- Caret, expanding, scrolling ----
  // Makes the item the caret, scrolls it into view and repaints; null
  // clears the caret.
  BOOL SelectItem(HTREEITEM item);
  BOOL Select(HTREEITEM item, UINT code) { return code == TVGN_CARET ? SelectItem(item) : FALSE; }
  // Programmatic: no notification.
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL EnsureVisible(HTREEITEM item);
  // The item's row (or, with textOnly, its icon-less label) in client
  // coordinates; FALSE for a hidden or unknown item.
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  // The item at a client point, or null.
  HTREEITEM HitTest(CPoint point) const;
  UINT GetVisibleCount() const;
  int GetItemHeight() const { return rowHeight_; }

  void GetScrollRange(int bar, int* min, int* max) const;
  int GetScrollPos(int bar) const;
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);

  // ---- Image list and order ----
  CImageList* SetImageList(CImageList* list, int which);
  CImageList* GetImageList(int which) const { return which == TVSIL_NORMAL ? images_ : nullptr; }
  void SetSortCompare(TreeModel::Compare compare) { model_.SetCompare(std::move(compare)); }

  // Paints the client area into a device context; rows outside the
  // context's clip box are left out.
  void PaintTo(CDC* dc);
  // Before a WM_PAINT takes its update region: invalidates what changed
  // on screen since the last paint. Derived classes that handle WM_PAINT
  // themselves call it first.
  void PrepareRepaint();

 protected:
  // Public so that the message map's helpers reach them; derived classes
  // call them as the default handling.
 public:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg LRESULT OnPaintMessage(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnSetFocus(CWnd* old_wnd);
  afx_msg void OnKillFocus(CWnd* new_wnd);
  afx_msg void OnSize(UINT type, int cx, int cy);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // A user's toggle: the notifications around the change. FALSE when
  // vetoed or nothing changed.
  BOOL ToggleByUser(HTREEITEM item, UINT action);
  LRESULT Notify(UINT code, UINT action, HTREEITEM item);
  void Changed();  // repaint with erase
  // Applies what changes left for later: the scroll range and the caret's
  // way into view.
  void Settle() const;
  void ClampScroll();
  int RowsOnScreen() const;
  int ContentWidth();
  int LabelWidth(HTREEITEM item);
  int RowLeft(int depth) const { return kLeftMargin + depth * kIndent - hscroll_; }

  // What one screen row shows, to tell which rows need painting again.
  struct RowLook {
    HTREEITEM item = nullptr;
    int image = 0;
    int depth = 0;
    int width = 0;
    bool caret = false;
    CString text;
    bool operator==(const RowLook& other) const {
      return item == other.item && image == other.image && depth == other.depth && width == other.width &&
             caret == other.caret && text == other.text;
    }
  };
  struct ScreenLook {
    int top = -1, hscroll = 0, width = 0, height = 0, rowHeight = 0;
    CImageList* images = nullptr;
    CFont* font = nullptr;
    std::vector<RowLook> rows;
  };
  // The look now, written into `look` (its rows and their texts reuse what
  // `look` held: a key's repaint allocates nothing once the rows are known).
  void LookNow(ScreenLook& look);

  mutable TreeModel model_;
  HTREEITEM caret_ = nullptr;
  int top_ = 0;      // first row on screen
  int hscroll_ = 0;  // horizontal scroll in pixels
  int rowHeight_ = 16;
  CImageList* images_ = nullptr;
  bool focused_ = false;
  bool unsettled_ = false;
  bool showCaret_ = false;
  std::uint64_t widthGeneration_ = ~std::uint64_t{0};
  int contentWidth_ = 0;
  ScreenLook painted_;  // as last painted; top -1: nothing yet
  ScreenLook looking_;  // the look PrepareRepaint compares, kept for its buffers
};
