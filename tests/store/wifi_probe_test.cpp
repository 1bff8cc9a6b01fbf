/*
 * Checks how WZCEnumInterfaces turns a driver's answers into a WzcInterfaceList. Each test
 * installs a driver, makes the call, then reads the return code, count, size or buffer. Two fake
 * drivers script the answers, and the last test points SystemWzcDriver at a folder tree it builds
 * itself. An installed driver stays in place until it is replaced or reset, so the fixture resets
 * it when a test ends.
 */
#include "store/wifi_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "inet/wzc.h"
#include "support/temp_device_root.h"

namespace {

// A driver that needs `needed` bytes for its `count` interfaces, or fails
// with `error` (and reports no size) when error is set.
class ScriptedDriver : public WzcDriver {
 public:
  ScriptedDriver(DWORD needed, DWORD count, DWORD error = 0) : needed_(needed), count_(count), error_(error) {}
  BOOL Control(DWORD code, void* buffer, DWORD size, DWORD* bytes, DWORD* error) override {
    EXPECT_EQ(IOCTL_WZC_ENUM_INTERFACES, code);
    EXPECT_EQ(sizeof(WZC_INTERFACE_REQUEST), size);
    auto* request = static_cast<WZC_INTERFACE_REQUEST*>(buffer);
    seenSizes.push_back(request->size);
    if (error_) {
      *bytes = 0;
      *error = error_;
      return FALSE;
    }
    // A block smaller than needed_ fails but still reports the size, which lets the caller come
    // back with enough. With needed_ 200, size 0 fails and reports 200, then size 200 passes. With
    // needed_ 0 the first request already passes.
    if (request->size < needed_) {
      *bytes = needed_;
      *error = 122;
      return FALSE;
    }
    for (DWORD i = 0; i < request->size; ++i) EXPECT_EQ(0, request->buffer[i]) << "zero-filled";
    request->count = count_;
    *bytes = sizeof *request;
    return TRUE;
  }
  std::vector<DWORD> seenSizes;

 private:
  DWORD needed_, count_, error_;
};

// Always wants a little more than it was given.
class GreedyDriver : public WzcDriver {
 public:
  BOOL Control(DWORD, void* buffer, DWORD, DWORD* bytes, DWORD* error) override {
    ++calls;
    *bytes = static_cast<WZC_INTERFACE_REQUEST*>(buffer)->size + 16;
    *error = 122;
    // A caller that retries with the reported size is 16 bytes short each time (0, 16, 32), so
    // only its own limit ends the exchange.
    return FALSE;
  }
  int calls = 0;
};

class WifiProbeTest : public ::testing::Test {
 protected:
  ~WifiProbeTest() override { WzcResetDriver(); }
};

TEST_F(WifiProbeTest, ADriverThatNeedsABlockIsAskedAgainWithOne) {
  auto driver = std::make_shared<ScriptedDriver>(200, 3);
  WzcInstallDriver(driver);
  WzcInterfaceList list;
  EXPECT_EQ(0u, WZCEnumInterfaces(&list));
  EXPECT_EQ(3u, list.count);
  EXPECT_EQ(200u, list.size);
  EXPECT_NE(nullptr, list.buffer);
  EXPECT_EQ((std::vector<DWORD>{0, 200}), driver->seenSizes);
}

TEST_F(WifiProbeTest, FailuresGiveNoInterfaces) {
  struct Case {
    const char* what;
    std::shared_ptr<WzcDriver> driver;
    DWORD expected;
  };
  // 31 and 122 are the drivers' own errors handed through. No fake driver reports 2 or 14, so
  // those come from the code under test.
  const Case cases[] = {
      {"no device", nullptr, 2},
      {"error without a size", std::make_shared<ScriptedDriver>(0, 0, 31), 31},
      {"a block too large to be real", std::make_shared<ScriptedDriver>(0x80000000u, 1), 14},
      {"a driver that is never satisfied", std::make_shared<GreedyDriver>(), 122},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WzcInstallDriver(c.driver);
    WzcInterfaceList list;
    // A stale count, so the check for 0 proves that a failed call clears it.
    list.count = 7;
    DWORD rc = WZCEnumInterfaces(&list);
    EXPECT_EQ(c.expected, rc);
    EXPECT_EQ(0u, list.count);
    EXPECT_EQ(nullptr, list.buffer);
  }
  // A device with no wireless interface answers at once, with no block.
  WzcInstallDriver(std::make_shared<ScriptedDriver>(0, 0));
  WzcInterfaceList list;
  EXPECT_EQ(0u, WZCEnumInterfaces(&list));
  EXPECT_EQ(0u, list.count);
}

TEST_F(WifiProbeTest, TheMachineDriverCountsInterfacesWithAWirelessFolder) {
  test_support::TempDeviceRoot scratch;
  const auto net = scratch.path() / "sys-class-net";
  std::filesystem::create_directories(net / "wlan0" / "wireless");
  std::filesystem::create_directories(net / "wlp2s0" / "wireless");
  std::filesystem::create_directories(net / "eth0");
  std::filesystem::create_directories(net / "lo");
  WzcInstallDriver(std::make_shared<SystemWzcDriver>(net));
  WzcInterfaceList list;
  ASSERT_EQ(0u, WZCEnumInterfaces(&list));
  EXPECT_EQ(2u, list.count);
  ASSERT_EQ(2 * sizeof(WZC_INTERFACE_ENTRY), list.size);

  WzcInstallDriver(std::make_shared<SystemWzcDriver>(scratch.path() / "missing"));
  // The list still holds a count of 2 from the call above, so 0 shows that a missing folder is a
  // success that overwrites it.
  EXPECT_EQ(0u, WZCEnumInterfaces(&list));
  EXPECT_EQ(0u, list.count);
}

}  // namespace
