/*
 * The constructor sets up a memory DC and bitmap to draw into, and the destructor copies the
 * result to the window; two helpers measure and blit a bitmap.
 */
#include "ui/buffered_paint.h"

#include "afx/cwnd.h"

BufferedPaint::BufferedPaint(CWnd* wnd) : paint_(wnd) {
  wnd->GetClientRect(&client_);
  memory_.CreateCompatibleDC(&paint_);
  // Made from the paint DC because a fresh memory DC is monochrome; an empty client area still
  // gets one pixel.
  bitmap_.CreateCompatibleBitmap(&paint_, std::max(client_.Width(), 1), std::max(client_.Height(), 1));
  old_ = memory_.SelectObject(&bitmap_);
}

BufferedPaint::~BufferedPaint() {
  paint_.BitBlt(0, 0, client_.Width(), client_.Height(), &memory_, 0, 0, SRCCOPY);
  // Deselects bitmap_ so that it can be deleted.
  memory_.SelectObject(old_);
}

void BlitBitmap(CDC& dc, CBitmap& bitmap, int x, int y) {
  if (!bitmap.GetSafeHandle()) return;
  const CSize size = BitmapSize(bitmap);
  CDC source;
  source.CreateCompatibleDC(&dc);
  CBitmap* old = source.SelectObject(&bitmap);
  dc.BitBlt(x, y, size.cx, size.cy, &source, 0, 0, SRCCOPY);
  source.SelectObject(old);
}

CSize BitmapSize(const CBitmap& bitmap) {
  BITMAP info{};
  if (!bitmap.GetSafeHandle() || !bitmap.GetBitmap(&info)) return CSize(0, 0);
  return CSize(info.bmWidth, info.bmHeight);
}
