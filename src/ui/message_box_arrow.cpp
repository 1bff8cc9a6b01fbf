/*
 * Paints one of two arrow bitmaps, chosen at construction, in a child window and reports each
 * press to the parent. The bitmap is loaded once, used by every paint and deleted with the object.
 */
#include "ui/message_box_arrow.h"

#include "afx/cdc.h"
#include "app/app_messages.h"
#include "gdi/gdi.h"
#include "gdi/images.h"
#include "res/resource_ids.h"

BEGIN_MESSAGE_MAP(CMessageBoxArrow, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CMessageBoxArrow::CMessageBoxArrow(Direction direction) {
  m_bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(direction == kUp ? IDB_ARROW_UP : IDB_ARROW_DOWN));
}

CMessageBoxArrow::~CMessageBoxArrow() {
  // The window goes before the bitmap it paints with.
  if (m_hWnd) DestroyWindow();
  if (m_bitmap) ::DeleteObject(m_bitmap);
}

BOOL CMessageBoxArrow::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

BOOL CMessageBoxArrow::OnEraseBkgnd(CDC*) { return TRUE; }

void CMessageBoxArrow::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  if (!m_bitmap) return;
  CDC source;
  source.CreateCompatibleDC(&dc);
  // FromHandle only wraps the handle; m_bitmap stays this object's to delete.
  CBitmap* old = source.SelectObject(CBitmap::FromHandle(m_bitmap));
  dc.BitBlt(0, 0, client.Width(), client.Height(), &source, 0, 0, SRCCOPY);
  source.SelectObject(old);
}

void CMessageBoxArrow::OnLButtonDown(UINT, CPoint) {
  // Sent, not posted: the parent has handled the press when this returns.
  if (HWND parent = ::GetParent(m_hWnd)) {
    ::SendMessage(parent, WM_FIELD_ACTIVATED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
  }
}
