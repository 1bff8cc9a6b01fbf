#pragma once

// The transport in HTTP mode against the test gateway's HTTP front
// ("gw.test" port 80), its web server ("pages.test", the page host) and a
// second web server that stands for any other host ("elsewhere.test"), all
// on loopback through the resolver override. A fresh device root per test
// holds the page and image files. Time is virtual, as for the TCP tests.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/device_root.h"
#include "http_server.h"
#include "net/downloads.h"
#include "net/transport/transport_fixture.h"
#include "support/temp_device_root.h"

class HttpModeTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(gw.StartHttp());
    ASSERT_TRUE(gw.StartWeb());
    ASSERT_TRUE(elsewhere.Start());
    NetResolverMap("gw.test", 80, gw.HttpPort());
    NetResolverMap("pages.test", 80, gw.Web().Port());
    NetResolverMap("elsewhere.test", 80, elsewhere.Port());
    viewer = CreateWindowEx(0, nullptr, u"viewer", 0, 0, 0, 176, 180, nullptr, nullptr, nullptr, nullptr);
    t.SetMode(TRANSPORT_HTTP);
    t.SetHttpHost(u"gw.test");
    t.SetPageHost(u"pages.test");
    ASSERT_TRUE(t.EstablishConnection());
  }

  void TearDown() override {
    t.Shutdown();
    elsewhere.Stop();
    DestroyWindow(viewer);
    TransportTest::TearDown();
  }

  // Logs in over HTTP and downloads an empty contact list: logged in.
  void LogInOverHttp(const std::string& sessionId = "SID-7") {
    gw.SetSessionId(sessionId);
    t.SetLoginPassword(u"pass");
    gw.SetPassword("pass");
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_LOGIN, screen)));
    ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));  // PKT_LOGIN_OK
    gw.Script(PKT_GET_CONTACT_LIST, {{Packet(PKT_CONTACT_LIST_END)}});
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_CONTACT_LIST, screen)));
    ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, 2));
    ASSERT_TRUE(t.IsLoggedIn());
  }

  // Advances the clock by `stepMs` until `done` holds (a worker may enter
  // its timed wait only after an advance; each try gives it a moment).
  bool AdvanceUntil(const std::function<bool()>& done, std::uint64_t stepMs, int tries = 20) {
    for (int i = 0; i < tries; ++i) {
      clock->Advance(stepMs);
      if (PollUntil(
              [&] {
                Pump();
                return done();
              },
              200))
        return true;
    }
    return false;
  }

  static std::filesystem::path RealPath(const CString& devicePath) {
    std::filesystem::path path;
    device_root::MapPath(devicePath.view(), &path);
    return path;
  }

  static bool Exists(const CString& devicePath) { return std::filesystem::exists(RealPath(devicePath)); }

  static std::string Contents(const CString& devicePath) {
    std::ifstream in(RealPath(devicePath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static CPacket Parse(const std::string& bytes) {
    CPacket p;
    std::size_t used = 0;
    p.ParseEx(reinterpret_cast<const BYTE*>(bytes.data()), reinterpret_cast<const BYTE*>(bytes.data()) + bytes.size(),
              &used);
    return p;
  }

  static std::string Serialized(const CPacket& p) {
    std::string out(p.GetTotalSize(), '\0');
    p.Serialize(reinterpret_cast<BYTE*>(out.data()), out.size());
    return out;
  }

  // Requests the gateway's HTTP front read, and those of the web servers.
  std::vector<gateway::HttpRequest> Front() { return gw.HttpFront().Requests(); }
  std::vector<gateway::HttpRequest> Pages() { return gw.Web().Requests(); }

  test_support::TempDeviceRoot root;
  gateway::HttpServer elsewhere;
  HWND viewer = nullptr;
};
