// The RTC client's log lines, and their bound for what anyone on the
// network can cause at will.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "rtc/rtc_log.h"

namespace {

class LogThrottleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtc::SetLogSink([this](const std::string& line) { m_lines.push_back(line); });
  }
  void TearDown() override { rtc::SetLogSink(nullptr); }

  core::ScopedVirtualClock m_clock;
  std::vector<std::string> m_lines;
};

// A flood writes one line a second; each line written says how many were
// held back before it, and the throttle's end says how many were held
// back after the last: every one is counted, none written one by one.
TEST_F(LogThrottleTest, AFloodWritesALineASecondAndCountsTheRest) {
  {
    rtc::LogThrottle throttle("bad datagrams");
    for (int i = 0; i < 1000; ++i) throttle.Log("bad datagram " + std::to_string(i));
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0], "bad datagram 0");

    m_clock.Advance(999);
    throttle.Log("bad datagram 1000");
    EXPECT_EQ(m_lines.size(), 1u);

    m_clock.Advance(1);
    throttle.Log("bad datagram 1001");
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_EQ(m_lines[1], "bad datagram 1001 (and 1000 more bad datagrams since the last line)");

    m_clock.Advance(5000);
    throttle.Log("bad datagram 1002");
    ASSERT_EQ(m_lines.size(), 3u);
    EXPECT_EQ(m_lines[2], "bad datagram 1002");
    throttle.Log("bad datagram 1003");
    throttle.Log("bad datagram 1004");
  }
  ASSERT_EQ(m_lines.size(), 4u);
  EXPECT_EQ(m_lines[3], "2 more bad datagrams not logged one by one");
}

}  // namespace
