#include "ui/title_bar.h"

#include "ui/buffered_paint.h"
#include "ui/screen_metrics.h"

namespace {
constexpr COLORREF kBarFill = RGB(166, 202, 240);
}

BEGIN_MESSAGE_MAP(CTitleBar, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTitleBar::CTitleBar() : m_orientation(GetScreenOrientation()) {
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  m_font.CreateFontIndirect(&lf);
}

void CTitleBar::SetTitle(const CString& title) {
  m_title = title;
  Invalidate(FALSE);
}

void CTitleBar::UpdatePosition() {
  const int now = GetScreenOrientation();
  if (now == m_orientation) return;
  m_orientation = now;
  if (m_fullWidth) {
    MoveWindow(0, 0, GetScreenW(), kTitleBarHeight, FALSE);
  } else {
    CRect parent;
    ::GetClientRect(::GetParent(m_hWnd), &parent);
    MoveWindow(parent.left + 1, parent.top + 1, (parent.right - 4) - (parent.left + 1), kTitleBarHeight, FALSE);
  }
  // Called before the paint takes its update area, so the paint under way
  // covers the whole moved bar.
  Invalidate(FALSE);
}

BOOL CTitleBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CTitleBar::OnPaint() {
  UpdatePosition();
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect& c = paint.client();
  dc.FillSolidRect(&c, RGB(255, 255, 255));
  CRect inner(c.left + 1, c.top + 1, c.right - 1, c.bottom - 1);
  dc.FillSolidRect(&inner, kBarFill);
  DrawLine(&dc, c.left + 1, c.bottom - 1, c.right - 1, c.bottom - 1, 1, RGB(0, 0, 0));
  const int old_mode = dc.SetBkMode(TRANSPARENT);
  // Only the status-line format uses the bar's own font; titles use the
  // DC's default font.
  CFont* old_font = m_format == 0 ? dc.SelectObject(&m_font) : nullptr;
  dc.DrawText(m_title, &inner, m_format | DT_NOPREFIX);
  if (old_font) dc.SelectObject(old_font);
  dc.SetBkMode(old_mode);
}
