/*
 * Puts a caret, a scroll position and painting on top of a TreeModel that holds the items. A
 * change goes to the model or the view fields, marks the view unsettled where rows, caret or size
 * may upset the scrolling, and asks for a paint through Changed. Settle later clamps the scroll
 * and brings the caret into view, so hit testing, painting and the scroll getters call it first. A
 * WM_PAINT for the window compares the rows on screen with those last painted and invalidates the
 * differences before drawing.
 */
#include "afx/ctree_ctrl.h"

#include <algorithm>

#include "afx/cimage_list.h"

namespace {

// The square in pixels that each row reserves for its icon, also when no image list is set. Row
// height, label position and content width all build on it.
constexpr int kIconSize = 12;

}  // namespace

// WM_PAINT is mapped as a plain message because OnPaintMessage needs its wParam, which may carry a
// device context.
BEGIN_MESSAGE_MAP(CTreeCtrl, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_PAINT, &CTreeCtrl::OnPaintMessage)
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_SIZE()
END_MESSAGE_MAP()

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, u"", style, rect, parent, id);
}

int CTreeCtrl::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CClientDC dc(this);
  CFont* font = GetFont();
  CGdiObject* old = font ? static_cast<CGdiObject*>(dc.SelectObject(font)) : dc.SelectStockObject(SYSTEM_FONT);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  if (old) dc.SelectObject(old);
  // Two pixels are added to the text height, and 14 is the minimum so that the icon fits. Without
  // external leading, a text height of 16 gives rows of 18, and a height of 10 gives 14.
  rowHeight_ = std::max<int>(kIconSize + 2, tm.tmHeight + tm.tmExternalLeading + 2);
  return 0;
}

// ---- Items ------------------------------------------------------------------------------

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  HTREEITEM item = model_.Insert(parent, after, CString(text ? text : u""), image, selectedImage, 0);
  // A paint is requested only when the model reports that its rows changed.
  if (item && model_.RowsChanged()) Changed();
  return item;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  bool caretGone = false;
  // The model calls back with the items it removes, which also catches a caret that goes with its
  // ancestor. No TVN_SELCHANGED is sent for a caret lost this way.
  const bool ok = model_.Delete(item, [&](HTREEITEM removed, const TreeModel::Item&) {
    if (removed == caret_) caretGone = true;
  });
  if (!ok) return FALSE;
  if (caretGone || item == TVI_ROOT) caret_ = nullptr;
  if (item == TVI_ROOT) {
    top_ = 0;
    hscroll_ = 0;
  }
  unsettled_ = true;
  Changed();
  return TRUE;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  switch (code) {
    case TVGN_ROOT:
      return model_.Root();
    case TVGN_NEXT:
      return model_.Next(item);
    case TVGN_PREVIOUS:
      return model_.Previous(item);
    case TVGN_PARENT:
      return model_.Parent(item);
    case TVGN_CHILD:
      // Null is read as TVI_ROOT, so asking for the child of no item starts at the top level.
      return model_.Child(item ? item : TVI_ROOT);
    case TVGN_CARET:
      return caret_;
    case TVGN_FIRSTVISIBLE: {
      // A pending scroll could still move top_, so it is applied before the first row is read.
      Settle();
      const auto& rows = model_.Rows();
      return top_ < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(top_)] : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // Visible here means listed in the model's rows, not on screen: the neighbour returned may
      // be scrolled out of view.
      const int row = model_.RowOf(item);
      if (row < 0) return nullptr;
      const auto& rows = model_.Rows();
      const int next = row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
      return next >= 0 && next < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(next)] : nullptr;
    }
    default:
      return nullptr;
  }
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  const TreeModel::Item* i = model_.Find(item);
  return i ? i->text : CString();
}

