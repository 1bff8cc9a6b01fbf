#pragma once

// A transport on the test thread (which plays the UI thread), three windows
// that record what is posted to them, and the test gateway on loopback,
// reached through the resolver override as "gw.test" port 25. Time is
// virtual: protocol time-outs happen only when a test advances the clock.
// Waits for socket events poll briefly in real time with a generous cap;
// what must NOT happen is checked after a handshake that shows it would
// have happened by then, never after a sleep.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/message.h"
#include "core/window.h"
#include "inet/connmgr.h"
#include "inet/net_resolver.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "tcp_gateway.h"
#include "ui/app_messages.h"

class TransportTest : public ::testing::Test {
 public:  // table cases drive it from outside the fixture
  static constexpr int kCapMs = 60000;

  void SetUp() override {
    NetResolverReset();
    NetResolverSetOverride(true);
    ConnMgrSimReset();
    ASSERT_TRUE(gw.Start());
    NetResolverMap("gw.test", 25, gw.Port());
    main = MakeWindow(u"main");
    notify = MakeWindow(u"notify");
    screen = MakeWindow(u"screen");
    ASSERT_TRUE(t.Init());
    t.SetMainWindow(main);
    t.SetNotifyWindow(notify);
    t.SetMode(TRANSPORT_TCP);
  }

  void TearDown() override {
    t.Shutdown();
    gw.Stop();
    for (HWND w : {main, notify, screen}) DestroyWindow(w);
    NetResolverReset();
    ConnMgrSimReset();
  }

  static HWND MakeWindow(const char16_t* name) {
    return CreateWindowEx(0, nullptr, name, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }

  // Takes everything queued for this thread, records it, dispatches it
  // (thread timers run their callbacks).
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd) posted.push_back(m);
      DispatchMessage(&m);
    }
  }

  std::vector<MSG> Seen(HWND w, UINT msg) const {
    std::vector<MSG> out;
    for (const MSG& m : posted) {
      if (m.hwnd == w && m.message == msg) out.push_back(m);
    }
    return out;
  }

  // Pumps until `count` messages `msg` reached `w` (real time, capped).
  bool WaitFor(HWND w, UINT msg, std::size_t count = 1) {
    return PollUntil([&] {
      Pump();
      return Seen(w, msg).size() >= count;
    });
  }

  static bool PollUntil(const std::function<bool()>& done, int capMs = kCapMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The receive thread has finished routing the packets it has read: it
  // holds the transport lock while it queues, posts and ends a wait, so one
  // turn of the lock waits for it. Then pumps.
  void Routed() {
    (void)t.OutgoingCount();
    Pump();
  }

  // The send thread is back in its idle wait: whatever it was doing (an
  // exchange, a look at the clock after it moved) is done. Then pumps.
  bool Idle() {
    const bool idle = WaitForDeadlineIn(CTransport::kSendLoopWaitMs);
    Pump();
    return idle;
  }

  // A help request answered through window `w`: everything the gateway sent
  // before its answer, and everything the receive thread did about an
  // earlier connection, has been handled by the time it arrives.
  bool RoundTrip(HWND w) {
    gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
    Pump();
    const std::size_t before = Seen(w, WM_PACKET_ARRIVED).size();
    return t.SendPacket(Packet(PKT_GET_HELP, w)) == SendResult::kQueued && WaitFor(w, WM_PACKET_ARRIVED, before + 1);
  }

  // Until some thread waits with exactly this deadline (ms from now).
  bool WaitForDeadlineIn(std::uint64_t ms) {
    const std::uint64_t deadline = clock->NowMs() + ms;
    return PollUntil([&] { return clock->NextDeadline() == deadline; });
  }

  // Connects and waits for this connect's WM_GATEWAY_CONNECTED.
  bool Connect() {
    Pump();
    const std::size_t before = Seen(notify, WM_GATEWAY_CONNECTED).size();
    t.Connect(u"gw.test", 25);
    return WaitFor(notify, WM_GATEWAY_CONNECTED, before + 1) && gw.WaitForConnections(1);
  }

  static CPacket Packet(short type, HWND window = nullptr, short id = 0) {
    CPacket p(type, window);
    p.SetId(id);
    return p;
  }

  static CPacket WithInt(CPacket p, short number, int value) {
    CPacketField f;
    f.InitInt(number, value);
    p.AddField(f);
    return p;
  }

  // Connects, logs in and downloads an empty contact list: logged in.
  void LogIn() {
    ASSERT_TRUE(Connect());
    t.SetLoginPassword(u"pass");
    gw.SetPassword("pass");
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_LOGIN, screen)));
    ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED));  // PKT_LOGIN_OK
    gw.Script(PKT_GET_CONTACT_LIST, {{Packet(PKT_CONTACT_LIST_END)}});
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_CONTACT_LIST, screen)));
    ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, 2));
    ASSERT_TRUE(t.IsLoggedIn());
    ASSERT_TRUE(PollUntil([&] { return !t.IsPending(); }));
  }

  core::ScopedVirtualClock clock;  // first: installed before anything waits
  gateway::TcpGateway gw;
  CTransport t;
  HWND main = nullptr;
  HWND notify = nullptr;
  HWND screen = nullptr;
  std::vector<MSG> posted;
};
