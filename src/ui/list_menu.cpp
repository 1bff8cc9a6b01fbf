/*
 * Stacks, selects, scrolls and paints the rows of a popup list for its owner dialog. The rows sit
 * in one vector in display order, each with a rectangle in client coordinates; scrolling shifts
 * all those rectangles, and no offset is stored. A selection move changes m_selection, the marks
 * and the rectangles, then invalidates the owner, whose next paint lays out the window and draws
 * from them. Rows are stacked from the cached row height and client width, so measure the height
 * and create the controls before StartList and the first AddMenuItem.
 */
#include "ui/list_menu.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "afx/cdc.h"
#include "afx/cdialog.h"
#include "res/resource_ids.h"
#include "session/session.h"
#include "ui/buffered_paint.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/input_panel.h"
#include "ui/palette.h"
#include "ui/popup_frame.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/title_bar.h"

// The list top comes from the look, so StartList has a value before any window exists. The owner
// is held by reference and must outlive the menu.
ListMenu::ListMenu(CDialog& owner, ListMenuLook look)
    : m_owner(owner), m_look(look), m_nextTop(look.listTop), m_listTop(look.listTop) {}

ListMenu::~ListMenu() {
  // The progress window goes first: it is a child of the menu.
  if (m_progress && m_progress->m_hWnd) m_progress->DestroyWindow();
}

// ---- Window and controls -----------------------------------------------------------------

void ListMenu::ReadClientMetrics() {
  // Rows, arrows and scrolling work from these cached numbers, so they are read again whenever the
  // client area changes. A client height of 200 puts the list bottom at 195.
  CRect client;
  m_owner.GetClientRect(&client);
  m_clientWidth = client.Width();
  m_clientHeight = client.Height();
  m_listTop = m_look.listTop;
  m_listBottom = m_clientHeight - kListBottomGap;
}

void ListMenu::GetArrowRects(RECT* up, RECT* down) const {
  GetClientArrowRects(CRect(0, 0, m_clientWidth, m_clientHeight), up, down);
  up->top -= m_look.upArrowLift;
  up->bottom -= m_look.upArrowLift;
}

CRect ListMenu::Place() const {
  CRect place;
  if (m_look.place) {
    place = m_look.place();
  } else {
    // On a 240 by 320 screen with a menu bar and a caption of 26 each, h is 294, x is 15, y is 26
    // + 23 = 49, the width is 213 and the height 49 + 176 = 225, so the window ends at 274.
    const int w = GetScreenW();
    const int s = GetScreenH();
    const int h = s - GetMenuH();
    const int x = w / 16;
    const int y = GetCaptionH() + (2 * h) / 25;
    const int width = (8 * w) / 9;
    const int height = w < s ? y + (3 * h) / 5 : y + (11 * h) / 20;
    place = CRect(x, y, x + width, y + height);
  }
  // The input panel is drawn over every window: a menu under it ends where
  // the panel begins, so its rows, its frame and its down arrow stay in
  // view. A panel that would leave less than one row is not followed.
  if (const std::optional<RECT> panel = InputPanelCover()) {
    const int panelTop = panel->top;
    // With a list top of 22 and rows of 16, the window keeps at least 43 pixels. The separator
    // height stands in while the row height is still 0.
    const int least = m_look.listTop + std::max(m_itemHeight, kSeparatorHeight) + kListBottomGap;
    if (panelTop < place.bottom && panelTop - place.top >= least) place.bottom = panelTop;
  }
  return place;
}