const CString& CTreeCtrl::GetItemTextRef(HTREEITEM item) const {
  // Static, so that the reference returned for an unknown item outlives the call.
  static const CString kNoText;
  const TreeModel::Item* i = model_.Find(item);
  return i ? i->text : kNoText;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) {
  TreeModel::Item* i = model_.Find(item);
  if (!i) return FALSE;
  i->text = CString(text ? text : u"");
  // The text was written straight into the model's item, so the model must be told; the cached
  // label and content widths depend on the text.
  model_.TextChanged(item);
  Changed();
  return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  const TreeModel::Item* i = model_.Find(item);
  if (!i) return FALSE;
  image = i->image;
  selectedImage = i->selectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TreeModel::Item* i = model_.Find(item);
  if (!i) return FALSE;
  i->image = image;
  i->selectedImage = selectedImage;
  Changed();
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  const TreeModel::Item* i = model_.Find(item);
  // Stored data of -1 looks the same as an unknown item; Exists tells them apart.
  return i ? static_cast<DWORD_PTR>(i->data) : static_cast<DWORD_PTR>(-1);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TreeModel::Item* i = model_.Find(item);
  if (!i) return FALSE;
  i->data = static_cast<LPARAM>(data);
  return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  const TreeModel::Item* i = model_.Find(item);
  if (!i) return 0;
  UINT state = 0;
  if (i->expanded) state |= TVIS_EXPANDED;
  // Selection is not stored in the item but derived from caret_, so at most one item has
  // TVIS_SELECTED.
  if (item == caret_) state |= TVIS_SELECTED;
  return state & mask;
}

// ---- Caret, expanding, scrolling ------------------------------------------------------------

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  if (item && !model_.Exists(item)) return FALSE;
  if (item) {
    // A hidden item is shown: its ancestors open (quietly).
    for (HTREEITEM p = model_.Parent(item); p; p = model_.Parent(p)) model_.SetExpanded(p, true);
  }
  const HTREEITEM old = caret_;
  caret_ = item;
  // Scrolled into view when the rows are next looked at, so a burst of
  // changes costs one layout.
  showCaret_ = item != nullptr;
  unsettled_ = true;
  Changed();
  // Sent last, with caret_ already set, because the parent's handler may call back into the
  // control or delete the item. Selecting the current caret again sends nothing but still brings
  // it back into view.
  if (old != item) Notify(TVN_SELCHANGED, 0, item);
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  const TreeModel::Item* i = model_.Find(item);
  if (!i) return FALSE;
  // Any code other than TVE_TOGGLE and TVE_EXPAND is taken as a collapse.
  const bool expand = code == TVE_TOGGLE ? !i->expanded : code == TVE_EXPAND;
  // When nothing changed, TVE_EXPAND succeeds only for an item with children, which is then open
  // already, and fails for a leaf. A collapse or toggle returns TRUE.
  if (!model_.SetExpanded(item, expand)) return code == TVE_EXPAND ? model_.HasChildren(item) : TRUE;
  unsettled_ = true;
  Changed();
  return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  const int row = model_.RowOf(item);
  if (row < 0) return FALSE;
  // Scrolls by the least that is needed. With 10 rows on screen and top_ at 0, row 12 moves top_
  // to 3 and becomes the last whole row. The minimum of 1 keeps the sum right in a window lower
  // than one row.
  const int onScreen = std::max(1, RowsOnScreen());
  if (row < top_) top_ = row;
  if (row >= top_ + onScreen) top_ = row - onScreen + 1;
  ClampScroll();
  return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  Settle();
  const int row = model_.RowOf(item);
  if (row < 0) return FALSE;
  const TreeModel::Item* i = model_.Find(item);
  RECT client{};
  GetClientRect(&client);
  // A row scrolled off still gets a rectangle, outside the client area: with top_ at 5 and rows of
  // 18 pixels, row 3 has its top at -36.
  rect->top = (row - top_) * rowHeight_;
  rect->bottom = rect->top + rowHeight_;
  if (textOnly) {
    auto* self = const_cast<CTreeCtrl*>(this);
    rect->left = RowLeft(i->depth) + kIconSize + kIconGap;
    rect->right = rect->left + self->LabelWidth(item) + 4;
  } else {
    rect->left = 0;
    rect->right = client.right;
  }
  return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint point) const {
  // Refused before the division, which rounds towards zero: -5 / 18 is 0 and would hit the first
  // row on screen. The x coordinate is not looked at, so the full width of a row counts as its
  // item.
  if (point.y < 0) return nullptr;
  Settle();
  const auto& rows = model_.Rows();
  const int row = top_ + point.y / rowHeight_;
  if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  return rows[static_cast<std::size_t>(row)];
}

