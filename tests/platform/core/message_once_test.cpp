// Notices posted with PostMessageOnce: however many times one is posted
// while it waits, the queue holds it once; once the loop has taken it, the
// next post queues it again.

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>
#include <vector>

#include "core/post_latest.h"
#include "core/sync.h"
#include "window_test_support.h"

namespace {

using test::MakeWindow;
using test::Recorder;

constexpr UINT WM_NOTICE = WM_USER + 9;

class MessageOnceTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }

  static int DispatchAll() {
    int n = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessage(&msg);
      ++n;
    }
    return n;
  }
};

// Another thread posts a flood of notices while this one takes nothing:
// the queue holds each distinct notice once, in the order of its first
// post, and each is handled once.
TEST_F(MessageOnceTest, AFloodFromAnotherThreadWaitsAsOneMessagePerNotice) {
  Recorder first;
  Recorder second;
  HWND a = MakeWindow(&first, 0, {0, 0, 10, 10});
  HWND b = MakeWindow(&second, 0, {0, 0, 10, 10});
  struct Notice {
    HWND hwnd;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Told apart by window, by wParam and by lParam.
  const std::vector<Notice> notices = {{a, 404, 0}, {a, 500, 0}, {b, 404, 0}, {a, 404, 7}};
  constexpr int kPosts = 200000;
  {
    core::Thread sender([&] {
      for (int i = 0; i < kPosts; ++i) {
        const Notice& n = notices[static_cast<std::size_t>(i) % notices.size()];
        ASSERT_TRUE(core::PostMessageOnce(n.hwnd, WM_NOTICE, n.wParam, n.lParam));
      }
    });
  }
  EXPECT_EQ(core::PostedMessageCount(GetCurrentThreadId()), notices.size());
  EXPECT_EQ(DispatchAll(), static_cast<int>(notices.size()));
  ASSERT_EQ(first.Count(WM_NOTICE), 3);
  EXPECT_EQ(second.Count(WM_NOTICE), 1);
  std::vector<std::pair<WPARAM, LPARAM>> seen;
  for (const auto& r : first.log) {
    if (r.msg == WM_NOTICE) seen.emplace_back(r.wParam, r.lParam);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, LPARAM>>{{404, 0}, {500, 0}, {404, 7}}));
  // Plain posts are never merged.
  for (int i = 0; i < 3; ++i) PostMessage(a, WM_NOTICE, 404, 0);
  EXPECT_EQ(DispatchAll(), 3);
}

// What happens once the notice is taken is a new event: it is never lost,
// whether it comes while the handler runs or after it; a peek that leaves
// the notice queued does not count as taking it.
TEST_F(MessageOnceTest, APostAfterTheNoticeIsTakenQueuesItAgain) {
  struct Case {
    const char* what;
    int postsInHandler;  // posted by the handler itself, while it runs
    bool peekFirst;      // a PM_NOREMOVE peek between two posts
    int handled;
  } cases[] = {
      {"posted again while handled", 1, false, 2},
      {"posted many times while handled", 50, false, 2},
      {"a peek leaves it queued", 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::ResetPlatformForTests();
    Recorder rec;
    int handled = 0;
    rec.on = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* result) {
      if (msg != WM_NOTICE) return false;
      if (handled++ == 0) {
        for (int i = 0; i < c.postsInHandler; ++i) core::PostMessageOnce(h, WM_NOTICE, 1, 0);
      }
      *result = 0;
      return true;
    };
    HWND hwnd = MakeWindow(&rec, 0, {0, 0, 10, 10});
    ASSERT_TRUE(core::PostMessageOnce(hwnd, WM_NOTICE, 1, 0));
    if (c.peekFirst) {
      MSG peeked;
      ASSERT_TRUE(PeekMessage(&peeked, nullptr, 0, 0, PM_NOREMOVE));
      ASSERT_TRUE(core::PostMessageOnce(hwnd, WM_NOTICE, 1, 0));
      EXPECT_EQ(core::PostedMessageCount(GetCurrentThreadId()), 1u);
    }
    DispatchAll();
    EXPECT_EQ(handled, c.handled);
    // And after all that, a post is queued and handled.
    ASSERT_TRUE(core::PostMessageOnce(hwnd, WM_NOTICE, 1, 0));
    DispatchAll();
    EXPECT_EQ(handled, c.handled + 1);
  }
}

// A value posted as the latest: while one waits, a newer value takes its
// place (and its place in the queue); once taken, the next is queued anew.
TEST_F(MessageOnceTest, ALatestValueReplacesTheOneThatWaits) {
  Recorder rec;
  HWND a = MakeWindow(&rec, 0, {0, 0, 10, 10});
  constexpr UINT WM_COUNT = WM_USER + 10;
  PostMessage(a, WM_NOTICE, 1, 0);
  {
    core::Thread sender([&] {
      for (int i = 0; i <= 100000; ++i) ASSERT_TRUE(core::PostMessageLatest(a, WM_COUNT, i, -i));
    });
  }
  PostMessage(a, WM_NOTICE, 2, 0);
  EXPECT_EQ(core::PostedMessageCount(GetCurrentThreadId()), 3u);
  DispatchAll();
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> seen;
  for (const auto& r : rec.log) {
    if (r.msg == WM_NOTICE || r.msg == WM_COUNT) seen.emplace_back(r.msg, r.wParam, r.lParam);
  }
  EXPECT_EQ(seen, (std::vector<std::tuple<UINT, WPARAM, LPARAM>>{
                      {WM_NOTICE, 1, 0}, {WM_COUNT, 100000, -100000}, {WM_NOTICE, 2, 0}}));
  ASSERT_TRUE(core::PostMessageLatest(a, WM_COUNT, 7, 0));
  DispatchAll();
  EXPECT_EQ(rec.log.back().msg, WM_COUNT);
  EXPECT_EQ(rec.log.back().wParam, 7u);
}

}  // namespace
