// The request queue on its own: transaction ids, the keep-alive, the
// hand-over of pages and images, the reply wait and how replies match the
// in-flight request. No thread and no connection.

#include "net/request_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/sync.h"
#include "core/window.h"
#include "net/packet_types.h"
#include "net/send_buffer.h"
#include "support/file_text.h"
#include "support/temp_device_root.h"

namespace {

class RequestQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { sendEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr); }
  void TearDown() override { CloseHandle(sendEvent); }

  static CPacket Packet(short type, HWND window = nullptr, short id = 0) {
    CPacket p(type, window);
    p.SetId(id);
    return p;
  }

  RequestQueue::Dispatch Take(bool tcp = true, bool loggedIn = false, DWORD now = 0) {
    RequestQueue::DispatchRules rules;
    rules.tcp = tcp;
    rules.keepAlive = loggedIn;
    rules.idleMs = tcp ? 60000 : 5000;
    rules.nowMs = now;
    rules.sendEvent = sendEvent;
    rules.handOver = [this](const CPacket& p) { handedOver.push_back(p.GetType()); };
    return q.TakeNext(rules, buffer);
  }

  // Sends and answers: the next request goes out and its wait ends.
  short SendOne(short type) {
    q.Push(Packet(type, window));
    const auto d = Take();
    q.EndWait();
    q.CountDispatch();
    return d.id;
  }

  RequestQueue q;
  HANDLE sendEvent = nullptr;
  HWND window = reinterpret_cast<HWND>(0x10);
  SendBuffer buffer{1024};
  std::vector<short> handedOver;
};

TEST_F(RequestQueueTest, IdsRunFromOneTo32767AndStartAgain) {
  EXPECT_EQ(1, SendOne(PKT_GET_HELP));
  EXPECT_EQ(2, SendOne(PKT_GET_HELP));
  q.SeedDispatchCount(32766);
  EXPECT_EQ(32767, SendOne(PKT_GET_HELP));
  EXPECT_EQ(1, SendOne(PKT_GET_HELP));
}

TEST_F(RequestQueueTest, RequestsGoInOrderSerializedWithTheirNumbers) {
  CPacket help = Packet(PKT_GET_HELP, window);
  CPacketField f;
  f.InitInt(1, 1);
  help.AddField(f);
  q.Push(help);
  q.Push(Packet(PKT_LOGOUT, reinterpret_cast<HWND>(0x20)));
  EXPECT_EQ(1u, q.LastRequestNumber(window));
  EXPECT_EQ(2u, q.LastRequestNumber(reinterpret_cast<HWND>(0x20)));
  EXPECT_EQ(0u, q.LastRequestNumber(nullptr));
  EXPECT_TRUE(q.IsSending());

  const auto d = Take();
  EXPECT_EQ(RequestQueue::Taken::kRequest, d.taken);
  EXPECT_EQ(PKT_GET_HELP, d.type);
  // The worked example of the wire form: PKT_GET_HELP, id 1, field 1 = 1.
  const std::vector<BYTE> wire = {2, 0, 7, 0, 1, 0, 0, 0, 10, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1};
  ASSERT_EQ(wire.size(), d.bytes);
  EXPECT_EQ(wire, std::vector<BYTE>(buffer.Data(), buffer.Data() + d.bytes));
  EXPECT_TRUE(q.IsPending());  // the wait starts before the first byte goes
  EXPECT_EQ(window, q.InFlightWindow());
  EXPECT_EQ(1u, q.OutgoingCount());
}

TEST_F(RequestQueueTest, AnIdleSessionKeepsItselfAlive) {
  // Not logged in: nothing to send, and the send event is reset.
  EXPECT_EQ(RequestQueue::Taken::kNothing, Take(true, false, 100000).taken);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(sendEvent, 0));
  // Logged in but not idle for long enough.
  q.Dispatched(50000);
  EXPECT_EQ(RequestQueue::Taken::kNothing, Take(true, true, 110000).taken);
  // TCP: a ping without window, with the next id.
  auto d = Take(true, true, 110001);
  EXPECT_EQ(RequestQueue::Taken::kRequest, d.taken);
  EXPECT_EQ(PKT_PING, d.type);
  EXPECT_EQ(nullptr, q.InFlightWindow());
  EXPECT_EQ(9u, d.bytes);
  q.EndWait();
  q.CountDispatch();
  // HTTP: the last request becomes the poll, keeping its id and window.
  q.Push(Packet(PKT_GET_HELP, window));
  d = Take(false, true, 110001);
  const short id = d.id;
  q.Dispatched(110001);
  d = Take(false, true, 115002);
  EXPECT_EQ(PKT_HTTP_POLL, d.type);
  EXPECT_EQ(id, d.id);
  EXPECT_EQ(window, q.InFlightWindow());
  EXPECT_EQ(0u, d.bytes);  // a poll has no body
}