UINT CTreeCtrl::GetVisibleCount() const { return static_cast<UINT>(std::max(0, RowsOnScreen())); }

int CTreeCtrl::RowsOnScreen() const {
  RECT client{};
  GetClientRect(&client);
  // Counts whole rows only. The painting code adds one for a row cut off at the bottom.
  return rowHeight_ > 0 ? (client.bottom - client.top) / rowHeight_ : 0;
}

void CTreeCtrl::GetScrollRange(int bar, int* min, int* max) const {
  int top = 0;
  if (bar == SB_HORZ) {
    RECT client{};
    GetClientRect(&client);
    // The const_cast is needed because ContentWidth may measure labels and store the widths.
    top = std::max(0, const_cast<CTreeCtrl*>(this)->ContentWidth() - (client.right - client.left));
  } else if (bar == SB_VERT) {
    // With 25 rows and room for 10 the maximum is 15, which puts the last row at the bottom.
    top = std::max(0, static_cast<int>(model_.Rows().size()) - RowsOnScreen());
  }
  if (min) *min = 0;
  if (max) *max = top;
}

int CTreeCtrl::GetScrollPos(int bar) const {
  Settle();
  return bar == SB_HORZ ? hscroll_ : bar == SB_VERT ? top_ : 0;
}

int CTreeCtrl::SetScrollPos(int bar, int pos, BOOL redraw) {
  // Done first, or a caret still waiting to be shown would later override the position set here.
  Settle();
  int min = 0, max = 0;
  GetScrollRange(bar, &min, &max);
  pos = std::clamp(pos, min, max);
  int& field = bar == SB_HORZ ? hscroll_ : top_;
  const int old = field;
  field = pos;
  if (redraw && old != pos) Changed();
  return old;
}

void CTreeCtrl::Settle() const {
  // Costs next to nothing while no change is pending, so readers can call it freely.
  if (!unsettled_) return;
  auto* self = const_cast<CTreeCtrl*>(this);
  self->unsettled_ = false;
  if (self->showCaret_ && self->caret_) {
    // Used up once, so a user who then scrolls the caret out of view is not pulled back by the
    // next change.
    self->showCaret_ = false;
    self->EnsureVisible(self->caret_);
  } else {
    self->ClampScroll();
  }
}

void CTreeCtrl::ClampScroll() {
  const int rows = static_cast<int>(model_.Rows().size());
  // When rows have gone, top_ may lie too far down: with 12 rows left and room for 10, a top_ of
  // 20 becomes 2. The inner max keeps the upper bound from falling below 0, which std::clamp does
  // not allow.
  top_ = std::clamp(top_, 0, std::max(0, rows - RowsOnScreen()));
  int min = 0, max = 0;
  GetScrollRange(SB_HORZ, &min, &max);
  hscroll_ = std::clamp(hscroll_, min, max);
}

int CTreeCtrl::LabelWidth(HTREEITEM item) {
  TreeModel::Item* i = model_.Find(item);
  if (!i) return 0;
  // A negative width means not measured yet. The result stays in the item, so later calls need no
  // device context.
  if (i->width < 0) {
    CClientDC dc(this);
    CFont* font = GetFont();
    CGdiObject* old = font ? static_cast<CGdiObject*>(dc.SelectObject(font)) : dc.SelectStockObject(SYSTEM_FONT);
    i->width = dc.GetTextExtent(i->text).cx;
    if (old) dc.SelectObject(old);
  }
  return i->width;
}

