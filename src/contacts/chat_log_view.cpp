/*
 * Keeps a capped list of lines and repaints the whole client area from it, starting with the
 * newest line and working upward until the window is full.
 */
#include "contacts/chat_log_view.h"

#include "afx/cdc.h"

BEGIN_MESSAGE_MAP(CChatLogView, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CChatLogView::AddLine(const CString& line) {
  m_lines.push_back(line);
  while (m_lines.size() > kMaxLines) m_lines.pop_front();
  // Lines may be added before the window exists; they are kept and show at its first paint.
  if (m_hWnd) Invalidate(FALSE);
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CChatLogView::OnEraseBkgnd(CDC*) { return TRUE; }

void CChatLogView::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  CGdiObject* oldFont = dc.SelectStockObject(SYSTEM_FONT);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  const int lineHeight = tm.tmHeight + tm.tmExternalLeading + 1;
  // From the bottom up, each message wrapped to the width.
  int bottom = client.bottom - 2;
  for (auto it = m_lines.rbegin(); it != m_lines.rend() && bottom > client.top; ++it) {
    CRect measure(client.left + 3, 0, client.right - 3, 0);
    // DT_CALCRECT draws nothing and only sets the wrapped height, so width and flags must match
    // the drawing call below.
    dc.DrawText(*it, &measure, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int height = std::max(lineHeight, measure.Height());
    CRect text(client.left + 3, bottom - height, client.right - 3, bottom);
    dc.DrawText(*it, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    // With bottom at 198 and a height of 34, this message fills 164 to 198 and the next older one
    // ends at 164.
    bottom -= height;
  }
  if (oldFont) dc.SelectObject(oldFont);
}
