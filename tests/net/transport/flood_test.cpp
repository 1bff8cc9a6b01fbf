// A gateway flooding the client: a million packets routed to the main
// window while its thread handles them as the dispatcher does, takes keys
// and stays in bounds: its posted queue holds a few notices, not one per
// packet; the incoming queue keeps to its bound; every key is handled
// within one turn; every chat message arrives; and the packets no window
// waits for are logged as counts, not line by line.

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/input.h"
#include "support/temp_device_root.h"
#include "transport_fixture.h"

namespace {

constexpr short kUnwantedType = 777;

std::string Wire(const CPacket& p) {
  std::string out(p.GetTotalSize(), '\0');
  p.Serialize(reinterpret_cast<BYTE*>(out.data()), out.size());
  return out;
}

std::string ReadLog(const test_support::TempDeviceRoot& root) {
  std::ifstream log(root.path() / "bugfile.txt");
  return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The main window as the dispatcher is: every WM_PACKET_ARRIVED takes the
// rows of its type and id. It also takes keys, and watches the queues.
class FloodedMain : public core::WindowHandler {
 public:
  explicit FloodedMain(CTransport& t) : t_(t) {}

  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    maxPosted = std::max(maxPosted, core::PostedMessageCount(GetCurrentThreadId()));
    maxIncoming = std::max(maxIncoming, t_.IncomingCount());
    switch (msg) {
      case WM_PACKET_ARRIVED: {
        ++sinceKey;
        std::vector<CPacket> rows;
        t_.TakePackets(hwnd, static_cast<short>(wParam), static_cast<short>(LOWORD(lParam)), rows);
        for (const CPacket& row : rows) {
          if (row.GetType() == PKT_PRESENCE) ++presence;
          if (row.GetType() == PKT_MESSAGE) senders.push_back(row.GetField(2).GetString().ToUtf8());
          if (row.GetType() == PKT_ALERT) done = true;  // the end of the flood
        }
        return 0;
      }
      case WM_KEYDOWN:
        ++keysHandled;
        worstKeyWait = std::max(worstKeyWait, sinceKey);
        return 0;
      case WM_MAIL_COUNT:
        mailCount = static_cast<int>(wParam);
        return 0;
      default:
        return core::CallClassProc(hwnd, msg, wParam, lParam);
    }
  }

  std::size_t maxPosted = 0;
  std::size_t maxIncoming = 0;
  std::size_t presence = 0;
  std::vector<std::string> senders;
  int mailCount = -1;
  int keysHandled = 0;
  int sinceKey = 0;  // notices handled since the last key was pressed
  int worstKeyWait = 0;
  bool done = false;

 private:
  CTransport& t_;
};

class FloodTest : public TransportTest {
 protected:
  static CPacket Presence(int contact) { return WithInt(Packet(PKT_PRESENCE), 1, contact); }
  static CPacket Message(const char16_t* sender) {
    CPacket p = Packet(PKT_MESSAGE);
    CPacketField f;
    f.InitString(2, sender);
    p.AddField(f);
    return p;
  }
};

TEST_F(FloodTest, AMillionPacketsKeepTheQueuesSmallAndTheKeysAnswered) {
  test_support::TempDeviceRoot root;
  ASSERT_TRUE(Connect());
  FloodedMain handler(t);
  HWND flooded =
      core::CreateWindowWithHandler(&handler, 0, nullptr, u"main", WS_VISIBLE, {0, 0, 240, 320}, nullptr, 0, nullptr);
  ASSERT_TRUE(flooded);
  SetActiveWindow(flooded);
  SetFocus(flooded);
  t.SetMainWindow(flooded);
  t.SetUnsolicitedTypeFilter([](short type) { return type != kUnwantedType; });

  constexpr int kFlood = 1000000;
  constexpr int kMarkers = 7;
  constexpr int kLateEvery = 10;       // replies whose wait has ended
  constexpr int kUnwantedEvery = 100;  // a type the main window never takes
  constexpr int kMailEvery = 1000;     // the new-mail count, growing
  std::size_t routedPresence = 0;
  std::size_t late = 0;
  std::size_t unwanted = 0;
  int lastMail = -1;
  // The gateway writes as fast as the client reads, in large writes; an
  // alert closes the flood.
  core::Thread sender([&] {
    const std::string presence = Wire(Presence(42));
    const std::string reply = Wire(Packet(PKT_OK, nullptr, 55));
    const std::string odd = Wire(Packet(kUnwantedType));
    std::string chunk;
    for (int i = 0; i < kFlood; ++i) {
      if (i % (kFlood / kMarkers) == kFlood / kMarkers / 2) {
        const std::u16string name =
            u"marker-" + std::u16string(1, static_cast<char16_t>(u'0' + i / (kFlood / kMarkers)));
        chunk += Wire(Message(name.c_str()));
      } else if (i % kLateEvery == 5) {
        chunk += reply;
        ++late;
      } else if (i % kMailEvery == 9) {
        chunk += Wire(WithInt(Packet(PKT_MAIL_COUNT), 1, i));
        lastMail = i;
      } else if (i % kUnwantedEvery == 7) {
        chunk += odd;
        ++unwanted;
      } else {
        chunk += presence;
        ++routedPresence;
      }
      if (chunk.size() >= 256 * 1024) {
        ASSERT_TRUE(gw.SendRaw(chunk));
        chunk.clear();
      }
    }
    chunk += Wire(Packet(PKT_ALERT));
    ASSERT_TRUE(gw.SendRaw(chunk));
  });

  // The UI thread's loop. A key is pressed whenever the last one has been
  // handled, a few notices later.
  int keysPressed = 0;
  MSG m;
  // Far past what the test allows: the loop stops there rather than spend
  // minutes on a queue of a million notices.
  constexpr std::size_t kGiveUpPosted = 10000;
  while (!handler.done && handler.maxPosted < kGiveUpPosted) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    DispatchMessage(&m);
    if (keysPressed == handler.keysHandled && handler.sinceKey >= 3) {
      handler.sinceKey = 0;
      core::InjectKey(VK_DOWN, core::KeyState::Down);
      ++keysPressed;
    }
  }
  if (!handler.done) t.Shutdown();  // lets the receiving side go
  if (!handler.done) gw.Stop();     // and the gateway's writes
  sender.Join();
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);

  EXPECT_LE(handler.maxPosted, 8u) << "one notice per packet";
  EXPECT_LE(handler.maxIncoming, IncomingQueue::kDefaultMaxPackets);
  EXPECT_EQ(handler.presence, routedPresence);
  EXPECT_EQ(0u, t.IncomingCount());
  EXPECT_EQ(handler.mailCount, lastMail) << "the newest mail count";
  EXPECT_EQ(handler.keysHandled, keysPressed);
  EXPECT_GT(keysPressed, 0);
  EXPECT_LE(handler.worstKeyWait, 33) << "a key waited longer than one turn";
  ASSERT_EQ(handler.senders.size(), static_cast<std::size_t>(kMarkers));
  for (int i = 0; i < kMarkers; ++i) EXPECT_EQ(handler.senders[i], "marker-" + std::to_string(i));

  // The drops: the first one at once, what it was; the rest as counts with
  // the next ageing tick, not a line per packet.
  std::string log = ReadLog(root);
  EXPECT_EQ(1u, CountOf(log, "Received packets dropped")) << log.substr(0, 2000);
  EXPECT_NE(std::string::npos, log.find("1 reply whose wait had ended (type 1, id 55, window 0x0)")) << log;
  clock->Advance(CTransport::kAgeingPeriodMs);
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  log = ReadLog(root);
  EXPECT_EQ(2u, CountOf(log, "Received packets dropped")) << log.substr(0, 2000);
  EXPECT_NE(
      std::string::npos,
      log.find(std::to_string(late - 1) + " replies whose wait had ended (the first: type 1, id 55, window 0x0); " +
               std::to_string(unwanted) + " unasked packets of types nobody takes (the first: type 777, id 0"))
      << log;
  DestroyWindow(flooded);
}

