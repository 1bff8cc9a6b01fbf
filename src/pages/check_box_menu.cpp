#include "pages/check_box_menu.h"

#include <utility>

#include "afx/cdc.h"
#include "app/app_messages.h"
#include "ui/form_keys.h"
#include "res/resource_ids.h"
#include "ui/buffered_paint.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Soft-key bar flags: the bar comes from a menu resource, no input button.
constexpr DWORD kSoftKeyFlags = 20;

}  // namespace

BEGIN_MESSAGE_MAP(CCheckBoxMenu, CStackedDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CCheckBoxMenu::OnFieldActivated)
  ON_COMMAND(ID_BACKSELECT_SELECT, &CCheckBoxMenu::OnSelectCommand)
  ON_COMMAND(ID_BACKSELECT_BACK, &CCheckBoxMenu::OnBackCommand)
END_MESSAGE_MAP()

CCheckBoxMenu::CCheckBoxMenu(CWnd* parent)
    : CStackedDialog(kTemplateId, parent, DIALOG_KIND_NORMAL), m_orientation(GetScreenOrientation()) {}

CCheckBoxMenu::~CCheckBoxMenu() = default;

// ---- Items ---------------------------------------------------------------------------------

int CCheckBoxMenu::HeightOf(const Entry& entry) const {
  return entry.item->GetData().IsSeparator() ? kSeparatorHeight : m_itemHeight;
}

void CCheckBoxMenu::SetEntryRect(Entry& entry, const RECT& rect) { entry.item->Data().rect = rect; }

void CCheckBoxMenu::AddItem(const CString& text, int icon, int current) {
  MenuItemData data;
  data.text = text;
  data.selectable = 1;
  data.serverItem = 0;
  data.showArgument = 0;
  data.icon = icon;
  // Usually added before the window exists (height and width still 0);
  // the items are re-stacked when it opens.
  const int height = data.IsSeparator() ? kSeparatorHeight : m_itemHeight;
  data.rect = RECT{kItemLeft, m_nextTop, m_clientWidth - kItemRightGap, m_nextTop + height};
  m_nextTop += height;
  Entry entry;
  entry.item = std::make_unique<ListMenuItem>();
  SetupMenuItem(entry.item.get(), data.rect, std::move(data), 0);
  entry.position = m_count;
  m_items.push_back(std::move(entry));
  if (current) {
    m_selection = m_count;
    m_initialSelection = m_count;
  }
  ++m_count;
}

const CCheckBoxMenu::Entry* CCheckBoxMenu::EntryAt(int index) const {
  for (const Entry& e : m_items) {
    if (e.position == index) return &e;
  }
  return nullptr;
}

const ListMenuItem* CCheckBoxMenu::ItemAt(int index) const {
  const Entry* e = EntryAt(index);
  return e ? e->item.get() : nullptr;
}

void CCheckBoxMenu::GetItemRect(int index, RECT* rect) const {
  if (const Entry* e = EntryAt(index); e && rect) *rect = e->item->GetData().rect;
}

CString CCheckBoxMenu::GetItemText(int index) const {
  const Entry* e = EntryAt(index);
  return e ? e->item->GetText() : CString();
}

int CCheckBoxMenu::HitTest(POINT point) const {
  for (const Entry& e : m_items) {
    if (CRect(e.item->GetData().rect).PtInRect(point)) return e.position;
  }
  return -1;
}

bool CCheckBoxMenu::IsItemShown(int index) const {
  const Entry* e = EntryAt(index);
  if (!e) return false;
  const RECT& r = e->item->GetData().rect;
  return r.top >= 0 && r.bottom <= m_listBottom;
}

// ---- Window and controls -----------------------------------------------------------------

void CCheckBoxMenu::ReadClientMetrics() {
  CRect client;
  GetClientRect(&client);
  m_clientWidth = client.Width();
  m_clientHeight = client.Height();
  m_listTop = kListTop;
  m_listBottom = m_clientHeight - kListBottomGap;
}

void CCheckBoxMenu::PlaceWindow() {
  if (!m_hWnd) return;
  const int w = GetScreenW();
  const int s = GetScreenH();
  const int h = s - GetMenuH();
  const int y = GetCaptionH() + (2 * h) / 25;
  const int height = s > w ? y + (3 * h) / 5 - 15 : y + (11 * h) / 20 - 15;
  SetWindowPos(nullptr, w / 9, y, (2 * w) / 3 + w / 9, height, SWP_NOZORDER);

  const int orientation = GetScreenOrientation();
  if (orientation == m_orientation) return;
  ReadClientMetrics();
  m_orientation = orientation;
  m_nextTop = m_listTop;
  if (m_upArrow && m_downArrow && m_upArrow->m_hWnd && m_downArrow->m_hWnd) {
    RECT up{};
    RECT down{};
    GetClientArrowRects(CRect(0, 0, m_clientWidth, m_clientHeight), &up, &down);
    m_upArrow->MoveWindow(&up, FALSE);
    m_downArrow->MoveWindow(&down, FALSE);
  }
  LayoutItems(StackFrom::Top);
  ScrollToSelection();
}

