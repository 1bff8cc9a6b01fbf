#pragma once

// CPacketDispatcher: what the main dialog does with the packets that reach
// it without a screen waiting for them: packets the gateway sends on its
// own, and replies whose request's wait has already ended. It keeps the
// contact store and the pending-notification queues current, shows server
// alerts and IM-gateway notices over the screen in front, forwards chat
// traffic and presence to the contact list screen while it is open (chat
// traffic that comes before it opens is kept for it), ends a
// session the gateway ended and starts the answer to an incoming VoIP call.
// Types it does not handle stay in the transport's incoming queue, which
// ages them out.
//
// It belongs to the main dialog and runs on the UI thread, from the main
// dialog's WM_PACKET_ARRIVED handler. It may be re-entered: showing an alert
// runs a modal loop in which more packets arrive, so no handler keeps rows
// or iterators across a box.

#include <deque>
#include <functional>
#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "net/session_decoders.h"

class CMainDlg;
class CPacket;
class CSession;

// What the dispatcher needs of the VoIP engine. The main dialog fills it in
// once the engine runs (it always does while the session lives) and empties
// it before the engine stops. Without an engine no VoIP call can begin: a
// late PKT_OK or PKT_ERROR is dropped and an offer is left to age out.
struct VoipDispatchState {
  // A PKT_OK or PKT_ERROR for the main window goes to the engine, which
  // takes it when it answers its own request (true); any other such reply
  // is dropped.
  std::function<bool(WPARAM, LPARAM)> OnGatewayReply;
  // An offer that passed the checks (Wi-Fi, no phone call, no call window),
  // decoded.
  std::function<void(const IncomingVoipCall&)> OnIncomingOffer;
  std::function<bool()> CallWindowOpen;
  // Phone calls in progress; by default read from the system state.
  std::function<int()> GetActiveCallCount;
};

class CPacketDispatcher {
 public:
  // Alerts and notices wait their turn; more than this many waiting (a
  // flood) are dropped.
  static constexpr std::size_t kMaxWaitingBoxes = 16;

  explicit CPacketDispatcher(CMainDlg& main);
  CPacketDispatcher(const CPacketDispatcher&) = delete;
  CPacketDispatcher& operator=(const CPacketDispatcher&) = delete;

  // True for the types the main window takes when they come unasked (its
  // own handlers, and the chat traffic and presence it forwards); the
  // transport drops every other unsolicited type on arrival.
  static bool TakesType(short type);

  // The main dialog's WM_PACKET_ARRIVED: wParam the packet type, lParam the
  // transaction id in its low 16 bits.
  LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);

  VoipDispatchState& Voip() { return m_voip; }
  const VoipDispatchState& Voip() const { return m_voip; }

  // Part of the main dialog's session reset: any alert still waiting to be
  // shown is dropped.
  void ResetSession();

 private:
  enum class BoxKind { kAlert, kNotice };
  struct WaitingBox {
    BoxKind kind = BoxKind::kAlert;
    int level = 0;  // alerts
    CString title;  // notices
    CString text;
  };

  // Moves this window's rows of the type and id out of the incoming queue.
  std::vector<CPacket> TakeRows(short type, short id);
  // The contact list screen's window while it exists, else null.
  HWND ContactsScreen() const;
  void Forward(HWND target, WPARAM wParam, LPARAM lParam) const;

  void OnError(short id, LPARAM lParam);
  void OnOk(short id, LPARAM lParam);
  void OnAlert(short id);
  void OnImStatus(short id);
  void OnSessionEnded(short id);
  void OnGroup(short id);
  void OnContact(short id, LPARAM lParam);
  void OnPresence(short id, WPARAM wParam, LPARAM lParam);
  // Forwarded to the contact list screen, or kept for it until it opens.
  void OnChatTraffic(short type, short id, WPARAM wParam, LPARAM lParam);
  void OnContactRequest(short id);
  void OnFileReceived(short id);
  void OnVoipIncoming(short id);
  void OnMenuEntry(short id);
  void OnEmoticonList(short id);

  // Shows the box now, or after the one being shown is closed. Boxes are
  // shown one after the other, never one inside the other's modal loop, so
  // a flood of alerts cannot nest loops without bound.
  void QueueBox(WaitingBox box);
  void ShowWaitingBoxes();

  // The session's state, through the main dialog that owns both.
  CSession& Session();

  CMainDlg& m_main;
  VoipDispatchState m_voip;
  std::deque<WaitingBox> m_waitingBoxes;
  bool m_showingBox = false;
};
