/*
 * Keeps an ordered list of tabs, draws the current one and a neighbour as a pair, and tells the
 * parent when the current tab changes. The tab indexes, m_current and m_neighbour are the shared
 * state: the neighbour lies one place left or right of the current tab, or is -1 with fewer than
 * two tabs. Selecting or closing a tab sets the pair first, then runs UpdateBlinkState to work out
 * where unseen news lies, and then repaints and notifies. Painting also changes state: it flips
 * the blink phases and records which arrows are shown, which OnLButtonUp relies on.
 */
#include "ui/chat_tab_bar.h"

#include "afx/cdc.h"
#include "ui/app_messages.h"
#include "ui/buffered_paint.h"
#include "ui/palette.h"
#include "ui/screen_metrics.h"

namespace {

constexpr COLORREF kOutline = RGB(51, 102, 153);
constexpr COLORREF kInactive = RGB(204, 236, 255);
// Used for row 2 of an inactive tab only, a thin grey line near its top edge.
constexpr COLORREF kInactiveThirdRow = RGB(221, 221, 221);
constexpr COLORREF kCurrentUpper = RGB(204, 236, 255);
constexpr COLORREF kCurrentLower = RGB(166, 202, 240);
constexpr COLORREF kFlashUpper = RGB(255, 204, 102);
constexpr COLORREF kFlashLower = RGB(255, 153, 0);
constexpr COLORREF kBackground = RGB(204, 236, 255);
constexpr COLORREF kBackgroundLastRow = RGB(51, 102, 240);
constexpr COLORREF kArrowOutline = RGB(68, 115, 161);
constexpr COLORREF kArrowFill = RGB(221, 238, 254);
constexpr COLORREF kArrowBlink = RGB(254, 153, 0);

}  // namespace