void CCheckBoxMenu::CreateArrows() {
  ReadClientMetrics();
  RECT up{};
  RECT down{};
  GetClientArrowRects(CRect(0, 0, m_clientWidth, m_clientHeight), &up, &down);
  up.top -= kUpArrowLift;
  up.bottom -= kUpArrowLift;
  m_upArrow = std::make_unique<CInputBox>();
  CreateUpArrow(m_upArrow.get(), up, this, kUpArrowId, kFormControlStyle);
  m_downArrow = std::make_unique<CInputBox>();
  CreateDownArrow(m_downArrow.get(), down, this, kDownArrowId, kFormControlStyle);
  m_nextTop = m_listTop;
  SetSelection(m_selection);
}

void CCheckBoxMenu::MeasureItemHeight() {
  CClientDC dc(this);
  CFont* old = nullptr;
  if (CFont* font = GetFont()) old = dc.SelectObject(font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  if (old) dc.SelectObject(old);
  m_itemHeight = tm.tmHeight + tm.tmExternalLeading;
}

BOOL CCheckBoxMenu::OnInitDialog() {
  CStackedDialog::OnInitDialog();  // puts the picker on the open-dialog stack
  PlaceWindow();
  HideDoneButton(m_hWnd, FALSE);
  m_softKeyBar = CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK_SELECT, kSoftKeyFlags);
  MeasureItemHeight();
  CreateArrows();
  LayoutItems(StackFrom::Top);
  ScrollToSelection();
  UpdateArrows();
  // The picker itself takes the keys; left to the dialog manager, the
  // focus would land on an arrow and Up and Down would go there.
  SetFocus();
  return FALSE;
}

BOOL CCheckBoxMenu::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

// ---- Stacking, selection and scrolling ------------------------------------------------------

void CCheckBoxMenu::LayoutItems(StackFrom from) {
  int y = m_listTop;
  if (from == StackFrom::Bottom) {
    int total = 0;
    for (const Entry& e : m_items) total += HeightOf(e);
    if (m_listBottom - total - m_listTop < 1) y = m_listBottom - total;
  }
  for (Entry& e : m_items) {
    const int height = HeightOf(e);
    SetEntryRect(e, RECT{kItemLeft, y, m_clientWidth - kItemRightGap, y + height});
    y += height;
  }
}

void CCheckBoxMenu::ScrollToSelection() {
  if (m_count == 0) return;
  if (m_selection == m_count - 1) {
    LayoutItems(StackFrom::Bottom);
    return;
  }
  // Bounded: an item height of 0 (no window yet) would never get there.
  for (int step = 0; step < m_selection + 2; ++step) {
    const Entry* e = EntryAt(m_selection);
    if (!e || e->item->GetData().rect.bottom <= m_listBottom) break;
    ScrollItems(-m_itemHeight);
  }
}

void CCheckBoxMenu::MarkSelected(int index) {
  for (Entry& e : m_items) e.item->SetSelected(e.position == index ? 1 : 0);
}

void CCheckBoxMenu::SetSelection(int index) {
  m_selection = index;
  MarkSelected(index);
}

void CCheckBoxMenu::Repaint() {
  if (m_hWnd) Invalidate(FALSE);
}

void CCheckBoxMenu::SelectPrevious() {
  if (m_count == 0) return;
  int s = m_selection;
  if (s > 0) {
    --s;
    int step = m_itemHeight;
    if (GetItemText(s) == kMenuSeparator) {
      --s;
      step = m_itemHeight + kSeparatorHeight;
    }
    if (s < 0) {
      // A separator at the very top: nothing above it to select, so the
      // selection wraps as it does from the first item.
      SetSelection(m_count - 1);
      LayoutItems(StackFrom::Bottom);
    } else {
      SetSelection(s);
      if (const Entry* e = EntryAt(s); s > 0 && e && e->item->GetData().rect.top < m_listTop) ScrollItems(step);
      if (s == 0) LayoutItems(StackFrom::Top);
    }
  } else {
    SetSelection(m_count - 1);
    LayoutItems(StackFrom::Bottom);
  }
  Repaint();
}

