// A window's shown children: the list the paint and invalidation walks use
// stays the visible subsequence of its children, in z-order, whatever
// creates, destroys, shows, hides, restyles, reorders or reparents them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window_test_support.h"

namespace {

using test::MakeWindow;
using test::Recorder;

class WindowChildrenTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }
};

// The children with WS_VISIBLE of their own, topmost first, read through
// the public tree calls; walking the siblings from the bottom up meets the
// same children.
std::vector<HWND> ExpectedShown(HWND parent) {
  std::vector<HWND> all;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  std::vector<HWND> up;
  if (!all.empty()) {
    for (HWND c = GetWindow(all.front(), GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV)) up.insert(up.begin(), c);
  }
  EXPECT_EQ(up, all);
  std::vector<HWND> out;
  for (HWND c : all) {
    if (static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)) & WS_VISIBLE) out.push_back(c);
  }
  return out;
}

TEST_F(WindowChildrenTest, ShownChildrenFollowEveryChangeOfTheTree) {
  Recorder rec;
  HWND a = MakeWindow(&rec, WS_VISIBLE, {0, 0, 240, 320});
  HWND b = MakeWindow(&rec, WS_VISIBLE, {0, 0, 240, 320});
  std::vector<HWND> kids;
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto pick = [&]() { return kids[next(static_cast<std::uint32_t>(kids.size()))]; };
  for (int step = 0; step < 3000; ++step) {
    const std::uint32_t op = kids.size() < 8 ? 0 : next(9);
    std::string what = std::to_string(step) + ": op " + std::to_string(op);
    switch (op) {
      case 0: {  // create, shown or hidden, under either parent
        const DWORD style = WS_CHILD | (next(2) ? WS_VISIBLE : 0);
        kids.push_back(MakeWindow(&rec, style, {0, 0, 10, 10}, next(2) ? a : b));
        break;
      }
      case 1:
        ShowWindow(pick(), SW_SHOWNA);
        break;
      case 2:
        ShowWindow(pick(), SW_HIDE);
        break;
      case 3: {  // the style set whole, visibility with it
        HWND c = pick();
        SetWindowLong(c, GWL_STYLE, GetWindowLong(c, GWL_STYLE) ^ static_cast<LONG>(WS_VISIBLE));
        break;
      }
      case 4:
        SetWindowPos(pick(), next(2) ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
      case 5: {  // after a sibling, over and over after the same one
        HWND c = pick();
        HWND after = GetWindow(c, GW_HWNDFIRST);
        SetWindowPos(c, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
      }
      case 6: {
        HWND c = pick();
        SetParent(c, GetParent(c) == a ? b : a);
        break;
      }
      case 7: {
        HWND c = pick();
        DestroyWindow(c);
        std::erase(kids, c);
        break;
      }
      default:  // a child of a child, shown, under a shown or hidden one
        MakeWindow(&rec, WS_CHILD | WS_VISIBLE, {0, 0, 5, 5}, pick());
        break;
    }
    ASSERT_EQ(core::GetVisibleChildren(a), ExpectedShown(a)) << what;
    ASSERT_EQ(core::GetVisibleChildren(b), ExpectedShown(b)) << what;
  }
}

TEST_F(WindowChildrenTest, ManyInsertionsBetweenTheSameTwoSiblingsKeepTheOrder) {
  Recorder rec;
  HWND parent = MakeWindow(&rec, WS_VISIBLE, {0, 0, 240, 320});
  HWND first = MakeWindow(&rec, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, parent);
  MakeWindow(&rec, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, parent);
  // Each new window goes straight after the first: the room between two
  // siblings' places runs out many times over.
  for (int i = 0; i < 200; ++i) {
    HWND c = MakeWindow(&rec, WS_CHILD | (i % 3 ? WS_VISIBLE : 0), {0, 0, 10, 10}, parent);
    SetWindowPos(c, first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(c, SW_SHOWNA);
    ASSERT_EQ(core::GetVisibleChildren(parent), ExpectedShown(parent)) << i;
  }
  EXPECT_EQ(ExpectedShown(parent).size(), 202u);
}

TEST_F(WindowChildrenTest, OnlyShownChildrenArePaintedAndAChildShownAgainIs) {
  std::vector<HWND> painted;
  Recorder parent_rec, child_rec;
  auto log = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_PAINT) painted.push_back(h);
    return false;
  };
  parent_rec.on = log;
  child_rec.on = log;
  HWND parent = MakeWindow(&parent_rec, WS_VISIBLE, {0, 0, 240, 320});
  std::vector<HWND> rows;
  for (int i = 0; i < 100; ++i) {
    rows.push_back(MakeWindow(&child_rec, WS_CHILD | (i < 3 ? WS_VISIBLE : 0), {0, i * 10, 240, i * 10 + 10}, parent));
  }
  core::PumpPending();
  painted.clear();
  // Invalidating the screen reaches the parent and its shown rows only.
  core::InvalidateScreenRect(RECT{0, 0, 240, 1000});
  core::PumpPending();
  EXPECT_EQ(painted, (std::vector<HWND>{parent, rows[2], rows[1], rows[0]}));
  // A row far down shown, and one between shown rows hidden and shown
  // again: each is painted in its place among the others.
  ShowWindow(rows[1], SW_HIDE);
  ShowWindow(rows[90], SW_SHOWNA);
  core::PumpPending();
  EXPECT_EQ(core::GetVisibleChildren(parent), (std::vector<HWND>{rows[0], rows[2], rows[90]}));
  ShowWindow(rows[1], SW_SHOWNA);
  painted.clear();
  core::InvalidateAll();
  core::PumpPending();
  EXPECT_EQ(painted, (std::vector<HWND>{parent, rows[90], rows[2], rows[1], rows[0]}));
  EXPECT_EQ(core::GetVisibleChildren(parent), (std::vector<HWND>{rows[0], rows[1], rows[2], rows[90]}));
}

TEST_F(WindowChildrenTest, DestroyingAParentWithManyChildrenDestroysThemTopFirst) {
  std::vector<HWND> destroyed;
  Recorder parent_rec, child_rec;
  HWND parent = nullptr;
  child_rec.on = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_DESTROY) return false;
    if (destroyed.size() % 50 == 0) {
      // A walk of the siblings meanwhile meets only the living ones.
      std::size_t live = 0;
      for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        EXPECT_TRUE(IsWindow(c));
        ++live;
      }
      EXPECT_EQ(live, 500 - destroyed.size());
      EXPECT_EQ(GetWindow(h, GW_HWNDFIRST), h);
    }
    destroyed.push_back(h);
    return false;
  };
  parent = MakeWindow(&parent_rec, WS_VISIBLE, {0, 0, 240, 320});
  std::vector<HWND> rows;
  for (int i = 0; i < 500; ++i) {
    rows.push_back(MakeWindow(&child_rec, WS_CHILD | (i % 2 ? WS_VISIBLE : 0), {0, 0, 10, 10}, parent));
  }
  EXPECT_TRUE(DestroyWindow(parent));
  EXPECT_EQ(destroyed, rows);
  for (HWND h : rows) EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(core::AllWindows().empty());
}

}  // namespace
