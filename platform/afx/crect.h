/*
 * Adds constructors, arithmetic and geometry to the plain point, size and rectangle structures
 * while converting implicitly from them, so values pass freely between both forms. Most rectangle
 * operations change the object in place, and intersection and union also return whether the result
 * has any area. Edges are stored as given: an inverted rectangle stays inverted, and counts as
 * empty, until NormalizeRect swaps its edges.
 */
#pragma once

// CPoint, CSize and CRect: the value types of the class layer, thin over
// POINT, SIZE and RECT (rectangles are half-open: right and bottom excluded).

#include <algorithm>
#include <utility>

#include "core/win_types.h"

class CPoint : public POINT {
 public:
  CPoint() = default;
  CPoint(int x_value, int y_value) {
    x = x_value;
    y = y_value;
  }
  CPoint(POINT p) : POINT(p) {}
  // From a message lParam (x in the low word, y in the high word, signed).
  explicit CPoint(LPARAM lParam) {
    // The cast to short restores the sign: a low word of 0xFFFE becomes -2, not 65534, which
    // matters for points left of or above the origin.
    x = static_cast<short>(LOWORD(lParam));
    y = static_cast<short>(HIWORD(lParam));
  }
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
  CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
};

class CSize : public SIZE {
 public:
  CSize() = default;
  CSize(int cx_value, int cy_value) {
    cx = cx_value;
    cy = cy_value;
  }
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
 public:
  CRect() = default;
  CRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CRect(const RECT& r) : RECT(r) {}
  CRect(POINT top_left, SIZE size) : CRect(top_left.x, top_left.y, top_left.x + size.cx, top_left.y + size.cy) {}
  CRect(POINT top_left, POINT bottom_right) : CRect(top_left.x, top_left.y, bottom_right.x, bottom_right.y) {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return {Width(), Height()}; }
  CPoint TopLeft() const { return {left, top}; }
  CPoint BottomRight() const { return {right, bottom}; }
  CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // Inverted rectangles count as empty too. (5,5,5,5) is empty but not null, since IsRectNull
  // wants all four edges at zero.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
  void SetRectEmpty() { *this = CRect(); }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  // Every edge moves, so the width changes by twice dx: 10..20 with dx 3 becomes 7..23, 16 wide
  // instead of 10.
  void InflateRect(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  bool IntersectRect(const RECT& a, const RECT& b) {
    // Built in a local first, so either argument may be this rectangle. (0,0,10,10) with
    // (5,5,20,20) gives (5,5,10,10); rectangles that only touch have no common area and give all
    // zeros.
    CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    if (r.IsRectEmpty()) r.SetRectEmpty();
    *this = r;
    return !r.IsRectEmpty();
  }
  bool UnionRect(const RECT& a, const RECT& b) {
    // An empty rectangle is ignored, so its position cannot stretch the result. If both are empty,
    // b is taken over unchanged and the result is false.
    CRect ca(a), cb(b);
    if (ca.IsRectEmpty())
      *this = cb;
    else if (cb.IsRectEmpty())
      *this = ca;
    else
      *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
    return !IsRectEmpty();
  }
  bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  // Exact for two CRects, so C++20 need not weigh the reversed RECT form.
  bool operator==(const CRect& o) const { return *this == static_cast<const RECT&>(o); }
  bool operator!=(const RECT& o) const { return !(*this == o); }
  // The pointer refers to this object itself, so a function that writes through it changes the
  // rectangle directly.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};