void CCheckBoxMenu::SelectNext() {
  if (m_count == 0) return;
  int s = m_selection;
  if (s < m_count - 1) {
    ++s;
    int step = m_itemHeight;
    if (GetItemText(s) == kMenuSeparator) {
      ++s;
      step = m_itemHeight + kSeparatorHeight;
    }
    if (s > m_count - 1) {
      // A separator at the very end: wrap as from the last item.
      SetSelection(0);
      LayoutItems(StackFrom::Top);
    } else {
      SetSelection(s);
      if (const Entry* e = EntryAt(s); e && e->item->GetData().rect.bottom > m_listBottom) ScrollItems(-step);
    }
  } else {
    SetSelection(0);
    LayoutItems(StackFrom::Top);
  }
  Repaint();
}

void CCheckBoxMenu::ScrollItems(int dy) {
  for (Entry& e : m_items) {
    RECT r = e.item->GetData().rect;
    r.top += dy;
    r.bottom += dy;
    SetEntryRect(e, r);
  }
}

bool CCheckBoxMenu::IsUpArrowShown() const { return m_upArrow && m_upArrow->m_hWnd && m_upArrow->IsWindowVisible(); }

bool CCheckBoxMenu::IsDownArrowShown() const {
  return m_downArrow && m_downArrow->m_hWnd && m_downArrow->IsWindowVisible();
}

void CCheckBoxMenu::UpdateArrows() {
  if (!m_upArrow || !m_downArrow || !m_upArrow->m_hWnd || !m_downArrow->m_hWnd) return;
  bool up = false;
  bool down = false;
  if (!m_items.empty()) {
    up = m_items.front().item->GetData().rect.top < m_listTop;
    down = m_items.back().item->GetData().rect.bottom > m_listBottom;
  }
  m_upArrow->ShowWindow(up ? SW_SHOW : SW_HIDE);
  m_downArrow->ShowWindow(down ? SW_SHOW : SW_HIDE);
}

// ---- Input ---------------------------------------------------------------------------------

void CCheckBoxMenu::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  switch (ch) {
    case VK_RETURN:
      OnOK();
      return;
    case VK_UP:
      SelectPrevious();
      UpdateArrows();
      break;
    case VK_DOWN:
      SelectNext();
      UpdateArrows();
      break;
    default:
      break;
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CCheckBoxMenu::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == kUpArrowId) {
    SelectPrevious();
  } else if (wParam == kDownArrowId) {
    SelectNext();
  }
  return 0;
}

void CCheckBoxMenu::OnLButtonUp(UINT flags, CPoint point) {
  // A row that is not drawn (scrolled partly out of the list) cannot be
  // tapped: the user sees only white there and would pick blind.
  const int hit = HitTest(point);
  if (hit < 0 || !IsItemShown(hit)) {
    CStackedDialog::OnLButtonUp(flags, point);
    return;
  }
  SetSelection(hit);
  Invalidate(FALSE);
  OnOK();
}

void CCheckBoxMenu::OnSelectCommand() { OnOK(); }

void CCheckBoxMenu::OnBackCommand() { OnCancel(); }

// ---- Ending --------------------------------------------------------------------------------

void CCheckBoxMenu::WriteResult(int index) {
  if (m_resultText) *m_resultText = GetItemText(index);
  if (m_resultIndex) *m_resultIndex = index;
}

void CCheckBoxMenu::OnOK() {
  WriteResult(m_selection);
  CStackedDialog::OnOK();  // takes the picker off the open-dialog stack
}

void CCheckBoxMenu::OnCancel() {
  // The caller reads both variables whatever the outcome: Back hands back
  // the option the picker opened with.
  WriteResult(m_initialSelection);
  CStackedDialog::OnCancel();
}

// ---- Painting ------------------------------------------------------------------------------

BOOL CCheckBoxMenu::OnEraseBkgnd(CDC*) { return TRUE; }

void CCheckBoxMenu::PaintTo(CDC& dc, const CRect& c) {
  dc.FillSolidRect(&c, kWhite);
  DrawLine(&dc, c.left, c.top, c.right - 4, c.top, 1, kBlack);
  DrawLine(&dc, c.left, c.bottom - 4, c.right - 3, c.bottom - 4, 1, kBlack);
  DrawLine(&dc, c.left, c.top, c.left, c.bottom - 4, 1, kBlack);
  DrawLine(&dc, c.right - 4, c.top, c.right - 4, c.bottom - 4, 1, kBlack);
  CFont* oldFont = nullptr;
  if (CFont* font = GetFont()) oldFont = dc.SelectObject(font);
  for (Entry& e : m_items) {
    e.item->SetSelected(e.position == m_selection ? 1 : 0);
    e.item->Draw(&dc, 0, m_listBottom);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

void CCheckBoxMenu::OnPaint() {
  PlaceWindow();
  BufferedPaint paint(this);
  PaintTo(paint.dc(), paint.client());
}
