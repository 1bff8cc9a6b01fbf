#include "gdi/region.h"

#include <algorithm>

namespace gdi {

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (IsEmptyRect(r)) return RECT{};
  return r;
}

RECT UnionBounds(const RECT& a, const RECT& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

Region::Region(const RECT& r) {
  if (!IsEmptyRect(r)) rects_.push_back(r);
}

RECT Region::Bounds() const {
  RECT b{};
  for (const RECT& r : rects_) b = UnionBounds(b, r);
  return b;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

void Region::IntersectWith(const RECT& clip) {
  std::vector<RECT> out;
  out.reserve(rects_.size());
  for (const RECT& r : rects_) {
    RECT i = Intersect(r, clip);
    if (!IsEmptyRect(i)) out.push_back(i);
  }
  rects_ = std::move(out);
}

void Region::IntersectWith(const Region& other) {
  std::vector<RECT> out;
  for (const RECT& a : rects_) {
    for (const RECT& b : other.rects_) {
      RECT i = Intersect(a, b);
      if (!IsEmptyRect(i)) out.push_back(i);
    }
  }
  rects_ = std::move(out);
}

void Region::Subtract(const RECT& cut) {
  if (IsEmptyRect(cut)) return;
  std::vector<RECT> out;
  out.reserve(rects_.size() + 4);
  for (const RECT& r : rects_) {
    RECT i = Intersect(r, cut);
    if (IsEmptyRect(i)) {
      out.push_back(r);
      continue;
    }
    // Up to four pieces: above, below, left and right of the cut.
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
  }
  rects_ = std::move(out);
}

void Region::Add(const RECT& add) {
  if (IsEmptyRect(add)) return;
  // Keep the pieces disjoint: add only what is not covered yet.
  Region piece(add);
  for (const RECT& r : rects_) piece.Subtract(r);
  rects_.insert(rects_.end(), piece.rects_.begin(), piece.rects_.end());
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

}  // namespace gdi
