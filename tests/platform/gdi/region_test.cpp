/*
 * Checks gdi::Region against a plain 40 by 40 grid of cells. The test makes the same cuts and
 * additions on both, and ExpectSame compares them after each step. Copies, moves, clips and
 * offsets of the result are then compared with the grid or a clipped copy of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gdi/region.h"

namespace {

// The same operations on a grid of pixels: what every region must cover.
class Grid {
 public:
  static constexpr int kSize = 40;
  // Right and bottom are exclusive, as in a RECT. Parts outside the grid are ignored, so the
  // indexes stay in range.
  void Set(const RECT& r, bool on) {
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(kSize, static_cast<int>(r.bottom)); ++y)
      for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(kSize, static_cast<int>(r.right)); ++x)
        cells_[y][x] = on;
  }
  // Intersection: clears the cells outside r and leaves those inside as they were.
  void Keep(const RECT& r) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) cells_[y][x] = false;
  }
  bool At(int x, int y) const { return cells_[y][x]; }

 private:
  bool cells_[kSize][kSize] = {};
};

// Compares the cells first, then the areas. With equal coverage, an overlap shows up as extra
// area: two rectangles sharing one cell make covered one larger than cells. A failed ASSERT leaves
// only this helper, and the caller goes on.
void ExpectSame(const gdi::Region& region, const Grid& grid) {
  int covered = 0;
  for (const RECT& r : region.rects()) covered += (r.right - r.left) * (r.bottom - r.top);
  int cells = 0;
  for (int y = 0; y < Grid::kSize; ++y) {
    for (int x = 0; x < Grid::kSize; ++x) {
      ASSERT_EQ(grid.At(x, y), region.Contains(x, y)) << "at " << x << "," << y;
      cells += grid.At(x, y);
    }
  }
  EXPECT_EQ(cells, covered) << "the rectangles overlap";
}

// Regions keep a few rectangles in place and the rest on the heap: cuts
// that leave one, four, five and many pieces, and copies, moves, unions,
// intersections and offsets of them, cover exactly what a grid of pixels
// says, without overlapping pieces.
TEST(Region, CutsUnionsAndIntersectionsCoverWhatTheyShould) {
  struct Case {
    const char* name;
    std::vector<RECT> cuts;
    std::vector<RECT> adds;
    RECT clip;
  };
  // The additions in the grid case lie partly in holes: {0, 0, 3, 3} has nine cells, of which only
  // (2, 2) was cut, so Add must not count the other eight twice.
  const std::vector<Case> cases = {
      {"one cut through the middle", {{10, 0, 20, 40}}, {}, {0, 0, 40, 40}},
      {"a hole: four pieces", {{10, 10, 20, 20}}, {}, {0, 0, 40, 40}},
      {"two holes: more than four pieces", {{5, 5, 10, 10}, {20, 20, 30, 30}}, {}, {0, 0, 40, 40}},
      {"a grid of holes",
       {{2, 2, 4, 4}, {8, 8, 12, 12}, {16, 2, 18, 30}, {25, 25, 39, 27}, {30, 1, 33, 5}},
       {{0, 0, 3, 3}, {17, 10, 19, 12}},
       {1, 3, 35, 33}},
      {"cut away whole", {{0, 0, 40, 40}}, {{5, 5, 6, 6}}, {0, 0, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gdi::Region region(RECT{0, 0, 40, 40});
    Grid grid;
    grid.Set(RECT{0, 0, 40, 40}, true);
    for (const RECT& cut : c.cuts) {
      region.Subtract(cut);
      grid.Set(cut, false);
      ExpectSame(region, grid);
    }
    for (const RECT& add : c.adds) {
      region.Add(add);
      grid.Set(add, true);
      ExpectSame(region, grid);
    }
    // Copied before the move, because region is not used again afterwards. The copy is the source
    // for the checks below.
    const gdi::Region copy = region;
    gdi::Region moved = std::move(region);
    ExpectSame(copy, grid);
    ExpectSame(moved, grid);

    moved.IntersectWith(c.clip);
    Grid clipped = grid;
    clipped.Keep(c.clip);
    ExpectSame(moved, clipped);

    gdi::Region both = copy;
    // The same clip as above, given as a region instead of a rectangle; both forms must give the
    // same cells.
    both.IntersectWith(gdi::Region(c.clip));
    ExpectSame(both, clipped);

    gdi::Region shifted = copy;
    // Moves the whole region off the grid to the right and back. Nothing may be lost on the way,
    // so Offset must not clip.
    shifted.Offset(40, 0);
    shifted.Offset(-40, 0);
    ExpectSame(shifted, grid);
  }
}

}  // namespace
