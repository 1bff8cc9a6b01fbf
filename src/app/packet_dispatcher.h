#pragma once

// CPacketDispatcher: what the main dialog does with the packets that reach
// it without a screen waiting for them: packets the gateway sends on its
// own, and replies whose request's wait has already ended. It keeps the
// contact store and the pending-notification queues current, shows server
// alerts and IM-gateway notices over the screen in front, forwards chat
// traffic and presence to the contact list screen while it is open, ends a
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

class CMainDlg;
class CPacket;
class CSession;

// The last incoming VoIP call offer, as the gateway sent it.
struct IncomingCallOffer {
  CString caller;            // field 1
  CString callerDetail;      // field 2
  int sipServerId = 0;       // field 3
  CString sipServerAddress;  // field 4
  int callKind = 0;          // field 5, 16 bits as the call flow reads it
};

// The VoIP engine's state and operations as the dispatcher reads and drives
// them. The engine fills in the operations when it starts; until then the
// defaults stand for a device on which no VoIP call can begin: no call
// dialog, no SIP identity, nothing to unregister, and the phone's active
// call count read from the system state.
struct VoipDispatchState {
  HWND m_hVoipCallDlg = nullptr;
  int m_callMode = 0;
  int m_registering = 0;
  int m_sipServerId = 0;
  CString m_sipServer;
  IncomingCallOffer m_incomingCall;

  std::function<void()> VoIP_Unregister;
  std::function<int()> VoIP_Register;       // 1 ok
  std::function<int()> BuildSipIdentity;    // 1 ok
  std::function<int()> GetActiveCallCount;  // phone calls in progress
  std::function<bool()> HasSipServers;      // the session's SIP server list is not empty

  // Set once the VoIP engine runs; it then owns the call state above.
  // A PKT_OK or PKT_ERROR for the main window goes to the engine, which
  // takes it when it answers its own request (true); any other such reply
  // is dropped. An offer that passed the checks is handed over whole.
  std::function<bool(WPARAM, LPARAM)> OnGatewayReply;
  std::function<void(const IncomingCallOffer&)> OnIncomingOffer;
  std::function<bool()> CallWindowOpen;
};

class CPacketDispatcher {
 public:
  // The VoIP engine's timer on the main dialog: the call the gateway places
  // after a PKT_OK must begin within this time.
  static constexpr UINT_PTR kTimerVoipCall = 6;
  static constexpr UINT kVoipCallWaitMs = 60000;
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

  // Part of the main dialog's session reset: the VoIP call state and any
  // alert still waiting to be shown are dropped.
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

  void VoipUnregister();

  // The session's state, through the main dialog that owns both.
  CSession& Session();

  CMainDlg& m_main;
  VoipDispatchState m_voip;
  std::deque<WaitingBox> m_waitingBoxes;
  bool m_showingBox = false;
};
