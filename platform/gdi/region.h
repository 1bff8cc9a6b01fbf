#pragma once

// A clip region: a set of non-overlapping rectangles in device pixels.

#include <vector>

#include "core/win_types.h"

namespace gdi {

bool IsEmptyRect(const RECT& r);
RECT Intersect(const RECT& a, const RECT& b);
RECT UnionBounds(const RECT& a, const RECT& b);

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);

  bool empty() const { return rects_.empty(); }
  const std::vector<RECT>& rects() const { return rects_; }
  RECT Bounds() const;
  bool Contains(int x, int y) const;

  void IntersectWith(const RECT& r);
  void IntersectWith(const Region& other);
  void Subtract(const RECT& r);
  void Add(const RECT& r);  // union
  void Offset(int dx, int dy);

 private:
  std::vector<RECT> rects_;
};

}  // namespace gdi