BEGIN_MESSAGE_MAP(CChatTabBar, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CChatTabBar::~CChatTabBar() {
  // The timer belongs to the window, so it can be killed only while the window exists.
  if (m_blinkTimer != 0 && m_hWnd) KillTimer(m_blinkTimer);
  m_blinkTimer = 0;
}

// ---- Tabs ------------------------------------------------------------------------

ChatTab* CChatTabBar::TabAt(int index) {
  for (ChatTab& tab : m_tabs) {
    if (tab.index == index) return &tab;
  }
  return nullptr;
}

const ChatTab* CChatTabBar::TabAt(int index) const {
  for (const ChatTab& tab : m_tabs) {
    if (tab.index == index) return &tab;
  }
  return nullptr;
}

// Numbers the tabs from 0 in list order and sets m_count to match. It must run after a removal,
// before anything looks a tab up by index.
void CChatTabBar::Renumber() {
  int i = 0;
  for (ChatTab& tab : m_tabs) tab.index = i++;
  m_count = i;
}

int CChatTabBar::AddTab(ChatTabType kind, const CString& name, const CString& title, const CString& label) {
  // Names are unique whatever the kind: the parent routes by name.
  for (const ChatTab& tab : m_tabs) {
    if (tab.name == name) return -1;
  }
  ChatTab tab;
  // Indexes have no gaps, so the count is the next free one.
  tab.index = m_count;
  tab.kind = kind;
  tab.name = name;
  tab.title = title;
  tab.label = label;
  m_tabs.push_back(tab);
  ++m_count;
  // The first tab becomes current and the second its neighbour. Later tabs join at the right end
  // and leave the visible pair as it is.
  if (m_count == 1) {
    m_current = 0;
    m_neighbour = -1;
  } else if (m_count == 2) {
    m_current = 0;
    m_neighbour = 1;
  }
  Repaint();
  return tab.index;
}

// Both kind and name must match, while AddTab refuses on the name alone: with a group tab "x"
// open, a private "x" is not found here and cannot be added either.
int CChatTabBar::FindTab(ChatTabType kind, const CString& name) const {
  for (const ChatTab& tab : m_tabs) {
    if (tab.kind == kind && tab.name == name) return tab.index;
  }
  return -1;
}

ChatTab CChatTabBar::GetTab(int index) const {
  const ChatTab* tab = TabAt(index);
  return tab ? *tab : ChatTab{};
}

void CChatTabBar::SelectTab(ChatTabType kind, const CString& name) {
  const int index = FindTab(kind, name);
  if (index < 0 || index == m_current) return;
  // The neighbour is the tab next to the new current one, on the side of
  // the old current one.
  m_neighbour = m_current < index ? index - 1 : index + 1;
  m_current = index;
  UpdateBlinkState();
  Repaint();
  NotifyTabChanged();
}

void CChatTabBar::SelectPrevious() {
  if (m_current <= 0 || m_count <= 1) return;
  // The old current tab stays visible as the neighbour. With tabs 2 and 3 shown and 3 current, the
  // first step only swaps their roles; a second step makes 1 current and brings it into view
  // beside 2.
  m_neighbour = m_current;
  m_current = m_current - 1;
  UpdateBlinkState();
  NotifyTabChanged();
  Repaint();
}

void CChatTabBar::SelectNext() {
  if (m_current < 0 || m_current >= m_count - 1) return;
  m_neighbour = m_current;
  m_current = m_current + 1;
  UpdateBlinkState();
  NotifyTabChanged();
  Repaint();
}

// Removes the current tab and picks a new pair around the gap. The tests below use the count after
// the removal, so closed == m_count means the rightmost tab went: closing 2 of tabs 0 to 2, with
// neighbour 1, gives current 1 and neighbour 0.
int CChatTabBar::CloseCurrentTab() {
  // With no tab there is nothing to close; the count must never go below 0.
  if (m_current < 0 || m_count == 0) return 1;
  const int closed = m_current;
  const int oldNeighbour = m_neighbour;
  for (auto it = m_tabs.begin(); it != m_tabs.end(); ++it) {
    if (it->index == closed) {
      m_tabs.erase(it);
      break;
    }
  }
  Renumber();

  if (m_count == 0) {
    // The last tab went: no current tab and no pair.
    m_current = -1;
    m_neighbour = -1;
  } else if (m_count == 1) {
    m_current = 0;
    m_neighbour = -1;
  } else if (closed == m_count) {
    // It was the last tab; its neighbour was on its left.
    m_current = closed - 1;
    m_neighbour = oldNeighbour - 1;
  } else if (oldNeighbour > closed) {
    if (closed == 0) {
      // Nothing lies to the left, so the tab that followed, now 0, becomes current.
      m_current = 0;
      m_neighbour = 1;
    } else {
      // Closing 1 of tabs 0 to 3, with neighbour 2, makes 0 current; the old 2 is now numbered 1
      // and stays in view.
      m_current = closed - 1;
      m_neighbour = closed;  // the old neighbour moved down into the gap
    }
  } else {
    // The tab that followed takes the closed one's place; the neighbour on
    // the left stays.
    m_current = closed;
    m_neighbour = oldNeighbour;
  }
  UpdateBlinkState();
  Repaint();
  NotifyTabChanged();
  return 1;
}

// Files the news by where the tab lies: on the visible neighbour, or with the arrow on its side.
// An unknown tab or the current one is ignored. Nothing is repainted here, so the blinking starts
// with the next paint, usually at the timer's first tick.
void CChatTabBar::FlashTab(ChatTabType kind, const CString& name) {
  const int index = FindTab(kind, name);
  if (index < 0 || index == m_current) return;
  if (index == m_neighbour) {
    m_neighbourNews = 1;
  } else if (index > m_current) {
    m_rightNews = 1;
  } else {
    m_leftNews = 1;
  }
  TabAt(index)->blink = 1;
  // One timer serves all blinking tabs, so a running one is not started again.
  if (m_blinkTimer == 0 && m_hWnd) m_blinkTimer = SetTimer(TIMER_TAB_BLINK, kBlinkMs);
}

// Rebuilds the news flags from the tabs' own blink marks, since a change of the pair can turn a
// tab behind an arrow into the neighbour or the current one. With current 2 and neighbour 3, a
// marked tab 0 counts for the left arrow and a marked tab 5 for the right. The timer stops once no
// mark is left.
void CChatTabBar::UpdateBlinkState() {
  if (m_blinkTimer == 0) return;
  m_neighbourNews = 0;
  m_neighbourPhase = 0;
  m_leftNews = 0;
  m_rightNews = 0;
  m_rightPhase = 0;
  // The ends of the visible pair; without a neighbour both are the current tab.
  const int low = m_neighbour >= 0 && m_neighbour < m_current ? m_neighbour : m_current;
  const int high = m_neighbour > m_current ? m_neighbour : m_current;
  for (ChatTab& tab : m_tabs) {
    if (!tab.blink) continue;
    if (tab.index == m_current) {
      tab.blink = 0;  // its news is seen
    } else if (tab.index == m_neighbour) {
      m_neighbourNews = 1;
      m_neighbourPhase = 1;
    } else if (tab.index < low) {
      m_leftNews = 1;
      m_leftPhase = 1;
    } else if (tab.index > high) {
      m_rightNews = 1;
      m_rightPhase = 1;
    }
  }
  if (!m_neighbourNews && !m_leftNews && !m_rightNews) {
    KillTimer(m_blinkTimer);
    m_blinkTimer = 0;
  }
}

void CChatTabBar::SetCurrentTabInfo(ChatTabType kind, const CString& name, const CString& title, const CString& label) {
  ChatTab* tab = TabAt(m_current);
  if (!tab) return;
  tab->kind = kind;
  tab->name = name;
  tab->title = title;
  tab->label = label;
  Repaint();
}

// The tab is changed in place, so its index, its blink mark and its role in the visible pair stay
// as they were. Returns -1 when no private tab has the name.
int CChatTabBar::ConvertToGroupChat(const CString& name, const CString& newName, const CString& newTitle,
                                    const CString& newLabel) {
  for (ChatTab& tab : m_tabs) {
    if (tab.kind == CHAT_TAB_PRIVATE && tab.name == name) {
      tab.kind = CHAT_TAB_GROUP;
      tab.name = newName;
      tab.title = newTitle;
      tab.label = newLabel;
      Repaint();
      return tab.index;
    }
  }
  return -1;
}

void CChatTabBar::SetTabLabel(int index, const CString& label) {
  ChatTab* tab = TabAt(index);
  if (!tab) return;
  tab->label = label;
  Repaint();
}

// Sent, so the parent has handled the change when this returns and may query the bar meanwhile;
// the new pair must be in place before the call.
void CChatTabBar::NotifyTabChanged() {
  if (!m_hWnd) return;
  const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID());
  ::SendMessage(::GetParent(m_hWnd), WM_TAB_CHANGED, id, static_cast<LPARAM>(id));
}

