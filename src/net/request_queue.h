#pragma once

// RequestQueue: the transport's requests and replies. Requests wait in the
// outgoing queue, first in first out, each with the client's own request
// number; the send thread takes them one at a time as the in-flight
// request, with the next transaction id. Over TCP the in-flight request
// waits for its final reply (the pending flag and the reply event). Replies
// are matched against the in-flight request, and what a window is to take
// waits in the incoming queue until it takes it or it ages out.
//
// Two locks, each guarding only what its type holds: m_state (the outgoing
// queue, the numbers, the in-flight request, the wait and the dispatch
// count) and m_incoming (the incoming queue). A caller never holds one
// while it takes the other, except that a hand-over callback runs under
// m_state (it may take the downloader's lock, which takes nothing else).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/guarded.h"
#include "core/sync.h"
#include "core/win_types.h"
#include "net/incoming_queue.h"
#include "net/packet.h"

class SendBuffer;

class RequestQueue {
 public:
  // How a received packet relates to the in-flight request.
  enum class Match {
    kAnswer,       // answers the in-flight request: goes to its window
    kPingAnswer,   // answers the keep-alive ping (TCP): the wait has ended, nothing else
    kLate,         // a reply whose wait has ended (TCP): dropped
    kUnsolicited,  // the gateway's own: goes to the main window
  };
  struct Routing {
    Match match = Match::kUnsolicited;
    HWND window = nullptr;            // the in-flight request's window
    short requestType = 0;            // the in-flight request's type
    std::uint32_t requestNumber = 0;  // the in-flight request's number
  };

  // How the send thread takes the next request.
  struct DispatchRules {
    bool tcp = true;             // TCP: keep-alive ping, reply wait; HTTP: poll
    bool keepAlive = false;      // logged in: an idle session keeps itself alive
    DWORD idleMs = 0;            // idle after this long without a dispatch
    DWORD nowMs = 0;             // the platform clock now
    HANDLE sendEvent = nullptr;  // reset, under the lock, when nothing is to be sent
    // Page and image requests go here, under the lock, instead of being sent.
    std::function<void(const CPacket&)> handOver;
  };
  enum class Taken {
    kNothing,     // nothing to send now
    kHandedOver,  // a page or image request, given to the hand-over
    kRequest,     // the in-flight request (or the keep-alive) to send
  };
  struct Dispatch {
    Taken taken = Taken::kNothing;
    short type = 0;
    short id = 0;
    // Serialized into the send buffer; 0 for a poll (no body) or a packet
    // the buffer cannot hold.
    std::size_t bytes = 0;
  };

  RequestQueue();
  ~RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // ---- Outgoing ----------------------------------------------------------------------------
  // Appends a copy and gives it the next request number when it has a
  // window. A page request first drops the page and image requests waiting
  // here, and those waiting elsewhere through `dropElsewhere`, which runs
  // with the queue locked (so none is between two queues meanwhile).
  void Push(const CPacket& packet, const std::function<void()>& dropElsewhere = {});
  std::uint32_t LastRequestNumber(HWND window) const;
  std::size_t OutgoingCount() const;
  // A request waits or is on its way (taken and not yet sent).
  bool IsSending() const;
  void Clear();

  // ---- Send thread ------------------------------------------------------------------------------
  // Takes the next request as the in-flight one, with the next transaction
  // id, and serializes it into `buffer` (over TCP its reply wait starts
  // here, before the first byte goes). With nothing queued and the session
  // idle, the keep-alive: over TCP a ping without window, over HTTP the
  // in-flight packet turned into the poll (keeping its id, window and
  // fields). A page or image request goes to the hand-over instead.
  Dispatch TakeNext(const DispatchRules& rules, SendBuffer& buffer);
  // The dispatch is done: its time counts as the last dispatch.
  void Dispatched(DWORD nowMs);
  // The send thread is done with the request (written, or the exchange ended).
  void DoneSending();
  // Counts a dispatch: the next id is (count % 32767) + 1.
  void CountDispatch();
  // For tests: the next dispatch gets the id (count % 32767) + 1.
  void SeedDispatchCount(std::uint32_t count);
  // The in-flight request's window (for the control packets).
  HWND InFlightWindow() const;
  short InFlightType() const;

  // ---- The reply wait (TCP) --------------------------------------------------------------------------
  HANDLE ReplyEvent() const { return m_replyEvent; }
  bool IsPending() const;
  // Ends the wait whatever it was (a close, an abort, a connect). A
  // receiving side held for room looks again whether its stream is still
  // there.
  void EndWait();
  // Ends the wait when one is pending; true when it was.
  bool EndWaitIfPending();
  // Ends the wait when the packet is the in-flight request's final reply.
  void EndWaitOnFinalReply(const CPacket& packet);
  // Whether a reply of this type ends the wait of a request of that type
  // (list rows and the like do not).
  static bool IsFinalReply(short requestType, short replyType);