int CTreeCtrl::ContentWidth() {
  // The widest row is kept for as long as the model's generation stays the same, since finding it
  // visits every row.
  if (widthGeneration_ == model_.Generation()) return contentWidth_;
  int widest = 0;
  for (HTREEITEM item : model_.Rows()) {
    TreeModel::Item* i = model_.Find(item);
    const int label = i->width >= 0 ? i->width : LabelWidth(item);
    // At depth 2 a label of 50 pixels gives 2 + 32 + 12 + 3 + 50 + 4 = 103. The sum must match
    // RowLeft and the label box in PaintTo, or the scroll range would cut off or overshoot the
    // widest row.
    widest = std::max(widest, kLeftMargin + i->depth * kIndent + kIconSize + kIconGap + label + 4);
  }
  widthGeneration_ = model_.Generation();
  contentWidth_ = widest;
  return widest;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
  if (which != TVSIL_NORMAL) return nullptr;
  // Only the pointer is kept. The caller goes on owning the list, must keep it alive while it is
  // set, and gets the former one back.
  CImageList* old = images_;
  images_ = list;
  Changed();
  return old;
}

// ---- Notifications ---------------------------------------------------------------------------

LRESULT CTreeCtrl::Notify(UINT code, UINT action, HTREEITEM item) {
  HWND parent = ::GetParent(m_hWnd);
  // Without a parent the answer is 0, which the callers take as no objection.
  if (!parent) return 0;
  NMTREEVIEW nm;
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  nm.hdr.code = code;
  nm.action = action;
  if (const TreeModel::Item* i = model_.Find(item)) {
    nm.itemNew.hItem = item;
    nm.itemNew.state = GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED);
    nm.itemNew.iImage = i->image;
    nm.itemNew.iSelectedImage = i->selectedImage;
    nm.itemNew.lParam = i->data;
  }
  // SendMessage returns only after the parent has handled it, so nm can live on the stack.
  return ::SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

BOOL CTreeCtrl::ToggleByUser(HTREEITEM item, UINT action) {
  const TreeModel::Item* i = model_.Find(item);
  if (!i || !model_.HasChildren(item)) return FALSE;
  // Turned into a definite direction, so that both notifications tell the parent which way the
  // item goes.
  if (action == TVE_TOGGLE) action = i->expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if ((action == TVE_EXPAND) == i->expanded) return FALSE;
  // The handler may change the tree, so i is not used after this call and the item is looked up
  // again by its handle.
  if (Notify(TVN_ITEMEXPANDING, action, item) != 0) return FALSE;
  if (!model_.Exists(item)) return FALSE;  // the handler deleted it
  model_.SetExpanded(item, action == TVE_EXPAND);
  unsettled_ = true;
  Changed();
  Notify(TVN_ITEMEXPANDED, action, item);
  return TRUE;
}

// ---- Input --------------------------------------------------------------------------------------