TEST_F(RequestQueueTest, ANewPageReplacesWaitingPagesAndImagesHereAndElsewhere) {
  q.Push(Packet(PKT_FETCH_IMAGE, window));
  q.Push(Packet(PKT_GET_HELP, window));
  q.Push(Packet(PKT_FETCH_PAGE, window));
  q.Push(Packet(PKT_FETCH_IMAGE, window));
  int droppedElsewhere = 0;
  q.Push(Packet(PKT_FETCH_PAGE, window), [&] { ++droppedElsewhere; });
  EXPECT_EQ(1, droppedElsewhere);
  EXPECT_EQ(2u, q.OutgoingCount());

  // Pages and images are handed over, not sent, and are no dispatch.
  EXPECT_EQ(PKT_GET_HELP, Take().type);
  q.DoneSending();
  q.EndWait();
  q.CountDispatch();
  const auto d = Take();
  EXPECT_EQ(RequestQueue::Taken::kHandedOver, d.taken);
  EXPECT_EQ(std::vector<short>{PKT_FETCH_PAGE}, handedOver);
  EXPECT_EQ(2, d.id);
  EXPECT_FALSE(q.IsSending());
}

TEST_F(RequestQueueTest, RepliesMatchTheInFlightRequest) {
  q.Push(Packet(PKT_GET_CONTACT_LIST, window));
  const short id = Take().id;
  using M = RequestQueue::Match;
  EXPECT_EQ(M::kAnswer, q.MatchTcp(Packet(PKT_CONTACT, nullptr, id)).match);
  EXPECT_EQ(M::kUnsolicited, q.MatchTcp(Packet(PKT_MESSAGE, nullptr, 0)).match);
  EXPECT_EQ(M::kUnsolicited,
            q.MatchTcp(Packet(PKT_MESSAGE, nullptr, static_cast<short>(id + 1))).match);  // pending, other id
  const auto r = q.MatchTcp(Packet(PKT_GROUP, nullptr, id));
  EXPECT_EQ(window, r.window);
  EXPECT_EQ(PKT_GET_CONTACT_LIST, r.requestType);
  EXPECT_EQ(1u, r.requestNumber);

  // A row keeps the wait; the end of the list ends it, and a later reply is late.
  q.EndWaitOnFinalReply(Packet(PKT_CONTACT, nullptr, id));
  EXPECT_TRUE(q.IsPending());
  q.EndWaitOnFinalReply(Packet(PKT_CONTACT_LIST_END, nullptr, id));
  EXPECT_FALSE(q.IsPending());
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(q.ReplyEvent(), 0));
  EXPECT_EQ(M::kLate, q.MatchTcp(Packet(PKT_CONTACT, nullptr, id)).match);
  EXPECT_EQ(M::kUnsolicited, q.MatchTcp(Packet(PKT_MESSAGE, nullptr, -3)).match);
  // Over HTTP the id alone decides.
  EXPECT_EQ(M::kAnswer, q.MatchHttp(Packet(PKT_CONTACT, nullptr, id)).match);
  EXPECT_EQ(M::kUnsolicited, q.MatchHttp(Packet(PKT_CONTACT, nullptr, 0)).match);
}

TEST_F(RequestQueueTest, TheAnswerToAKeepAlivePingOnlyEndsTheWait) {
  q.Dispatched(0);
  const short id = Take(true, true, 60001).id;
  ASSERT_TRUE(q.IsPending());
  EXPECT_EQ(RequestQueue::Match::kPingAnswer, q.MatchTcp(Packet(PKT_PING_REPLY, nullptr, id)).match);
  EXPECT_FALSE(q.IsPending());
  EXPECT_FALSE(q.EndWaitIfPending());
}

TEST(FinalReply, DependsOnTheRequestForGroupsAndContacts) {
  struct Case {
    short request;
    short reply;
    bool final;
  };
  for (const Case& c : {Case{PKT_GET_HELP, PKT_ERROR, true}, Case{PKT_GET_ROOMS, PKT_ROOM_PAGES, true},
                        Case{PKT_ADD_GROUP, PKT_GROUP, true}, Case{PKT_GET_CONTACT_LIST, PKT_GROUP, false},
                        Case{PKT_ADD_CONTACT, PKT_CONTACT, true}, Case{PKT_UPDATE_CONTACT, PKT_CONTACT, true},
                        Case{PKT_ALLOW_CONTACT_REQUEST, PKT_CONTACT, true},
                        Case{PKT_GET_CONTACT_LIST, PKT_CONTACT, false}, Case{PKT_GET_ROOMS, PKT_ROOM, false}}) {
    SCOPED_TRACE(::testing::Message() << c.request << " <- " << c.reply);
    EXPECT_EQ(c.final, RequestQueue::IsFinalReply(c.request, c.reply));
  }
}

TEST_F(RequestQueueTest, UnsolicitedTypesPassTheFilterWhenOneIsSet) {
  EXPECT_TRUE(q.TakesUnsolicited(PKT_MESSAGE));
  q.SetUnsolicitedTypeFilter([](short type) { return type == PKT_MESSAGE; });
  EXPECT_TRUE(q.TakesUnsolicited(PKT_MESSAGE));
  EXPECT_FALSE(q.TakesUnsolicited(PKT_ALERT));
}

}  // namespace