  // ---- Replies ------------------------------------------------------------------------------------------------
  // Over TCP: an answer needs a pending wait and the in-flight id; the
  // answer to the keep-alive ping ends the wait here. Over HTTP: the
  // in-flight id alone.
  Routing MatchTcp(const CPacket& packet);
  Routing MatchHttp(const CPacket& packet) const;
  // Which types the main window takes unasked (unset: every type).
  void SetUnsolicitedTypeFilter(std::function<bool(short type)> takes);
  bool TakesUnsolicited(short type) const;

  // The incoming queue (bounded; see IncomingQueue).
  //
  // The receiving side waits for room: while the queue is full it holds
  // (so the socket's own flow control holds the gateway) until a window
  // takes its packets or ageing removes some. Packets waiting for windows
  // that are gone are dropped first, with a log line; a window destroyed
  // and every ageing tick wake the hold to look for them. The wait ends
  // without queueing the packet (logged) when the stop event is set, when
  // `stillWanted` says the stream it came from is gone, or after `mostMs`.
  // `stillWanted` is asked whenever there is no room, at every wake and
  // every `lookEveryMs` besides (0: only at wakes): a close by the peer sets
  // no event of ours. A packet that waited takes room made meanwhile only
  // while `stillOpen` (we have not closed its stream since).
  struct Hold {
    HANDLE stopEvent = nullptr;
    DWORD mostMs = 0;
    DWORD lookEveryMs = 0;
    std::function<bool()> stillWanted;  // unset: always
    std::function<bool()> stillOpen;    // unset: always
  };
  enum class Held {
    kQueued,
    kStopped,     // the stop event was set
    kStreamGone,  // the stream the packet came from is gone
    kTooLong,     // no room within mostMs
  };
  Held PushIncomingHeld(const CPacket& packet, const Hold& hold);
  // For a reply wait that must not end a session whose reply may be among
  // the bytes waiting behind our own hold: a mark now, and whether the
  // receiving side is held now or has been since the mark.
  std::uint64_t HoldMark() const { return m_holds.load(); }
  bool HeldSince(std::uint64_t mark) const { return m_holding.load() || m_holds.load() != mark; }
  // For a caller that cannot wait (the thread that takes the packets):
  // makes room by dropping the oldest packets (logged). Returns how many.
  std::size_t PushIncoming(const CPacket& packet);
  // Returns how many packets of that window, type and id still wait.
  std::size_t TakePackets(HWND window, short type, short id, std::vector<CPacket>& out, std::size_t most = SIZE_MAX);
  // Removes what nobody took in time (logged, the first few described);
  // returns how many.
  std::size_t AgeIncoming(LONG periodMs);
  std::size_t IncomingCount() const;
  void SetIncomingLimits(std::size_t maxPackets, std::size_t maxBytes);
  // Drops every packet waiting (logged with `why`).
  void ClearIncoming(const char* why);

 private:
  struct State {
    std::vector<CPacket> outgoing;
    std::uint32_t requestCount = 0;
    std::unordered_map<HWND, std::uint32_t> lastRequestNumber;
    CPacket inFlight;
    bool pending = false;  // a TCP request waits for its final reply
    bool sending = false;  // the send thread holds a request
    std::uint32_t dispatchCount = 0;
    DWORD lastDispatch = 0;
    std::function<bool(short)> unsolicitedTakes;
  };

  Routing RoutingOf(const State& s, Match match) const;
  // Drops the packets of windows that are gone (logged); returns how many.
  std::size_t DropForClosedWindows();
  // Tells a receiving side held for room to look again (with the lock held).
  void RoomMade() { SetEvent(m_roomEvent); }

  Guarded<State> m_state;
  Guarded<IncomingQueue> m_incoming;
  HANDLE m_replyEvent = nullptr;  // manual reset; set when the wait ends
  // Manual reset: reset (under the incoming lock) by a receiving side that
  // found no room, set whenever room may have been made (a take, ageing, a
  // window gone) or the stream the held packet came from may have gone.
  HANDLE m_roomEvent = nullptr;
  // The hold was logged and the queue has not been empty since: a long
  // list that fills the queue again and again is one line, not hundreds.
  std::atomic<bool> m_holdLogged{false};
  // Holds begun and ended so far, and whether one is under way.
  std::atomic<std::uint64_t> m_holds{0};
  std::atomic<bool> m_holding{false};
  // Wakes a hold when a window goes: its packets may be what fills the queue.
  std::uint64_t m_windowGoneListener = 0;
};