void CTreeCtrl::OnKeyDown(UINT ch, UINT, UINT) {
  Settle();
  const auto& rows = model_.Rows();
  if (rows.empty()) return;
  HTREEITEM caret = caret_;
  switch (ch) {
    case VK_UP:
    case VK_DOWN: {
      // Without a caret, both arrow keys start at the first row.
      if (!caret) {
        SelectItem(rows.front());
        return;
      }
      HTREEITEM next = GetNextItem(caret, ch == VK_DOWN ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE);
      if (next) SelectItem(next);
      return;
    }
    case VK_HOME:
      SelectItem(rows.front());
      return;
    case VK_END:
      SelectItem(rows.back());
      return;
    case VK_RIGHT: {
      if (!caret || !model_.HasChildren(caret)) return;
      // The first press opens the item and the next one steps to its first child. Left mirrors
      // this: it closes an open item, and from a closed one goes to the parent.
      if (!model_.Find(caret)->expanded) {
        ToggleByUser(caret, TVE_EXPAND);
      } else {
        SelectItem(model_.Child(caret));
      }
      return;
    }
    case VK_LEFT: {
      if (!caret) return;
      if (model_.Find(caret)->expanded) {
        ToggleByUser(caret, TVE_COLLAPSE);
      } else if (HTREEITEM parent = model_.Parent(caret)) {
        SelectItem(parent);
      }
      return;
    }
    default:
      return;
  }
}

void CTreeCtrl::OnLButtonDown(UINT, CPoint point) {
  // Gaining the focus runs OnSetFocus, which may select the first root item. The clicked item is
  // selected after that, so it ends up as the caret.
  if (::GetFocus() != m_hWnd) SetFocus();
  if (HTREEITEM hit = HitTest(point)) SelectItem(hit);
}

void CTreeCtrl::OnLButtonDblClk(UINT, CPoint point) {
  HTREEITEM hit = HitTest(point);
  if (!hit) return;
  SelectItem(hit);
  // The parent hears of the double-click before the toggle and can suppress it with a nonzero
  // result. Its handlers may also delete the item, hence the check that follows.
  if (Notify(NM_DBLCLK, 0, hit) != 0) return;
  if (model_.Exists(hit)) ToggleByUser(hit, TVE_TOGGLE);
}

void CTreeCtrl::OnSetFocus(CWnd*) {
  focused_ = true;
  if (!caret_) {
    if (HTREEITEM first = model_.Root()) {
      // SelectItem asks for the paint itself, hence the early return.
      SelectItem(first);
      return;
    }
  }
  Changed();
}

void CTreeCtrl::OnKillFocus(CWnd*) {
  focused_ = false;
  Changed();
}

void CTreeCtrl::OnSize(UINT, int, int) {
  // A new size changes how many rows fit and how far the view can scroll, so both offsets need
  // clamping. The caret is not scrolled into view for this.
  unsettled_ = true;
  Changed();
}

// ---- Painting ------------------------------------------------------------------------------------

void CTreeCtrl::Changed() {
  // A burst of changes costs one comparison: PrepareRepaint finds the rows.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INTERNALPAINT);
}

// Reads top_ and hscroll_ as they stand, so Settle must have run before.
void CTreeCtrl::LookNow(ScreenLook& look) {
  RECT client{};
  GetClientRect(&client);
  look.top = top_;
  look.hscroll = hscroll_;
  look.width = client.right - client.left;
  look.height = client.bottom - client.top;
  look.rowHeight = rowHeight_;
  look.images = images_;
  look.font = GetFont();
  const auto& rows = model_.Rows();
  const int onScreen = RowsOnScreen() + 1;
  std::size_t n = 0;
  for (int r = top_; r < static_cast<int>(rows.size()) && r < top_ + onScreen; ++r, ++n) {
    HTREEITEM item = rows[static_cast<std::size_t>(r)];
    const TreeModel::Item* i = model_.Find(item);
    if (n == look.rows.size()) look.rows.emplace_back();
    RowLook& row = look.rows[n];
    row.item = item;
    row.caret = item == caret_;
    // The caret shows its selected image, so moving the caret can change the icon in both rows.
    row.image = row.caret ? i->selectedImage : i->image;
    row.depth = i->depth;
    row.width = LabelWidth(item);
    if (row.text != i->text) row.text = i->text;
  }
  // Drops entries left from a fuller screen, which would otherwise be compared as if still shown.
  look.rows.resize(n);
}

