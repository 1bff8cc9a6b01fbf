/*
 * Checks the time and synchronisation calls: tick count, local time, sleeps, events, thread
 * handles and the critical section. Tests with timeouts install a virtual clock that moves only on
 * Advance. They start a worker, wait until it is blocked on a deadline, then advance the clock or
 * set an event; advancing earlier would let the worker compute its deadline from the later time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "afx/ccritical_section.h"
#include "core/clock.h"
#include "core/sync.h"

namespace {

// The start value sets the tick count, not the time of day: local time begins at 10:00:00 although
// the ticks begin at 5000. Advancing 61 seconds moves both, to 66000 ticks and 10:01:01.
TEST(ClockTest, VirtualClockDrivesTickCountAndLocalTime) {
  core::ScopedVirtualClock clock(5000);
  EXPECT_EQ(GetTickCount(), 5000u);
  SYSTEMTIME before;
  GetLocalTime(&before);
  EXPECT_EQ(before.wYear, 2024);
  EXPECT_EQ(before.wHour, 10);
  clock.Advance(61'000);
  EXPECT_EQ(GetTickCount(), 66'000u);
  SYSTEMTIME after;
  GetLocalTime(&after);
  EXPECT_EQ(after.wMinute, 1);
  EXPECT_EQ(after.wSecond, 1);
}

TEST(ClockTest, SleepOnAWorkerEndsOnlyWhenTheClockPassesItsDeadline) {
  core::ScopedVirtualClock clock;
  std::atomic<bool> woke{false};
  core::Thread worker([&] {
    Sleep(5000);
    woke = true;
  });
  ASSERT_TRUE(clock->AwaitTimedWaiters(1));
  clock.Advance(4999);
  // The worker re-checks and waits again for the last millisecond.
  ASSERT_TRUE(clock->AwaitTimedWaiters(1));
  EXPECT_FALSE(woke);
  clock.Advance(1);
  worker.Join();
  EXPECT_TRUE(woke);
}

TEST(SyncTest, WaitForMultipleObjectsTellsIndexAndTimeoutApart) {
  core::ScopedVirtualClock clock;
  HANDLE data = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {data, stop};

  // Nothing signalled: times out after exactly the virtual second.
  std::atomic<DWORD> result{0};
  {
    // The block ends the thread's lifetime before the result is read.
    core::Thread waiter([&] { result = WaitForMultipleObjects(2, both, FALSE, 1000); });
    ASSERT_TRUE(clock->AwaitTimedWaiters(1));
    EXPECT_EQ(clock->NextDeadline(), GetTickCount64() + 1000);
    clock.Advance(1000);
  }
  EXPECT_EQ(result, WAIT_TIMEOUT);

  // The second handle wakes a waiter blocked on both.
  {
    // The clock stands still here, so the 90 seconds cannot run out and only the event can end the
    // wait.
    core::Thread waiter([&] { result = WaitForMultipleObjects(2, both, FALSE, 90'000); });
    ASSERT_TRUE(clock->AwaitTimedWaiters(1));
    SetEvent(stop);
  }
  EXPECT_EQ(result, WAIT_OBJECT_0 + 1);

  // Both signalled: the lowest index wins; manual reset stays signalled.
  SetEvent(data);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  ResetEvent(data);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  // Waiting for all fails, since data was just reset and only stop is signalled.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);

  CloseHandle(data);
  CloseHandle(stop);
  // A closed handle names nothing, now and later.
  EXPECT_EQ(WaitForSingleObject(data, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(stop));
}

TEST(SyncTest, AutoResetEventReleasesOneWaitPerSet) {
  HANDLE ev = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  SetEvent(ev);
  // Setting an event that is already signalled adds nothing: two sets release one wait.
  SetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  CloseHandle(ev);
}

DWORD AddOne(LPVOID param) {
  auto* value = static_cast<std::atomic<int>*>(param);
  ++*value;
  return 42;
}

TEST(SyncTest, ThreadHandleIsSignalledWithItsExitCode) {
  std::atomic<int> value{0};
  DWORD tid = 0;
  HANDLE thread = CreateThread(nullptr, 0, AddOne, &value, 0, &tid);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(thread), tid);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // The exit code is final only after the wait above; a running thread would report STILL_ACTIVE.
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_FALSE(CloseHandle(thread));
}

TEST(SyncTest, CriticalSectionIsReentrantAndExcludesOtherThreads) {
  CCriticalSection lock;
  // A plain int on purpose: without mutual exclusion, increments could be lost and the total fall
  // short of 4 x 1000.
  int counter = 0;
  std::vector<core::Thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      for (int n = 0; n < 1000; ++n) {
        CSingleLock outer(&lock, TRUE);
        CSingleLock inner(&lock, TRUE);  // the same thread again
        ++counter;
      }
    });
  }
  for (auto& w : workers) w.Join();
  EXPECT_EQ(counter, 4000);
}

}  // namespace
