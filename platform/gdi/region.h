#pragma once

// A clip region: a set of non-overlapping rectangles in device pixels.

#include <cstddef>
#include <span>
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

  bool empty() const { return rects_.size() == 0; }
  std::span<const RECT> rects() const { return {rects_.data(), rects_.size()}; }
  RECT Bounds() const;
  bool Contains(int x, int y) const;

  void IntersectWith(const RECT& r);
  void IntersectWith(const Region& other);
  void Subtract(const RECT& r);
  void Add(const RECT& r);  // union
  void Offset(int dx, int dy);

 private:
  // The rectangles: the first few in place (a window's clip is one to four
  // of them, and every paint makes and cuts several), more on the heap.
  class Rects {
   public:
    std::size_t size() const { return size_; }
    const RECT* data() const { return size_ <= kInPlace ? inPlace_ : more_.data(); }
    RECT* data() { return size_ <= kInPlace ? inPlace_ : more_.data(); }
    void push_back(const RECT& r);

   private:
    static constexpr std::size_t kInPlace = 4;
    RECT inPlace_[kInPlace] = {};
    std::vector<RECT> more_;  // every rectangle once there are more than kInPlace
    std::size_t size_ = 0;
  };

  Rects rects_;
};

}  // namespace gdi
