#pragma once

// CVoipEngine: VoIP calls over the RTC client. It keeps no registration
// open: for every call it provisions a profile for one of the service's SIP
// servers, registers, tells the gateway it is ready (or asks it for the
// call), takes the call the gateway's side then places, and unregisters when
// the call or the attempt ends. The session owns it (the main dialog makes
// it and hands it over); it runs on the UI thread and is the RTC client's
// event sink.
//
// What it needs from the application (the main window for its timers and
// the gateway's replies, the transport, the session's account, the screen
// in front, the prompt, the call window and the ring) comes through
// VoipHost, so tests run it with a scripted RTC client and no screens.

#include <functional>
#include <memory>
#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "net/pending_request.h"
#include "net/session_decoders.h"
#include "rtc/rtc_client.h"

class CPacket;
class CTransport;
class CWnd;

// The codes of WM_VOIP_EVENT (wParam), sent to the call form, the prompt
// and the call window.
enum class VoipEvent : int {
  kRegisterFailed = 0,  // no server left to register with (call form)
  kTryingServer = 1,    // lParam: the number of the server now tried, from 1 (call form)
  kCallArrived = 2,     // the gateway's SIP call for an outgoing call arrived (call form)
  kRequestFailed = 3,   // the transport refused the call request (call form)
  kCallEnded = 4,       // the session was disconnected (prompt, call window)
  kGatewayReply = 5,    // lParam: the gateway's reply to the call request, a const CPacket* (call form)
};

enum class VoipMode : int { kNone = 0, kIncoming = 1, kOutgoing = 2 };

struct SipServerEntry {
  int id = 0;
  CString address;
};

// What a provisioning profile carries for one account on one SIP server.
struct SipIdentity {
  CString user;
  CString password;
  CString proxy;  // "server:5099"
  CString uri;    // "user@server:5099"
};

enum class SipIdentityResult {
  kOk,
  kMissing,   // no user name or password
  kTooLong,   // longer than the profile can carry (or no server)
  kUnusable,  // a value the profile cannot carry as it is
};

// The identity for this account on this server. A name or password with a
// control character or broken UTF-16, or a server that is not a host name,
// is refused: the profile would carry other credentials than the user's.
SipIdentityResult MakeSipIdentity(const CString& user, const CString& password, const CString& server,
                                  SipIdentity* out);
// The profile text for an identity; its parse gives the identity back.
CString BuildProvisioningXml(DWORD key, const SipIdentity& identity);

// Why an outgoing call did not start.
enum class VoipStartResult {
  kStarted,
  kNotInitialized,  // "Can not use VoIP."
  kSameAsOrigin,    // the destination is the user's own name
  kEmptyDestination,
  kBusy,             // a registration or call is under way
  kNoServer,         // the login gave no SIP server
  kBadParameters,    // no account or password
  kPasswordTooLong,  // longer than the profile can carry
  kRegisterFailed,   // the profile could not be registered
};

struct VoipHost {
  std::function<HWND()> mainWindow;  // timers 6 and 752, owner of the VoIP requests
  std::function<CTransport*()> transport;
  std::function<CString()> userName;
  std::function<CString()> userPassword;
  std::function<CWnd*()> topDialog;  // the screen in front, or null
  std::function<std::unique_ptr<rtc::IRTCClient>()> createClient;
  // Runs the incoming-call prompt over `owner`: IDOK accepted, else IDCANCEL.
  std::function<int(CWnd* owner, const CString& text)> runPrompt;
  // Runs the call window over `owner` until it closes.
  std::function<void(CWnd* owner)> runCallWindow;
  std::function<void(bool on)> ring;
  std::function<DWORD()> wifiState;
  std::function<DWORD()> activeCallCount;
  std::function<CString()> readSipAddress;
  std::function<void(const CString&)> writeSipAddress;
};

class CVoipEngine : public rtc::IRTCEventNotification {
 public:
  static constexpr UINT_PTR kTimerCallWait = 6;  // the gateway's SIP call must begin
  static constexpr UINT kCallWaitMs = 60000;
  static constexpr UINT_PTR kTimerRegister = 752;  // one registration attempt
  static constexpr UINT kRegisterMs = 15000;
  static constexpr int kSipFieldCapacity = 260;  // user, password, server texts with the terminator
  static constexpr int kProfileAccountMax = 99;
  static constexpr int kProfilePasswordMax = 49;
  static constexpr int kSipPort = 5099;
  // The two requests of an outgoing call (CallKind()): the first asks the
  // gateway for the terms, the confirmed one has it place the call.
  static constexpr int kCallKindFirst = 1;
  static constexpr int kCallKindConfirmed = 2;

  explicit CVoipEngine(VoipHost host);
  virtual ~CVoipEngine();
  CVoipEngine(const CVoipEngine&) = delete;
  CVoipEngine& operator=(const CVoipEngine&) = delete;

  // ---- Life ----
  bool Init();
  void Shutdown();
  // The session ended (logout or lost connection): the call is hung up, the
  // registration dropped, the call state cleared. The client stays, so VoIP
  // works again at the next login.
  void ResetSession();

  // ---- Login ----
  // Reads the login's server text ("id:address;id:address;"); the server
  // that registered last comes first.
  void LoadSipServerList(const CString& serverText);