namespace {

// The receiving side's wait for room in a full incoming queue, and how it
// ends: packets of closed windows make room at once; otherwise it waits,
// and gives up (with a log line, the packet not queued) when its stream is
// gone or the time runs out. Nothing is dropped without a line.
TEST(IncomingHold, EndsByRoomOrGivesUpWithALogLine) {
  struct Case {
    const char* name;
    bool ownerClosed;  // the full queue's packets belong to a closed window
    bool streamGone;
    RequestQueue::Held held;
    const char* logged;
  } cases[] = {
      {"closed window's packets make room", true, false, RequestQueue::Held::kQueued,
       "Incoming queue: 3 packets dropped: their windows are closed"},
      {"stream gone", false, true, RequestQueue::Held::kStreamGone,
       "packet of type 402, id 7 dropped: its connection is gone"},
      {"no room in time", false, false, RequestQueue::Held::kTooLong,
       "packet of type 402, id 7 dropped: no room in the incoming queue in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::ScopedVirtualClock clock;
    test_support::TempDeviceRoot root;
    const HWND busy = CreateWindowEx(0, nullptr, u"busy", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const HWND asking = CreateWindowEx(0, nullptr, u"asking", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    RequestQueue q;
    q.SetIncomingLimits(3, IncomingQueue::kDefaultMaxBytes);
    for (int i = 0; i < 3; ++i) q.PushIncoming(CPacket(PKT_MESSAGE, busy));
    if (c.ownerClosed) DestroyWindow(busy);
    RequestQueue::Hold hold;
    hold.mostMs = 0;  // time is up at once: the wait gives up instead of blocking the test
    hold.stillWanted = [&] { return !c.streamGone; };
    CPacket row(PKT_CONTACT, asking);
    row.SetId(7);
    EXPECT_EQ(c.held, q.PushIncomingHeld(row, hold));
    std::vector<CPacket> taken;
    q.TakePackets(asking, PKT_CONTACT, 7, taken);
    EXPECT_EQ(c.held == RequestQueue::Held::kQueued ? 1u : 0u, taken.size());
    const std::string log = test_support::ReadFileText(root.path() / "bugfile.txt");
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    DestroyWindow(asking);
    if (!c.ownerClosed) DestroyWindow(busy);
  }
}

// A full queue holds the receiving side until a window takes its packets:
// the packet goes in then, and not before.
TEST(IncomingHold, WaitsUntilAWindowTakesItsPackets) {
  core::ScopedVirtualClock clock;
  const HWND w = CreateWindowEx(0, nullptr, u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RequestQueue q;
  q.SetIncomingLimits(2, IncomingQueue::kDefaultMaxBytes);
  q.PushIncoming(CPacket(PKT_CONTACT, w));
  q.PushIncoming(CPacket(PKT_CONTACT, w));
  std::atomic<bool> done{false};
  RequestQueue::Held held = RequestQueue::Held::kStopped;
  core::Thread receiver([&] {
    RequestQueue::Hold hold;
    hold.mostMs = 90000;
    held = q.PushIncomingHeld(CPacket(PKT_CONTACT_LIST_END, w), hold);
    done = true;
  });
  // Held: the time-out is its only way on, and the clock does not move.
  ASSERT_TRUE(clock->AwaitTimedWaiters(1));
  EXPECT_FALSE(done.load());
  std::vector<CPacket> rows;
  q.TakePackets(w, PKT_CONTACT, 0, rows, 1);
  receiver.Join();
  EXPECT_EQ(RequestQueue::Held::kQueued, held);
  EXPECT_EQ(2u, q.IncomingCount());
  DestroyWindow(w);
}

// A packet held while its stream was closed takes no room made after the
// close (a new session's, say): it is given up, logged, and nothing of the
// old stream goes in.
TEST(IncomingHold, APacketWhoseStreamClosedWhileHeldTakesNoRoomMadeAfter) {
  core::ScopedVirtualClock clock;
  test_support::TempDeviceRoot root;
  const HWND w = CreateWindowEx(0, nullptr, u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RequestQueue q;
  q.SetIncomingLimits(1, IncomingQueue::kDefaultMaxBytes);
  q.PushIncoming(CPacket(PKT_MESSAGE, w));
  std::atomic<bool> open{true};
  RequestQueue::Held held = RequestQueue::Held::kQueued;
  core::Thread receiver([&] {
    RequestQueue::Hold hold;
    hold.mostMs = 90000;
    hold.stillOpen = [&] { return open.load(); };
    held = q.PushIncomingHeld(CPacket(PKT_MESSAGE, w), hold);
  });
  ASSERT_TRUE(clock->AwaitTimedWaiters(1));
  open = false;
  q.ClearIncoming("a new session begins");
  receiver.Join();
  EXPECT_EQ(RequestQueue::Held::kStreamGone, held);
  EXPECT_EQ(0u, q.IncomingCount());
  const std::string log = test_support::ReadFileText(root.path() / "bugfile.txt");
  EXPECT_NE(std::string::npos, log.find("packet of type 500, id 0 dropped: its connection is gone")) << log;
  DestroyWindow(w);
}

}  // namespace
