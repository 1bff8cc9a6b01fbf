#pragma once

// The main dialog, running modeless on the test thread (which plays the UI
// thread), with its transport connected to the test gateway on loopback. The
// gateway sends the packets; the transport routes them to the main window;
// pumping the test thread's queue lets the main dialog handle them. Time is
// virtual, so the splash never ends and timers fire only when a test
// advances the clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "inet/connmgr.h"
#include "inet/net_resolver.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/popup_answer.h"
#include "ui/stacked_dialog.h"

namespace dispatch_test {

// Any window that keeps what it is sent, with the parameters.
struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class Listener : public CWnd {
 public:
  Listener() { CWnd::CreateEx(0, nullptr, u"listener", WS_POPUP, 0, 0, 10, 10, nullptr, 0); }
  ~Listener() override {
    if (m_hWnd) DestroyWindow();
  }
  std::vector<Heard> heard;
  std::vector<Heard> Of(UINT message) const {
    std::vector<Heard> out;
    for (const Heard& h : heard) {
      if (h.message == message) out.push_back(h);
    }
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_USER || message == WM_ACTIVATE) heard.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Stands in for the contact list screen: it takes the rows forwarded to it
// (they are addressed to the main window) as that screen does.
class FakeContactsScreen : public Listener {
 public:
  explicit FakeContactsScreen(HWND mainWindow) : main_(mainWindow) {}
  std::vector<CPacket> rows;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PACKET_ARRIVED) {
      GetTransport()->TakePackets(main_, static_cast<short>(wParam), static_cast<short>(LOWORD(lParam)), rows);
    }
    return Listener::WindowProc(message, wParam, lParam);
  }

 private:
  HWND main_;
};

// An ordinary screen with a question of its own pending: it deletes (or
// places the paid call-back, or removes the account) only on the answer of
// the box it opened itself.
class QuestionScreen : public CStackedDialog {
 public:
  explicit QuestionScreen(CWnd* parent) : CStackedDialog(IDD_CONTACTS, parent) {}
  PopupQuestion question;
  int acted = 0;
  int declined = 0;
  std::vector<Heard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_POPUP_CONFIRMED || message == WM_POPUP_DISMISSED || message == WM_ACTIVATE) {
      heard.push_back({message, wParam, lParam});
    }
    if (message == WM_POPUP_CONFIRMED && question.IsAnswer(wParam)) {
      question.Clear();
      ++acted;
      return 0;
    }
    if (message == WM_POPUP_DISMISSED && question.IsAnswer(wParam)) {
      question.Clear();
      ++declined;
      return 0;
    }
    return CStackedDialog::WindowProc(message, wParam, lParam);
  }
};

// Stands in for the login screen: registered with the main dialog for as
// long as its window lives.
class FakeLogin : public CDialog {
 public:
  explicit FakeLogin(CMainDlg* main) : CDialog(IDD_LOGIN, main), main_(main) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    main_->Session().SetLoginDialog(this);
    return TRUE;
  }
  std::vector<Heard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ACTIVATE) heard.push_back({message, wParam, lParam});
    if (message == WM_DESTROY) main_->Session().ClearLoginDialog(this);
    return CDialog::WindowProc(message, wParam, lParam);
  }

 private:
  CMainDlg* main_;
};

// A packet from the gateway, built by name as the catalogue types its fields.
inline CPacket Build(const char* name, const std::vector<gateway::FieldValue>& fields) {
  std::string error;
  std::optional<CPacket> packet = gateway::BuildPacket(name, fields, 0, &error);
  EXPECT_TRUE(packet.has_value()) << name << ": " << error;
  return packet.value_or(CPacket());
}

class DispatcherTest : public dialog_test::DialogFixture {
 protected:
  static constexpr int kCapMs = 60000;
  // Sent behind the packets of a delivery: nothing handles it, and once it
  // is queued every packet before it is queued and announced.
  static constexpr short kMarkerType = PKT_BLOCK_LIST;

