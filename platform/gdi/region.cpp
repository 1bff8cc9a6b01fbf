/*
 * Keeps a clip as a list of half-open rectangles that do not overlap. Intersecting and subtracting
 * build a new list and then replace the old one, while adding first cuts away what is already
 * covered. Because no pixel is in two rectangles, code that paints rectangle by rectangle touches
 * each pixel once.
 */
#include "gdi/region.h"

#include <algorithm>

namespace gdi {

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Every empty result becomes all zeros, so callers can loop from top to bottom without meeting
  // an inverted rectangle.
  if (IsEmptyRect(r)) return RECT{};
  return r;
}

RECT UnionBounds(const RECT& a, const RECT& b) {
  // Empty inputs are ignored; otherwise the zero rectangle that Bounds starts from would stretch
  // the result to the origin.
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

void Region::Rects::push_back(const RECT& r) {
  if (size_ < kInPlace) {
    inPlace_[size_++] = r;
    return;
  }
  // The fifth rectangle moves the list to the heap: the first four are copied over, because data()
  // reads from more_ alone once size_ exceeds kInPlace.
  if (size_ == kInPlace) more_.assign(inPlace_, inPlace_ + kInPlace);
  more_.push_back(r);
  ++size_;
}

Region::Region(const RECT& r) {
  if (!IsEmptyRect(r)) rects_.push_back(r);
}

RECT Region::Bounds() const {
  RECT b{};
  for (const RECT& r : rects()) b = UnionBounds(b, r);
  return b;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects()) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

void Region::IntersectWith(const RECT& clip) {
  Rects out;
  for (const RECT& r : rects()) {
    RECT i = Intersect(r, clip);
    if (!IsEmptyRect(i)) out.push_back(i);
  }
  rects_ = std::move(out);
}

void Region::IntersectWith(const Region& other) {
  Rects out;
  for (const RECT& a : rects()) {
    for (const RECT& b : other.rects()) {
      RECT i = Intersect(a, b);
      if (!IsEmptyRect(i)) out.push_back(i);
    }
  }
  rects_ = std::move(out);
}

void Region::Subtract(const RECT& cut) {
  if (IsEmptyRect(cut)) return;
  Rects out;
  for (const RECT& r : rects()) {
    RECT i = Intersect(r, cut);
    if (IsEmptyRect(i)) {
      out.push_back(r);
      continue;
    }
    // Up to four pieces: above, below, left and right of the cut.
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    // The pieces above and below take the full width, the side pieces only the height of the cut,
    // so they cannot overlap. Cutting {3, 3, 6, 6} from {0, 0, 10, 10} leaves {0, 0, 10, 3}, {0,
    // 6, 10, 10}, {0, 3, 3, 6} and {6, 3, 10, 6}.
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
  for (const RECT& r : rects()) piece.Subtract(r);
  for (const RECT& r : piece.rects()) rects_.push_back(r);
}

void Region::Offset(int dx, int dy) {
  RECT* r = rects_.data();
  for (std::size_t k = 0; k < rects_.size(); ++k, ++r) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
  }
}

}  // namespace gdi
