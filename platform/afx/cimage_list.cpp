/*
 * Keeps a row of equal-width icons in one 32-bit bitmap strip and blits single cells out of it.
 * Creating from a resource loads the bitmap and passes it to the other overload, which copies the
 * pixels and derives the cell size and count from the bitmap's dimensions. Both ways of creating
 * empty the list first, so after a failed call the old icons are gone and drawing returns FALSE.
 */
#include "afx/cimage_list.h"

BOOL CImageList::Create(UINT bitmapId, int cx, int /*grow*/, COLORREF mask) {
  DeleteImageList();
  HBITMAP loaded = ::LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId));
  if (!loaded) return FALSE;
  CBitmap owner;
  owner.Attach(loaded);
  return Create(static_cast<HBITMAP>(owner), cx, mask);
}

BOOL CImageList::Create(HBITMAP bitmap, int cx, COLORREF mask) {
  DeleteImageList();
  BITMAP info{};
  if (!bitmap || cx <= 0 || !::GetObject(bitmap, sizeof(info), &info)) return FALSE;
  if (info.bmWidth < cx || info.bmHeight <= 0) return FALSE;
  // Our own copy, so the caller may delete its bitmap.
  HDC screen = ::CreateCompatibleDC(nullptr);
  HDC from = ::CreateCompatibleDC(nullptr);
  HBITMAP copy = ::CreateBitmap(info.bmWidth, info.bmHeight, 1, 32, nullptr);
  HGDIOBJ oldTo = ::SelectObject(screen, copy);
  HGDIOBJ oldFrom = ::SelectObject(from, bitmap);
  ::BitBlt(screen, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
  ::SelectObject(from, oldFrom);
  ::SelectObject(screen, oldTo);
  ::DeleteDC(from);
  ::DeleteDC(screen);
  strip_.Attach(copy);
  cx_ = cx;
  cy_ = info.bmHeight;
  // The division drops a partial icon at the right: a strip 70 wide with cx 16 gives 4 icons. The
  // width check above guarantees at least one.
  count_ = info.bmWidth / cx;
  mask_ = mask;
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  const bool had = strip_.m_hObject != nullptr;
  strip_.DeleteObject();
  cx_ = cy_ = count_ = 0;
  mask_ = CLR_NONE;
  return had ? TRUE : FALSE;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
  if (!count_) return FALSE;
  if (cx) *cx = cx_;
  if (cy) *cy = cy_;
  return TRUE;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT /*style*/) const {
  if (!dc || index < 0 || index >= count_) return FALSE;
  HDC source = ::CreateCompatibleDC(dc->GetSafeHdc());
  HGDIOBJ old = ::SelectObject(source, strip_.m_hObject);
  BOOL ok;
  if (mask_ == CLR_NONE) {
    // Cells lie side by side, so icon 2 of width 16 starts at x = 32 in the strip.
    ok = ::BitBlt(dc->GetSafeHdc(), point.x, point.y, cx_, cy_, source, index * cx_, 0, SRCCOPY);
  } else {
    ok = ::TransparentBlt(dc->GetSafeHdc(), point.x, point.y, cx_, cy_, source, index * cx_, 0, cx_, cy_, mask_);
  }
  ::SelectObject(source, old);
  ::DeleteDC(source);
  return ok;
}
