// A queue that never runs empty still serves the keys, the screen and the
// timers: posted messages are taken in bounded slices, and between two
// slices the loop serves queued input, every paint and each due timer, and
// tells the event source (which reads the keyboard and shows the frame).

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/event_source.h"
#include "core/input.h"
#include "window_test_support.h"

namespace {

using test::MakeWindow;
using test::Recorder;

constexpr UINT WM_PACKET = WM_USER + 7;
// Far more than one slice: a queue that stays busy for a long time.
constexpr int kFlood = 5000;
// A turn takes at most this many posted messages before it serves input.
constexpr int kTurn = 64;

class MessageTurnsTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }
};

// A window that posts itself another packet for each it handles, so the
// queue never runs empty (a steady stream), and counts what it sees.
struct Stream {
  Recorder rec;
  HWND hwnd = nullptr;
  int packets = 0;
  Stream() {
    rec.on = [this](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* result) {
      if (msg != WM_PACKET) return false;
      ++packets;
      PostMessage(h, WM_PACKET, 0, 0);
      *result = 0;
      return true;
    };
    hwnd = MakeWindow(&rec, WS_VISIBLE, {0, 0, 20, 20});
    ValidateRect(hwnd, nullptr);
    SetFocus(hwnd);
    for (int i = 0; i < kFlood; ++i) PostMessage(hwnd, WM_PACKET, 0, 0);
    rec.log.clear();
  }
  // Packets handled before the first message of this kind, -1 if never
  // seen within `turns` pumps.
  int PacketsBefore(UINT msg, int pumps) {
    for (int i = 0; i < pumps; ++i) {
      const std::size_t seen = rec.log.size();
      EXPECT_TRUE(core::PumpMessage());
      for (std::size_t k = seen; k < rec.log.size(); ++k) {
        if (rec.log[k].msg == msg) return packets;
      }
    }
    return -1;
  }
};

TEST_F(MessageTurnsTest, AKeyIsHandledWithinOneTurnOfAFlood) {
  Stream stream;
  core::InjectKey(VK_DOWN, core::KeyState::Down);  // queued behind kFlood packets
  const int before = stream.PacketsBefore(WM_KEYDOWN, kFlood);
  EXPECT_GE(before, 0) << "the key was never handled";
  EXPECT_LE(before, kTurn);
}

TEST_F(MessageTurnsTest, APaintIsDoneWithinOneTurnOfAFlood) {
  Stream stream;
  InvalidateRect(stream.hwnd, nullptr, TRUE);
  const int before = stream.PacketsBefore(WM_PAINT, kFlood);
  EXPECT_GE(before, 0) << "the window was never painted";
  EXPECT_LE(before, kTurn);
  // Many invalidations come to one paint.
  for (int i = 0; i < 10; ++i) {
    RECT part{i, i, i + 2, i + 2};
    InvalidateRect(stream.hwnd, &part, TRUE);
  }
  stream.rec.log.clear();
  for (int i = 0; i < 2 * kTurn; ++i) ASSERT_TRUE(core::PumpMessage());
  EXPECT_EQ(stream.rec.Count(WM_PAINT), 1);
}

TEST_F(MessageTurnsTest, ADueTimerFiresWithinOneTurnOfAFlood) {
  core::ScopedVirtualClock clock;
  Stream stream;
  SetTimer(stream.hwnd, 5, 100, nullptr);
  clock->Advance(100);
  const int before = stream.PacketsBefore(WM_TIMER, kFlood);
  EXPECT_GE(before, 0) << "the timer never fired";
  EXPECT_LE(before, kTurn);
}

// A close (the display's quit) in the middle of a stream that never runs
// empty: the loop ends once the messages posted before the quit are
// handled, not when the stream stops, and a nested loop unwinds with it.
TEST_F(MessageTurnsTest, AQuitComesAfterWhatWasPostedBeforeItNotAfterTheStream) {
  for (const int depth : {0, 1}) {
    SCOPED_TRACE(depth);
    core::ResetPlatformForTests();
    Stream stream;
    int code = -1;
    int nestedEnded = 0;
    if (depth > 0) {
      // The quit is posted from inside a handler, as from a screen's loop.
      stream.rec.on = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* result) {
        if (msg != WM_PACKET) return false;
        PostMessage(h, WM_PACKET, 0, 0);
        if (++stream.packets == 1) {
          PostQuitMessage(3);
          int nested = 0;
          while (nested <= 4 * kFlood && core::PumpMessage()) ++nested;
          if (nested > 4 * kFlood) return true;  // the quit never came
          PostQuitMessage(3);                    // outward, as a modal loop does
          ++nestedEnded;
        }
        *result = 0;
        return true;
      };
    } else {
      PostQuitMessage(3);
    }
    int pumps = 0;
    while (pumps <= 4 * kFlood && core::PumpMessage(&code)) ++pumps;
    EXPECT_EQ(code, 3) << "the quit never came through the stream";
    EXPECT_LE(stream.packets, kFlood + 2 * kFlood * depth);
    EXPECT_EQ(nestedEnded, depth);
  }
}

// The event source reads the keyboard between slices: a key that is still
// in the backend when the flood starts is handled within two turns.
class CountingSource : public core::EventSource {
 public:
  void Wait(std::uint64_t) override {}
  void Wake() override {}
  void OnIdle() override { ++idles; }
  void OnFrame() override { ++frames; }
  void PollInput() override {
    ++polls;
    if (pendingKey) {
      pendingKey = false;
      core::InjectKey(VK_UP, core::KeyState::Down);
    }
  }
  bool pendingKey = true;
  int polls = 0;
  int idles = 0;
  int frames = 0;
};

TEST_F(MessageTurnsTest, TheEventSourceIsPolledAndShowsAFrameEveryTurn) {
  CountingSource source;
  core::SetThreadEventSource(&source);
  {
    Stream stream;
    const int before = stream.PacketsBefore(WM_KEYDOWN, kFlood);
    EXPECT_GE(before, 0) << "the backend's key was never read";
    EXPECT_LE(before, kTurn);
    for (int i = 0; i < 10 * kTurn; ++i) ASSERT_TRUE(core::PumpMessage());
    EXPECT_GE(source.polls, 5);
    EXPECT_GE(source.frames, 5);
    EXPECT_EQ(source.idles, 0) << "the queue never ran empty";
  }
  core::SetThreadEventSource(nullptr);
}

}  // namespace