void CChatTabBar::Repaint() {
  if (m_hWnd) Invalidate(FALSE);
}

// ---- Layout and painting ----------------------------------------------------------

void CChatTabBar::Layout() {
  if (!m_hWnd) return;
  GetClientRect(&m_clientRect);
  const int w = m_clientRect.right - m_clientRect.left;
  const int h = m_clientRect.bottom;
  // The quarter height makes up for the half height by which the tabs overlap, so the pair fills
  // the space between the arrows. With w 240 and h 20, t is 101: the arrows take 24 at each end,
  // and the tabs span 24 to 125 and 115 to 216.
  const int t = (2 * w) / 5 + h / 4;
  m_leftArrowArea.SetRect(0, 0, w / 10, h - 1);
  m_rightArrowArea.SetRect(w - w / 10, 0, w, h - 1);
  m_firstTabPos.SetRect(w / 10, -1, w / 10 + t, h);
  m_secondTabPos.SetRect(w / 10 + t - h / 2, -1, w / 10 + 2 * t - h / 2, h);
}

int CChatTabBar::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  m_labelFont.CreateFontIndirect(&lf);
  Layout();
  return 0;
}

// Reports the background as erased, because OnPaint covers the whole client area.
BOOL CChatTabBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CChatTabBar::FillTab(CDC& dc, const CRect& rect, TabLook look) {
  const int h = rect.bottom - rect.top;
  for (int i = 0; i <= h - 2; ++i) {
    COLORREF colour = kInactive;
    switch (look) {
      case TabLook::Inactive:
        colour = i == 2 ? kInactiveThirdRow : kInactive;
        break;
      case TabLook::Current:
        colour = i < h / 2 ? kCurrentUpper : kCurrentLower;
        break;
      case TabLook::Flashing:
        colour = i < h / 2 ? kFlashUpper : kFlashLower;
        break;
    }
    // Each row starts one pixel further left than the row above, which makes the slanted left
    // edge. At height 21 the top row starts 21 pixels in and row 19 only 2. A tab narrower than
    // its height has no pixels in the upper rows.
    const int left = rect.left + h - i;
    if (left < rect.right) dc.FillSolidRect(left, rect.top + i, rect.right - left, 1, colour);
  }
  CPen pen(PS_SOLID, 1, kOutline);
  CPen* oldPen = dc.SelectObject(&pen);
  // The null brush keeps Polygon from filling over the rows just drawn.
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  const POINT shape[4] = {
      {rect.left + h, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom}, {rect.right, rect.top}};
  dc.Polygon(shape, 4);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
  if (look == TabLook::Current) {
    // The current tab opens into the area below it.
    const CRect band(rect.left, rect.bottom - 1, rect.right, rect.bottom + 1);
    dc.FillSolidRect(&band, kCurrentLower);
  }
}