// Chat messages nobody took age out with a log line that says what they
// were, the first few with their senders, the rest counted.
TEST_F(FloodTest, MessagesNobodyTookAreLoggedWithTheirSenders) {
  test_support::TempDeviceRoot root;
  ASSERT_TRUE(Connect());
  for (const char16_t* sender : {u"ann", u"ben", u"cy", u"di", u"ed"}) ASSERT_TRUE(gw.SendUnsolicited(Message(sender)));
  ASSERT_TRUE(PollUntil([&] { return t.IncomingCount() == 5; }));
  for (int tick = 0; tick < 3; ++tick) {
    clock->Advance(CTransport::kAgeingPeriodMs);
    Pump();
  }
  EXPECT_EQ(0u, t.IncomingCount());
  const std::string log = ReadLog(root);
  const std::size_t line = log.find("Incoming queue: 5 packets removed: no window took them in time: type 500, id 0, ");
  ASSERT_NE(std::string::npos, line) << log;
  const std::string rest = log.substr(line, log.find('\n', line) - line);
  for (const char* part : {"from \"ann\"; type 500", "from \"ben\"; type 500", "from \"cy\"; and 2 more"}) {
    EXPECT_NE(std::string::npos, rest.find(part)) << part << " in " << rest;
  }
}

// Rows that arrive while their window is busy share one notice; a window
// that takes a few rows per notice is told again while rows are left, so
// it still takes every row, in order.
TEST_F(FloodTest, AWindowTakingAFewRowsAtATimeIsToldAgainUntilAllAreTaken) {
  ASSERT_TRUE(Connect());
  constexpr int kRows = 25;
  constexpr std::size_t kPerTake = 4;
  for (int i = 0; i < kRows; ++i) ASSERT_TRUE(gw.SendUnsolicited(Presence(i)));
  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_ALERT)));  // a marker behind them
  ASSERT_TRUE(PollUntil([&] { return t.IncomingCount() == kRows + 1; }));
  std::vector<int> taken;
  int notices = 0;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.hwnd != main || m.message != WM_PACKET_ARRIVED || static_cast<short>(m.wParam) != PKT_PRESENCE) continue;
    ++notices;
    std::vector<CPacket> rows;
    t.TakePackets(main, PKT_PRESENCE, 0, rows, kPerTake);
    for (const CPacket& row : rows) taken.push_back(row.GetField(1).GetInt());
  }
  std::vector<int> all(kRows);
  for (int i = 0; i < kRows; ++i) all[i] = i;
  EXPECT_EQ(taken, all);
  EXPECT_EQ(notices, static_cast<int>((kRows + kPerTake - 1) / kPerTake));
}

}  // namespace