void ListMenu::LayoutMenu() {
  if (!m_owner.m_hWnd) return;
  const CRect place = Place();
  m_owner.SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER);

  // A turn, or the input panel coming or going, changes the client area.
  CRect client;
  m_owner.GetClientRect(&client);
  const int orientation = GetScreenOrientation();
  // Every paint comes through here, so an unchanged size and orientation must end the call before
  // controls are moved and rows rewritten. The client area is read after SetWindowPos so that the
  // comparison sees the new size.
  if (orientation == m_orientation && client.Width() == m_clientWidth && client.Height() == m_clientHeight) return;
  ReadClientMetrics();
  m_orientation = orientation;
  if (m_upArrow && m_downArrow && m_upArrow->m_hWnd && m_downArrow->m_hWnd) {
    RECT up{};
    RECT down{};
    GetArrowRects(&up, &down);
    m_upArrow->MoveWindow(&up);
    m_downArrow->MoveWindow(&down);
  }
  // Only the sides follow the new width. Tops and bottoms keep the old scroll position, which
  // KeepSelectionShown then corrects before the arrows are judged by it.
  for (Entry& e : m_items) {
    RECT r = e.rect;
    r.left = m_look.itemLeft;
    r.right = m_clientWidth - m_look.itemRightGap;
    SetEntryRect(e, r);
  }
  KeepSelectionShown();
  UpdateScrollArrows();
}

// The scroll position stays as it is while the selected row is still drawn;
// otherwise the list moves just enough to draw it (a shorter landscape list).
// A list that now has room below its last row moves down to use it.
void ListMenu::KeepSelectionShown() {
  if (m_items.empty()) return;
  const int gapBelow = m_listBottom - m_items.back().rect.bottom;
  const int hiddenAbove = m_listTop - m_items.front().rect.top;
  // The smaller of the two distances stops the first row from sinking below the list top. With 15
  // pixels free below and 32 hidden above, the list moves down 15; with 32 free and 15 hidden,
  // also 15.
  if (gapBelow > 0 && hiddenAbove > 0) ScrollItems(std::min(gapBelow, hiddenAbove));
  const Entry* selected = EntryAt(m_selection);
  if (!selected) return;
  if (selected->rect.bottom > m_listBottom) {
    ScrollItems(m_listBottom - selected->rect.bottom);
  } else if (selected->rect.top < m_listTop) {
    ScrollItems(m_listTop - selected->rect.top);
  }
}

void ListMenu::CreateControls(const CString& title) {
  ReadClientMetrics();
  const CRect client(0, 0, m_clientWidth, m_clientHeight);
  RECT titleRect{};
  GetTitleRectInClient(client, &titleRect);
  m_titleBar = std::make_unique<CTitleBar>();
  CreateTitleBar(m_titleBar.get(), titleRect, &m_owner, kUnaddressedId, title, kFormControlStyle);
  CreateArrows();
}

void ListMenu::CreateArrows() {
  ReadClientMetrics();
  RECT up{};
  RECT down{};
  GetArrowRects(&up, &down);
  m_upArrow = std::make_unique<CInputBox>();
  CreateUpArrow(m_upArrow.get(), up, &m_owner, kUpArrowId, kFormControlStyle);
  m_upArrow->ShowWindow(SW_HIDE);
  m_downArrow = std::make_unique<CInputBox>();
  CreateDownArrow(m_downArrow.get(), down, &m_owner, kDownArrowId, kFormControlStyle);
  m_downArrow->ShowWindow(SW_HIDE);
}

void ListMenu::SetTitle(const CString& title) {
  if (m_titleBar) m_titleBar->SetTitle(title);
}

