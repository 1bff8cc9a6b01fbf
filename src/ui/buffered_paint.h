#pragma once

// Painting a control into a memory bitmap of its client size and copying it
// to the window in one blit when the painter goes out of scope, so a control
// never shows half-drawn.

#include "afx/cdc.h"
#include "afx/crect.h"

class CWnd;

class BufferedPaint {
 public:
  explicit BufferedPaint(CWnd* wnd);
  ~BufferedPaint();
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;

  CDC& dc() { return memory_; }
  const CRect& client() const { return client_; }

 private:
  CPaintDC paint_;
  CDC memory_;
  CBitmap bitmap_;
  CBitmap* old_ = nullptr;
  CRect client_;
};

// Copies a bitmap (its own width and height) to (x, y) of dc.
void BlitBitmap(CDC& dc, CBitmap& bitmap, int x, int y);
// The bitmap's size, (0, 0) when there is none.
CSize BitmapSize(const CBitmap& bitmap);