  // ---- Main dialog ----
  // Timers 6 and 752; false for other ids.
  bool OnTimer(UINT_PTR id);
  // A PKT_OK or PKT_ERROR reached the main window. True when it answered
  // the engine's own request (it is taken then); other replies are left.
  bool OnGatewayReply(WPARAM wParam, LPARAM lParam);
  // A PKT_VOIP_INCOMING offer that passed the main dialog's checks (Wi-Fi,
  // no phone call, no call window).
  void OnIncomingOffer(const IncomingVoipCall& offer);
  // The offer is left for later while a call window is up.
  bool CallWindowOpen() const { return m_voipRtcDlgOpen; }

  // ---- The call form ----
  VoipStartResult StartOutgoingCall(const CString& callee, HWND callForm);
  // "Continue" on the gateway's confirmation: the confirmed request.
  void ConfirmOutgoingCall();
  // The form's progress was cancelled: no further server is tried.
  void CancelAttempt();
  void SetCallForm(HWND form) { m_hVoipCallDlg = form; }

  // ---- The call window and the prompt ----
  void SetCallWindow(HWND window) { m_hVoipRtcDlg = window; }
  void SetPrompt(HWND prompt) { m_hAcceptDlg = prompt; }
  void SetCallWindowOpen(bool open) { m_voipRtcDlgOpen = open; }
  void SetCallRejected() { m_callRejected = true; }
  // The prompt closed without Accept (Reject, its time-out, Back): the
  // offered call is turned down now, even while other screens opened over
  // the prompt keep its loop from returning.
  void DeclinePrompt();
  int HangUp();
  // Hold or unhold the call; false when it failed (or there is no call).
  bool SetHold(bool hold);
  bool HasSession() const { return m_rtcSession != nullptr; }

  void Unregister();

  // ---- Readers ----
  DWORD GetWifiState() const;
  DWORD GetActiveCallCount() const;
  bool IsInitialized() const { return m_rtcInitialized; }
  bool IsBusy() const { return m_registering || m_ringing || m_inCall; }
  bool IsRegistering() const { return m_registering; }
  bool InCall() const { return m_inCall; }
  int CallKind() const { return m_callKind; }
  VoipMode Mode() const { return m_callMode; }
  const std::vector<SipServerEntry>& Servers() const { return m_sipServers; }
  int ServerIndex() const { return m_sipServerIndex; }
  const CString& SipServer() const { return m_sipServer; }
  const IncomingVoipCall& LastOffer() const { return m_incomingCall; }

  // The profile text for the current identity (also for tests).
  CString BuildProvisioningXml(DWORD key) const;

  // rtc::IRTCEventNotification
  void Event(const rtc::RtcEvent& event) override;

 private:
  using IdentityResult = SipIdentityResult;
  IdentityResult BuildSipIdentity();
  bool Register();
  bool TryServer();
  void StartRegisterTimer();
  void KillRegisterTimer();
  void NoServerLeft();
  void SendVoipCallRequest();
  void SendVoipReady();
  void StartCallWait();
  void StopCallWait();
  void NotifyForm(VoipEvent code, LPARAM arg = 0);
  bool ServerInList(const CString& address) const;

  void HandleRegistrationStateChangeEvent(const rtc::RtcEvent& event);
  void HandleSessionStateChangeEvent(const rtc::RtcEvent& event);
  void HandleParticipantStateChangeEvent(const rtc::RtcEvent& event);
  void AnswerOutgoing(const std::shared_ptr<rtc::IRTCSession>& session);
  void OfferIncoming(const std::shared_ptr<rtc::IRTCSession>& session);
  bool Answer(const std::shared_ptr<rtc::IRTCSession>& session);
  bool IsOurs(const std::shared_ptr<rtc::IRTCSession>& session) const;
  bool FromRegistrar(const std::shared_ptr<rtc::IRTCSession>& session) const;
  void Log(const char* text) const;

  VoipHost m_host;
  std::unique_ptr<rtc::IRTCClient> m_rtcClient;
  rtc::IRTCClientProvisioning* m_rtcProvisioning = nullptr;
  std::shared_ptr<rtc::IRTCProfile> m_rtcProfile;
  // The profile of the attempt now running (kept after it is disabled, so
  // that its own unregistering still counts): events of any other are late.
  std::weak_ptr<rtc::IRTCProfile> m_attemptProfile;
  CString m_registrarAddress;  // the registrar as the SIP layer resolved it, once registered
  bool m_profileEnabled = false;
  std::shared_ptr<rtc::IRTCSession> m_rtcSession;      // the answered call
  std::shared_ptr<rtc::IRTCSession> m_offeredSession;  // the call being set up
  bool m_rtcInitialized = false;
  bool m_registering = false;
  bool m_registered = false;
  bool m_registrationSucceeded = true;
  bool m_registrationTimer = false;
  bool m_callWaitTimer = false;
  std::vector<SipServerEntry> m_sipServers;
  int m_sipServerIndex = 0;
  int m_sipServerId = 0;
  CString m_sipUser;
  CString m_sipPassword;
  CString m_sipServer;
  CString m_sipProxy;
  CString m_sipUri;
  VoipMode m_callMode = VoipMode::kNone;
  int m_callKind = 0;
  CString m_callee;
  bool m_inCall = false;
  bool m_ringing = false;
  bool m_promptDeclined = false;  // DeclinePrompt already turned the offer down
  IncomingVoipCall m_incomingCall;
  bool m_callRejected = false;
  HWND m_hVoipCallDlg = nullptr;
  HWND m_hVoipRtcDlg = nullptr;
  HWND m_hAcceptDlg = nullptr;
  bool m_voipRtcDlgOpen = false;
  CPendingRequest m_request;  // the VoIP request the gateway is to answer
};