void CChatTabBar::DrawTab(CDC& dc, const CRect& rect, int index, bool isCurrent) {
  TabLook look = TabLook::Inactive;
  if (isCurrent) {
    look = TabLook::Current;
  } else if (index == m_neighbour && m_neighbourNews) {
    // The paint itself flips the phase, so the timer only has to invalidate the bar. A repaint for
    // another reason flips it as well.
    look = m_neighbourPhase ? TabLook::Inactive : TabLook::Flashing;
    m_neighbourPhase = m_neighbourPhase ? 0 : 1;
  }
  FillTab(dc, rect, look);

  const ChatTab* tab = TabAt(index);
  if (!tab) return;
  const int h = rect.bottom - rect.top;
  // The label starts where the slant ends at the top, so it never crosses the edge.
  CRect text(rect.left + h, rect.top + 2, rect.right, rect.bottom - 2);
  CFont* oldFont = dc.SelectObject(&m_labelFont);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  dc.DrawText(tab->label, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
  dc.SetBkMode(oldMode);
  dc.SelectObject(oldFont);
}

void CChatTabBar::DrawArrow(CDC& dc, ArrowSide side) {
  const bool left = side == ArrowSide::Left;
  const CRect& area = left ? m_leftArrowArea : m_rightArrowArea;
  unsigned char& news = left ? m_leftNews : m_rightNews;
  unsigned char& phase = left ? m_leftPhase : m_rightPhase;
  const int h = area.bottom - area.top;
  const int middle = area.top + h / 2;
  POINT shape[3];
  if (left) {
    // The tip points outwards, an eighth of the height from the edge, and the base lies a third
    // further in. For a left area 19 high, the tip is at (2, 9) and the base runs from (8, 3) to
    // (8, 15).
    const int tip = area.left + h / 8;
    shape[0] = {tip, middle};
    shape[1] = {tip + h / 3, middle - h / 3};
    shape[2] = {tip + h / 3, middle + h / 3};
  } else {
    const int tip = area.right - h / 8;
    shape[0] = {tip, middle};
    shape[1] = {tip - h / 3, middle - h / 3};
    shape[2] = {tip - h / 3, middle + h / 3};
  }
  COLORREF fill = kArrowFill;
  if (news) {
    if (phase) fill = kArrowBlink;
    phase = phase ? 0 : 1;
  }
  CPen pen(PS_SOLID, 1, kArrowOutline);
  CBrush brush(fill);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  dc.Polygon(shape, 3);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

void CChatTabBar::OnPaint() {
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect& c = paint.client();
  dc.FillSolidRect(&c, kBackground);
  if (c.bottom > c.top) dc.FillSolidRect(c.left, c.bottom - 1, c.Width(), 1, kBackgroundLastRow);

  const int low = m_neighbour >= 0 && m_neighbour < m_current ? m_neighbour : m_current;
  const int high = m_neighbour > m_current ? m_neighbour : m_current;
  m_leftArrowShown = 0;
  m_rightArrowShown = 0;
  // Two tabs are both in view, so an arrow needs a third one beyond the pair.
  if (m_count > 2) {
    if (low > 0) {
      m_leftArrowShown = 1;
      DrawArrow(dc, ArrowSide::Left);
    }
    if (high < m_count - 1) {
      m_rightArrowShown = 1;
      DrawArrow(dc, ArrowSide::Right);
    }
  }
  if (m_count == 1) {
    DrawTab(dc, m_firstTabPos, m_current, true);
  } else if (m_count >= 2 && m_current >= 0 && m_neighbour >= 0) {
    // The lower index takes the left position, whichever of the two is current.
    const CRect& neighbourPos = m_neighbour == low ? m_firstTabPos : m_secondTabPos;
    const CRect& currentPos = m_current == low ? m_firstTabPos : m_secondTabPos;
    // The neighbour goes first, so that the current tab covers it where they overlap.
    DrawTab(dc, neighbourPos, m_neighbour, false);
    DrawTab(dc, currentPos, m_current, true);
  }
}

// ---- Input -------------------------------------------------------------------------

void CChatTabBar::OnLButtonUp(UINT flags, CPoint point) {
  // The arrows count only if the last paint showed them. Of the two tab positions only the
  // neighbour's reacts, so a click in the overlap goes to the neighbour and a click on the rest of
  // the current tab does nothing.
  if (m_count >= 2) {
    if (m_leftArrowShown && m_leftArrowArea.PtInRect(point)) {
      SelectPrevious();
    } else if (m_rightArrowShown && m_rightArrowArea.PtInRect(point)) {
      SelectNext();
    } else if (m_firstTabPos.PtInRect(point) && m_neighbour < m_current) {
      SelectPrevious();
    } else if (m_secondTabPos.PtInRect(point) && m_neighbour > m_current) {
      SelectNext();
    }
  }
  CWnd::OnLButtonUp(flags, point);
}

void CChatTabBar::OnTimer(UINT_PTR id) {
  if (id == TIMER_TAB_BLINK) {
    Repaint();
    return;
  }
  CWnd::OnTimer(id);
}

// Posted, so the parent handles it after the focus change is over.
void CChatTabBar::OnSetFocus(CWnd* old_wnd) {
  CWnd::OnSetFocus(old_wnd);
  ::PostMessage(::GetParent(m_hWnd), WM_TAB_FOCUSED, 0, 0);
}

void CChatTabBar::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  // The parent moves between tabs; the bar only does the default.
  CWnd::OnKeyDown(ch, repeat, flags);
}