void ListMenu::MeasureItemHeight() {
  // Run this before adding items: until then the height is 0 and text rows would be stacked on top
  // of each other. The old font goes back before the device context is released.
  if (!m_owner.m_hWnd) return;
  CClientDC dc(&m_owner);
  CFont* old = nullptr;
  if (CFont* font = m_owner.GetFont()) old = dc.SelectObject(font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  if (old) dc.SelectObject(old);
  m_itemHeight = tm.tmHeight + tm.tmExternalLeading;
}

// ---- Items ---------------------------------------------------------------------------------

int ListMenu::HeightOf(const Entry& entry) const {
  return entry.item->GetData().IsSeparator() ? kSeparatorHeight : m_itemHeight;
}

// The rectangle is held twice, in the entry for layout and hit tests and in the item's own data.
// Change it through here so the two stay equal.
void ListMenu::SetEntryRect(Entry& entry, const RECT& rect) {
  entry.rect = rect;
  entry.item->Data().rect = rect;
}

void ListMenu::AddMenuItem(const CString& text, const CString& argument, int icon, int selectable, int showArgument) {
  MenuItemData data;
  data.text = text;
  data.argument = argument;
  data.icon = icon;
  data.selectable = selectable;
  data.showArgument = showArgument;
  data.serverItem = 0;
  const int height = data.IsSeparator() ? kSeparatorHeight : m_itemHeight;
  // With rows of 16 starting at 22, a text row takes 22 to 38, a separator 38 to 44, and the next
  // text row starts at 44.
  data.rect = RECT{m_look.itemLeft, m_nextTop, m_clientWidth - m_look.itemRightGap, m_nextTop + height};
  m_nextTop += height;

  Entry entry;
  entry.item = std::make_unique<ListMenuItem>();
  entry.rect = data.rect;
  SetupMenuItem(entry.item.get(), data.rect, std::move(data), 0);
  entry.position = m_count;
  m_items.push_back(std::move(entry));
  ++m_count;
}

// The next top is not reset here, so without StartList new rows would be placed below where the
// old ones ended.
void ListMenu::ClearItems() {
  m_items.clear();
  m_selection = -1;
  m_count = 0;
}

void ListMenu::PositionItems(StackFrom from) {
  int y = m_listTop;
  if (from == StackFrom::Bottom) {
    int total = 0;
    for (const Entry& e : m_items) total += HeightOf(e);
    // A list that fills or exceeds the room ends exactly at the list bottom: 12 rows of 16 make
    // 192, so with a bottom of 195 the first row starts at 3, hidden above a list top of 22. A
    // shorter list starts at the top in both cases.
    if (m_listBottom - total - m_listTop < 1) y = m_listBottom - total;
  }
  for (Entry& e : m_items) {
    const int height = HeightOf(e);
    SetEntryRect(e, RECT{m_look.itemLeft, y, m_clientWidth - m_look.itemRightGap, y + height});
    y += height;
  }
}

void ListMenu::SelectItem(int index) {
  // Changes the marks but not m_selection. An index of -1 clears every mark.
  for (Entry& e : m_items) e.item->SetSelected(e.position == index ? 1 : 0);
}

void ListMenu::Repaint() {
  if (m_owner.m_hWnd) m_owner.Invalidate(FALSE);
}

void ListMenu::SelectPrevious() {
  if (m_count == 0) return;
  int s = m_selection;
  if (s > 0) {
    --s;
    int step = m_itemHeight;
    if (GetItemText(s) == kMenuSeparator) {
      --s;
      // The step covers the separator too. With rows of 16 and the old row at 22, the separator is
      // at 16 and the new row at 0; scrolling by 22 puts the new row exactly at the list top.
      step = m_itemHeight + kSeparatorHeight;
    }
    if (s < 0) {
      // A separator at the very top: there is nothing above it to select,
      // so the selection wraps as it does from the first item.
      s = m_count - 1;
      m_selection = s;
      SelectItem(s);
      PositionItems(StackFrom::Bottom);
    } else {
      m_selection = s;
      SelectItem(s);
      if (const Entry* e = EntryAt(s); s > 0 && e && e->rect.top < m_listTop) ScrollItems(step);
      if (s == 0) PositionItems(StackFrom::Top);
    }
  } else {
    s = m_count - 1;
    m_selection = s;
    SelectItem(s);
    PositionItems(StackFrom::Bottom);
  }
  Repaint();
}

void ListMenu::SelectNext() {
  if (m_count == 0) return;
  int s = m_selection;
  // With nothing selected (-1) this branch moves to row 0, whereas SelectPrevious wraps to the
  // last row.
  if (s < m_count - 1) {
    ++s;
    int step = m_itemHeight;
    if (GetItemText(s) == kMenuSeparator) {
      ++s;
      step = m_itemHeight + kSeparatorHeight;
    }
    if (s > m_count - 1) {
      // A separator at the very end: wrap as from the last item.
      s = 0;
      m_selection = s;
      SelectItem(0);
      PositionItems(StackFrom::Top);
    } else {
      m_selection = s;
      SelectItem(s);
      if (const Entry* e = EntryAt(s); e && e->rect.bottom > m_listBottom) ScrollItems(-step);
    }
  } else {
    s = 0;
    m_selection = s;
    SelectItem(0);
    PositionItems(StackFrom::Top);
  }
  Repaint();
}

void ListMenu::ScrollToSelection() {
  if (m_count == 0) return;
  if (m_selection == m_count - 1) {
    PositionItems(StackFrom::Bottom);
    return;
  }
  // Bounded: an item height of 0 (no window yet) would never get there.
  for (int step = 0; step < m_selection + 2; ++step) {
    const Entry* e = EntryAt(m_selection);
    if (!e || e->rect.bottom <= m_listBottom) break;
    ScrollItems(-m_itemHeight);
  }
}

void ListMenu::ScrollItems(int dy) {
  for (Entry& e : m_items) {
    RECT r = e.rect;
    r.top += dy;
    r.bottom += dy;
    SetEntryRect(e, r);
  }
}

bool ListMenu::IsUpArrowShown() const { return m_upArrow && m_upArrow->m_hWnd && m_upArrow->IsWindowVisible(); }

bool ListMenu::IsDownArrowShown() const { return m_downArrow && m_downArrow->m_hWnd && m_downArrow->IsWindowVisible(); }

// Selection moves and scrolling leave the arrows alone, and a paint gets here only after a size or
// orientation change, so call this after moving the list.
void ListMenu::UpdateScrollArrows() {
  if (!m_upArrow || !m_downArrow || !m_upArrow->m_hWnd || !m_downArrow->m_hWnd) return;
  bool up = false;
  bool down = false;
  if (!m_items.empty()) {
    up = m_items.front().rect.top < m_listTop;
    down = m_items.back().rect.bottom > m_listBottom;
  }
  m_upArrow->ShowWindow(up ? SW_SHOW : SW_HIDE);
  m_downArrow->ShowWindow(down ? SW_SHOW : SW_HIDE);
}

// ---- Look-ups ------------------------------------------------------------------------------

const ListMenu::Entry* ListMenu::EntryAt(int index) const {
  for (const Entry& e : m_items) {
    if (e.position == index) return &e;
  }
  return nullptr;
}

const ListMenuItem* ListMenu::ItemAt(int index) const {
  const Entry* e = EntryAt(index);
  return e ? e->item.get() : nullptr;
}

void ListMenu::GetItemRect(int index, RECT* rect) const {
  if (const Entry* e = EntryAt(index); e && rect) *rect = e->rect;
}

int ListMenu::IsItemSelectable(int index) const {
  const Entry* e = EntryAt(index);
  return e ? e->item->GetData().selectable : 0;
}

int ListMenu::IsServerItem(int index) const {
  const Entry* e = EntryAt(index);
  return e ? e->item->GetData().serverItem : 0;
}

CString ListMenu::GetItemText(int index) const {
  const Entry* e = EntryAt(index);
  return e ? e->item->GetText() : CString();
}

CString ListMenu::GetItemArgument(int index) const {
  const Entry* e = EntryAt(index);
  return e ? e->item->GetArgument() : CString();
}

void ListMenu::SetItemArgument(int index, const CString& argument) {
  for (Entry& e : m_items) {
    if (e.position == index) e.item->Data().argument = argument;
  }
}

int ListMenu::HitTest(POINT point) const {
  // Rows scrolled out of sight still have rectangles and can be hit, so check IsItemShown as well.
  // PtInRect leaves out the right and bottom edges, so a point on the border of two rows belongs
  // to the lower one.
  for (const Entry& e : m_items) {
    if (CRect(e.rect).PtInRect(point)) return e.position;
  }
  return -1;
}

bool ListMenu::IsItemShown(int index) const {
  const Entry* e = EntryAt(index);
  // As PaintTo draws: a row partly under the title is not drawn, nor tapped.
  return e && e->rect.top >= m_listTop && e->rect.bottom <= m_listBottom;
}

// ---- Server-defined items ------------------------------------------------------------------

void ListMenu::Renumber() {
  // m_selection is not adjusted, so after an insertion above it the same number means a different
  // row.
  int i = 0;
  for (Entry& e : m_items) e.position = i++;
  m_count = i;
}

BOOL ListMenu::InsertServerItem(const ServerMenuEntry& entry) {
  auto at = m_items.begin();
  for (; at != m_items.end(); ++at) {
    // Keys are compared with the current numbers, which each insertion shifts. In A, B, C, two
    // entries with key 1 give A, second, first, B, C. Key 3 is refused while there are three
    // items, so nothing is appended at the end.
    if (at->position == entry.positionKey) break;
  }
  if (at == m_items.end()) return FALSE;
  MenuItemData data;
  data.selectable = 1;
  data.serverItem = 1;
  data.showArgument = 0;
  data.icon = MENU_ICON_NONE;
  data.text = entry.text;
  data.argument = entry.address;
  data.rect = at->rect;  // re-stacked once the insertions are done
  Entry inserted;
  inserted.item = std::make_unique<ListMenuItem>();
  inserted.rect = data.rect;
  SetupMenuItem(inserted.item.get(), data.rect, std::move(data), 0);
  m_items.insert(at, std::move(inserted));
  Renumber();
  return TRUE;
}

int ListMenu::AddServerItems(int category, const std::vector<ServerMenuEntry>& entries) {
  int inserted = 0;
  for (const ServerMenuEntry& entry : entries) {
    if (entry.category != category) continue;
    if (InsertServerItem(entry)) ++inserted;
  }
  // An inserted row borrows the rectangle of the row it pushed down, so the two overlap until this
  // call. The next top does not move, so append ordinary items before inserting.
  if (inserted > 0) PositionItems(StackFrom::Top);
  return inserted;
}

int ListMenu::AddServerItems(int category) {
  CSession* session = GetSession();
  if (!session) return 0;
  // A copy: inserting runs no loop, but the list must not change under us.
  const std::vector<ServerMenuEntry> entries = session->ServerMenuEntries();
  return AddServerItems(category, entries);
}

// ---- Painting ------------------------------------------------------------------------------

void ListMenu::PaintTo(CDC& dc, const CRect& c) {
  DrawPopupFrame(dc, c, m_look.shadow);

  CFont* oldFont = nullptr;
  if (CFont* font = m_owner.GetFont()) oldFont = dc.SelectObject(font);
  for (Entry& e : m_items) {
    // The marks are set again from m_selection at each paint, so a mark made by SelectItem alone
    // lasts only until the next one.
    e.item->SetSelected(e.position == m_selection ? 1 : 0);
    // Only whole rows between the title and the bottom: a row scrolled
    // partly above the list would show half under the title.
    e.item->Draw(&dc, m_listTop, m_listBottom);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

void ListMenu::OnPaint() {
  LayoutMenu();
  BufferedPaint paint(&m_owner);
  PaintTo(paint.dc(), paint.client());
}

// ---- Requests ------------------------------------------------------------------------------

void ListMenu::OpenProgress(const CString& title, const CString& text) {
  // The old window must go before the assignment deletes the object behind it. The busy mark is a
  // flag, not a count: one CloseProgress clears it after several openings.
  if (m_progress && m_progress->m_hWnd) m_progress->DestroyWindow();
  m_progress = OpenModelessProgress(&m_owner, title, text);
  m_busy = 1;
}

void ListMenu::CloseProgress() {
  CloseModelessProgress(m_progress.get());
  m_busy = 0;
}