void CTreeCtrl::PrepareRepaint() {
  if (!m_hWnd) return;
  Settle();
  LookNow(looking_);
  const ScreenLook& now = looking_;
  const ScreenLook& was = painted_;
  // A top of -1 marks that nothing was painted yet, so the first paint covers everything. The
  // other differences can affect the whole area, so comparing single rows would gain nothing.
  if (was.top < 0 || now.top != was.top || now.hscroll != was.hscroll || now.width != was.width ||
      now.height != was.height || now.rowHeight != was.rowHeight || now.images != was.images || now.font != was.font) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  } else {
    const std::size_t n = std::max(now.rows.size(), was.rows.size());
    for (std::size_t r = 0; r < n; ++r) {
      // A row present on one side only counts as changed. If 8 rows were painted and 6 remain,
      // bands 6 and 7 are invalidated, which erases the old text.
      if (r < now.rows.size() && r < was.rows.size() && now.rows[r] == was.rows[r]) continue;
      const int y = static_cast<int>(r) * rowHeight_;
      const RECT band{0, y, now.width, y + rowHeight_};
      ::InvalidateRect(m_hWnd, &band, TRUE);
    }
  }
  // From here on the new look counts as painted, so a paint must follow. The old one becomes the
  // buffer for the next comparison.
  std::swap(painted_, looking_);
}

BOOL CTreeCtrl::OnEraseBkgnd(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  return TRUE;
}

LRESULT CTreeCtrl::OnPaintMessage(WPARAM wParam, LPARAM) {
  // Drawing into a caller's context leaves painted_ alone, because the screen itself did not
  // change.
  if (wParam) {
    PaintTo(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    return 0;
  }
  // Must come before CPaintDC, whose BeginPaint takes the update region; rows invalidated later
  // would wait for another WM_PAINT.
  PrepareRepaint();
  CPaintDC dc(this);
  PaintTo(&dc);
  return 0;
}

void CTreeCtrl::PaintTo(CDC* dc) {
  if (!dc) return;
  Settle();
  RECT client{};
  GetClientRect(&client);
  // Filled here as well as in OnEraseBkgnd, because a direct call with a caller's context brings
  // no erase.
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  CFont* font = GetFont();
  // The font, background mode and text colour are remembered and put back at the end, since the
  // context may belong to a caller.
  CGdiObject* oldFont = font ? static_cast<CGdiObject*>(dc->SelectObject(font)) : dc->SelectStockObject(SYSTEM_FONT);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->GetTextColor();
  RECT box{};
  dc->GetClipBox(&box);
  const auto& rows = model_.Rows();
  const int onScreen = RowsOnScreen() + 1;
  for (int r = top_; r < static_cast<int>(rows.size()) && r < top_ + onScreen; ++r) {
    const int y = (r - top_) * rowHeight_;
    if (y >= box.bottom || y + rowHeight_ <= box.top) continue;  // nothing of it can show
    HTREEITEM item = rows[static_cast<std::size_t>(r)];
    const TreeModel::Item* i = model_.Find(item);
    const int x = RowLeft(i->depth);
    const bool isCaret = item == caret_;
    if (images_) {
      // Centres the icon: in a row of 18 pixels it starts 3 pixels down.
      images_->Draw(dc, isCaret ? i->selectedImage : i->image, POINT{x, y + (rowHeight_ - kIconSize) / 2},
                    ILD_TRANSPARENT);
    }
    RECT label{x + kIconSize + kIconGap, y, x + kIconSize + kIconGap + LabelWidth(item) + 4, y + rowHeight_};
    if (isCaret) {
      dc->FillSolidRect(&label, kHighlight);
      dc->SetTextColor(kHighlightText);
    } else {
      dc->SetTextColor(RGB(0, 0, 0));
    }
    RECT text = label;
    // The box is 4 pixels wider than the text, so this leaves 2 on either side.
    text.left += 2;
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next character.
    dc->DrawText(i->text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
  if (oldFont) dc->SelectObject(oldFont);
}