  void SetUp() override {
    DialogFixture::SetUp();
    clock_.emplace();
    NetResolverReset();
    NetResolverSetOverride(true);
    ConnMgrSimReset();
    ASSERT_TRUE(gw.Start());
    NetResolverMap("gw.test", 25, gw.Port());
    main = std::make_unique<CMainDlg>();
    ASSERT_TRUE(main->Create(IDD_MAIN, nullptr));
    // The session under test runs as if the splash were over; its end would
    // open the first-run message when a test advances the clock.
    main->KillTimer(CMainDlg::kTimerSplash);
    notify = std::make_unique<Listener>();
    // The marker is a type the main window drops on arrival; the tests let
    // it through, and only it.
    main->Session().Transport().SetUnsolicitedTypeFilter(
        [](short type) { return type == kMarkerType || CPacketDispatcher::TakesType(type); });
    main->Session().Transport().SetMode(TRANSPORT_TCP);
    main->Session().Transport().SetNotifyWindow(notify->GetSafeHwnd());
    main->Session().Transport().Connect(u"gw.test", 25);
    ASSERT_TRUE(PollUntil([&] {
      Pump();
      return !notify->Of(WM_GATEWAY_CONNECTED).empty();
    }));
    ASSERT_TRUE(gw.WaitForConnections(1));
  }

  void TearDown() override {
    screens.clear();
    login.reset();
    contacts.reset();
    main.reset();
    notify.reset();
    gw.Stop();
    NetResolverReset();
    ConnMgrSimReset();
    clock_.reset();
    DialogFixture::TearDown();
  }

  HWND Main() const { return main->GetSafeHwnd(); }
  CContactStore& Store() { return main->Session().Contacts(); }
  CPacketDispatcher& Dispatcher() { return main->GetDispatcher(); }

  static bool PollUntil(const std::function<bool()>& done, int capMs = kCapMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Handles everything queued for the test thread (modal boxes run their
  // loops inside).
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  // The gateway sends the packets, each announced to the main window, but
  // nothing is handled yet: the test pumps (or runs a box) next.
  void Deliver(const std::vector<CPacket>& packets) {
    for (const CPacket& p : packets) ASSERT_TRUE(gw.SendUnsolicited(p));
    ASSERT_TRUE(gw.SendUnsolicited(CPacket(kMarkerType, nullptr)));
    // The packets arrive in order: once the marker is queued, so is (or was
    // dropped) every packet before it.
    std::vector<CPacket> marker;
    ASSERT_TRUE(PollUntil([&] {
      main->Session().Transport().TakePackets(Main(), kMarkerType, 0, marker);
      return !marker.empty();
    }));
    ASSERT_EQ(marker.size(), 1u);
  }
  void Deliver(const CPacket& packet) { Deliver(std::vector<CPacket>{packet}); }

  // Delivers and handles.
  void Handle(const std::vector<CPacket>& packets) {
    Deliver(packets);
    Pump();
  }
  void Handle(const CPacket& packet) { Handle(std::vector<CPacket>{packet}); }

  // Rows still waiting in the incoming queue for the main window.
  std::size_t Waiting(short type) {
    std::vector<CPacket> taken;
    // Look without taking: take them and put them back.
    main->Session().Transport().TakePackets(Main(), type, 0, taken);
    for (const CPacket& p : taken) main->Session().Transport().PushIncoming(p);
    return taken.size();
  }

  FakeContactsScreen& OpenContactsScreen() {
    contacts = std::make_unique<FakeContactsScreen>(Main());
    main->Session().SetContactsWindow(contacts->GetSafeHwnd());
    return *contacts;
  }

  QuestionScreen& OpenScreen() {
    screens.push_back(std::make_unique<QuestionScreen>(main.get()));
    EXPECT_TRUE(screens.back()->Create(IDD_CONTACTS, main.get()));
    return *screens.back();
  }

  FakeLogin& OpenLogin() {
    login = std::make_unique<FakeLogin>(main.get());
    EXPECT_TRUE(login->Create(IDD_LOGIN, main.get()));
    return *login;
  }

  std::optional<core::ScopedVirtualClock> clock_;
  gateway::TcpGateway gw;
  std::unique_ptr<CMainDlg> main;
  std::unique_ptr<Listener> notify;
  std::unique_ptr<FakeContactsScreen> contacts;
  std::unique_ptr<FakeLogin> login;
  std::vector<std::unique_ptr<QuestionScreen>> screens;
};

}  // namespace dispatch_test
