/*
 * Registers with a SIP server, asks the gateway to place the call, and answers the session that
 * then arrives. Outgoing calls try the login's servers in turn, while an incoming offer uses only
 * the server it names. Init must succeed before anything can register, and StartOutgoingCall also
 * needs LoadSipServerList to have filled the list. From there client events drive the work: a
 * registration event sends the gateway request, a session event records the call, and a
 * participant event answers it or prompts the user. The mode, the registering, in-call and ringing
 * flags and the server index tie these steps together.
 */
#include "calls/voip_engine.h"

#include <cstdio>
#include <string>

#include "afx/cwnd.h"
#include "afx/wipe_string.h"
#include "core/clock.h"
#include "core/message.h"
#include "core/window.h"
#include "net/packet.h"
#include "net/packet_builders.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "store/debug_log.h"
#include "ui/app_messages.h"

namespace {

// Texts of the profile are put into single-quoted attributes: every
// character XML gives a meaning to is escaped. Appended straight to `out`,
// whose room was made beforehand (see EscapedLength), so that the profile
// text, which carries the password, never outgrows a buffer that would be
// freed with a copy of it.
const char16_t* XmlEscape(char16_t c) {
  switch (c) {
    case u'&':
      return u"&amp;";
    case u'<':
      return u"&lt;";
    case u'>':
      return u"&gt;";
    case u'\'':
      return u"&apos;";
    case u'"':
      return u"&quot;";
    default:
      // A null result means the character is copied as it is.
      return nullptr;
  }
}

// Counts what AppendEscaped will write, so the two must agree on XmlEscape. For "a&b" the result
// is 1 + 5 + 1 = 7.
std::size_t EscapedLength(const CString& text) {
  std::size_t length = 0;
  for (char16_t c : text.view()) {
    const char16_t* escape = XmlEscape(c);
    length += escape ? std::char_traits<char16_t>::length(escape) : 1;
  }
  return length;
}

void AppendEscaped(std::u16string& out, const CString& text) {
  for (char16_t c : text.view()) {
    if (const char16_t* escape = XmlEscape(c)) {
      out.append(escape);
    } else {
      out.push_back(c);
    }
  }
}

// The fixed value the gateway expects in the VoIP requests' marker bytes
// (PKT_VOIP_CALL fields 1 and 6, PKT_VOIP_READY fields 4 and 5).
constexpr int kVoipRequestMark = 2;

// The host part of "host[:port]".
CString HostOf(const CString& address) {
  // "alpha:5060" gives "alpha"; text without a colon comes back whole.
  const int colon = address.Find(u':');
  return colon < 0 ? address : address.Left(colon);
}

// Text an XML attribute carries back as it is: no control characters
// (tabs and line breaks would come back as spaces, the rest cannot be
// written at all), no non-characters, no broken surrogate pairs.
bool IsProfileText(const CString& text) {
  const std::u16string_view v = text.view();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char16_t c = v[i];
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= v.size() || v[i + 1] < 0xDC00 || v[i + 1] > 0xDFFF) return false;
      // The low half was checked together with its high half. Visited on its own it would be
      // refused by the next branch.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// A server the SIP stack can reach: a host name or an IPv4 address.
bool IsHostName(const CString& server) {
  // A colon is refused too, so the server cannot bring its own port; MakeSipIdentity appends one.
  // The loop passes an empty text, which is why the return tests for it.
  for (char16_t c : server.view()) {
    const bool ok =
        (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u'-';
    if (!ok) return false;
  }
  return !server.IsEmpty();
}

}  // namespace

// Checks in a fixed order, missing, then too long, then unusable, so a value with several problems
// reports the first. `out` is written only after every check has passed. User "bob" on server
// "alpha" gives a proxy of "alpha", a colon and kSipPort, and a uri of "bob@" followed by that
// proxy.
SipIdentityResult MakeSipIdentity(const CString& user, const CString& password, const CString& server,
                                  SipIdentity* out) {
  if (user.IsEmpty() || password.IsEmpty()) return SipIdentityResult::kMissing;
  // The profile carries at most this much; a longer value would register
  // with the wrong credentials, so it is refused instead of cut.
  if (user.GetLength() > CVoipEngine::kProfileAccountMax || password.GetLength() > CVoipEngine::kProfilePasswordMax) {
    return SipIdentityResult::kTooLong;
  }
  const CString proxy = server + CString::FromUtf8(std::string(":").append(std::to_string(CVoipEngine::kSipPort)));
  // The 1 is the "@" of the uri. Both the proxy and the whole uri have to stay below the field
  // capacity, so a long user name can fail here even when the server alone would fit.
  if (server.IsEmpty() || proxy.GetLength() >= CVoipEngine::kSipFieldCapacity ||
      user.GetLength() + 1 + proxy.GetLength() >= CVoipEngine::kSipFieldCapacity) {
    return SipIdentityResult::kTooLong;
  }
  if (!IsProfileText(user) || !IsProfileText(password) || !IsHostName(server)) return SipIdentityResult::kUnusable;
  // Field by field: a whole identity moved in would leave its password
  // behind (a short text stays inside the string).
  out->user = user;
  out->password = password;
  out->proxy = proxy;
  out->uri = user + CString(u"@") + proxy;
  return SipIdentityResult::kOk;
}

// Measures all pieces first, then appends them into a buffer reserved once. An empty user drops
// the account and name attributes, and an empty password drops its attribute; the uri and proxy
// are always written. The result contains the password, so the caller has to wipe it.
CString BuildProvisioningXml(DWORD key, const SipIdentity& identity) {
  char keyText[16];
  // Eight hex digits with leading zeros: key 0x1F becomes "0000001f". With the terminator that is
  // 9 of the 16 characters.
  std::snprintf(keyText, sizeof(keyText), "%08x", static_cast<unsigned>(key));
  // The pieces in order; a null text stands for an escaped value.
  struct Piece {
    const char16_t* text;
    const CString* value;
  };
  const CString keyValue = CString::FromUtf8(keyText);
  const bool hasAccount = !identity.user.IsEmpty();
  const bool hasPassword = !identity.password.IsEmpty();
  // The entries point at keyValue and at the identity's strings, which must outlive the table. An
  // entry with both pointers null, or with an empty text, adds nothing.
  const Piece pieces[] = {
      {u"<provision key='", nullptr},
      {nullptr, &keyValue},
      {u"' name='Quillforge' ><user", nullptr},
      {hasAccount ? u" account='" : u"", nullptr},
      {nullptr, hasAccount ? &identity.user : nullptr},
      {hasAccount ? u"'" : u"", nullptr},
      {hasPassword ? u" password='" : u"", nullptr},
      {nullptr, hasPassword ? &identity.password : nullptr},
      {hasPassword ? u"'" : u"", nullptr},
      {u" uri='sip:", nullptr},
      {nullptr, &identity.uri},
      {u"'", nullptr},
      {hasAccount ? u" name='" : u"", nullptr},
      {nullptr, hasAccount ? &identity.user : nullptr},
      {hasAccount ? u"'" : u"", nullptr},
      {u" allowedauth='digest' /><sipsrv addr='", nullptr},
      {nullptr, &identity.proxy},
      {u"' protocol='udp' role='proxy'><session party='First' type='pc2pc' /> <session party='First' "
       u"type='pc2ph' /> <session party='First' type='im'/></sipsrv><sipsrv addr='",
       nullptr},
      {nullptr, &identity.proxy},
      {u"' protocol='udp' role='registrar' /></provision>", nullptr},
  };
  // Both loops must walk the same table by the same rules. A length counted too short would let
  // the string grow during the second loop and free a buffer still holding the password.
  std::size_t length = 0;
  for (const Piece& piece : pieces) {
    if (piece.text) length += std::char_traits<char16_t>::length(piece.text);
    if (piece.value) length += EscapedLength(*piece.value);
  }
  std::u16string xml;
  xml.reserve(length);
  for (const Piece& piece : pieces) {
    if (piece.text) xml.append(piece.text);
    if (piece.value) AppendEscaped(xml, *piece.value);
  }
  return CString(std::move(xml));
}

CVoipEngine::CVoipEngine(VoipHost host) : m_host(std::move(host)) {}

CVoipEngine::~CVoipEngine() { Shutdown(); }

void CVoipEngine::Log(const char* text) const { WriteBugLog(text); }

// ---- Life --------------------------------------------------------------------------------

bool CVoipEngine::Init() {
  if (m_rtcInitialized) return true;
  // Without a createClient callback there is no client, and Init fails in the same way as when the
  // callback returns null.
  m_rtcClient = m_host.createClient ? m_host.createClient() : nullptr;
  if (!m_rtcClient) {
    Log("voipreg: VoIP_Init: no RTC client.");
    return false;
  }
  if (m_rtcClient->Initialize() < 0) {
    Log("voipreg: VoIP_Init Failed to initialize RTCClient");
    // A client that never initialized is only released. The failures further down happen after
    // Initialize succeeded, so they call its Shutdown first.
    m_rtcClient.reset();
    return false;
  }
  // Echo cancellation is optional: a failure is logged and Init goes on.
  if (m_rtcClient->PutPreferredAEC(true) < 0) Log("voipreg: VoIP_Init Failed to aec RTCClient");
  if (m_rtcClient->PutEventFilter(rtc::kEventFilterAll) < 0) {
    Log("voipreg: VoIP_Init put_EventFilter.");
    m_rtcClient->Shutdown();
    m_rtcClient.reset();
    return false;
  }
  m_rtcClient->Advise(this);  // a failure here leaves VoIP without events, as logged by the client
  m_rtcProvisioning = m_rtcClient->Provisioning();
  if (!m_rtcProvisioning) {
    Log("voipreg: Error querying client interface for provisioning interface.");
    m_rtcClient->Shutdown();
    m_rtcClient.reset();
    return false;
  }
  // Set last, so Register and StartOutgoingCall refuse to work on a half-prepared client.
  m_rtcInitialized = true;
  return true;
}

// Takes Init apart in reverse: listening stops, the call ends, the profile is disabled, and only
// then are the references dropped and the client closed. A repeated call returns at once because
// the client is gone, and a later Init can start afresh.
void CVoipEngine::Shutdown() {
  if (!m_rtcClient) return;
  m_rtcClient->PutListenForIncomingSessions(rtc::ListenMode::kNone);
  if (m_inCall && m_rtcSession) m_rtcSession->Terminate(rtc::TerminateReason::kShutdown);
  m_inCall = false;
  if (m_rtcProvisioning && m_rtcProfile && m_profileEnabled) m_rtcProvisioning->DisableProfile(m_rtcProfile);
  m_profileEnabled = false;
  m_rtcProfile.reset();
  // The provisioning interface was obtained from the client, so the pointer is cleared before the
  // client is released.
  m_rtcProvisioning = nullptr;
  m_rtcSession.reset();
  m_offeredSession.reset();
  // The engine is detached as event receiver before the client closes, since this also runs from
  // the destructor.
  m_rtcClient->Advise(nullptr);
  m_rtcClient->Shutdown();
  m_rtcClient.reset();
  m_rtcInitialized = false;
  KillRegisterTimer();
  StopCallWait();
}

// Ends everything that belongs to one login but keeps the RTC client, so the next login needs no
// new Init. With the server list emptied, StartOutgoingCall returns kNoServer and offers are
// dropped until LoadSipServerList fills it again.
void CVoipEngine::ResetSession() {
  // A call still up is ended properly: BYE and un-REGISTER, not abandoned.
  if (m_rtcSession) m_rtcSession->Terminate(rtc::TerminateReason::kNormal);
  // After Answer both members hold the same session, so the comparison keeps it from being
  // terminated twice.
  if (m_offeredSession && m_offeredSession != m_rtcSession) {
    m_offeredSession->Terminate(rtc::TerminateReason::kReject);
  }
  m_rtcSession.reset();
  m_offeredSession.reset();
  Unregister();
  KillRegisterTimer();
  StopCallWait();
  m_request.Clear();
  m_sipServers.clear();
  m_sipServerIndex = 0;
  m_sipServerId = 0;
  m_registering = false;
  m_registered = false;
  m_inCall = false;
  m_ringing = false;
  m_callRejected = false;
  m_callMode = VoipMode::kNone;
  m_hVoipCallDlg = nullptr;
  m_hVoipRtcDlg = nullptr;
  m_hAcceptDlg = nullptr;
  m_registrationSucceeded = true;
  m_attemptProfile.reset();
  m_registrarAddress.Empty();
  // The account's password, and every text built from it, goes with the
  // session.
  WipeString(m_sipPassword);
  WipeString(m_sipUser);
  WipeString(m_sipUri);
  m_sipProxy.Empty();
}

// ---- Servers and identity ---------------------------------------------------------------

void CVoipEngine::LoadSipServerList(const CString& serverText) {
  // The text is a run of id and address pairs: "1:alpha;2:beta" gives server 1 at alpha and server
  // 2 at beta. Colon and semicolon both separate, so an address cannot contain either.
  m_sipServers.clear();
  m_sipServerIndex = 0;
  std::vector<CString> tokens;
  int start = 0;
  for (CString token = serverText.Tokenize(u":;", start); start >= 0; token = serverText.Tokenize(u":;", start)) {
    tokens.push_back(token);
  }
  // A last token without a partner is ignored, because i + 1 must still be inside the list.
  for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
    if (tokens[i].IsEmpty() || tokens[i + 1].IsEmpty()) break;
    const std::string digits = tokens[i].ToUtf8();
    int id = 0;
    // An id that does not start with a number becomes 0; the server is kept.
    if (std::sscanf(digits.c_str(), "%d", &id) != 1) id = 0;
    m_sipServers.push_back(SipServerEntry{id, tokens[i + 1]});
  }
  // The server that last worked is tried first. With A, B, C and a saved C the order becomes C, A,
  // B, and a saved address not in the list changes nothing.
  const CString last = m_host.readSipAddress ? m_host.readSipAddress() : CString();
  for (std::size_t i = 0; i < m_sipServers.size(); ++i) {
    if (!last.IsEmpty() && m_sipServers[i].address == last) {
      // Copied before the erase, which would invalidate a reference into the vector. The loop must
      // also stop after the move, as the positions have shifted.
      SipServerEntry entry = m_sipServers[i];
      m_sipServers.erase(m_sipServers.begin() + static_cast<std::ptrdiff_t>(i));
      m_sipServers.insert(m_sipServers.begin(), entry);
      break;
    }
  }
}

// Compares the address text exactly; the id plays no part.
bool CVoipEngine::ServerInList(const CString& address) const {
  for (const auto& entry : m_sipServers) {
    if (entry.address == address) return true;
  }
  return false;
}

// Fetches the credentials from the host for each attempt and combines them with m_sipServer, which
// has to be set first. On failure the members keep their former values. The local password copies
// are wiped once they have been used.
CVoipEngine::IdentityResult CVoipEngine::BuildSipIdentity() {
  const CString user = m_host.userName ? m_host.userName() : CString();
  CString password = m_host.userPassword ? m_host.userPassword() : CString();
  SipIdentity identity;
  const SipIdentityResult result = MakeSipIdentity(user, password, m_sipServer, &identity);
  WipeString(password);
  if (result != SipIdentityResult::kOk) return result;
  m_sipUser = identity.user;
  m_sipPassword = identity.password;
  m_sipProxy = identity.proxy;
  m_sipUri = identity.uri;
  WipeString(identity.password);
  return IdentityResult::kOk;
}

// The temporary identity holds one more copy of the password, hence the wipe. The returned text
// still contains it, and Register wipes that after use.
CString CVoipEngine::BuildProvisioningXml(DWORD key) const {
  SipIdentity identity{m_sipUser, m_sipPassword, m_sipProxy, m_sipUri};
  CString xml = ::BuildProvisioningXml(key, identity);
  WipeString(identity.password);
  return xml;
}

// ---- Registration --------------------------------------------------------------------------

bool CVoipEngine::Register() {
  // Starts a registration and returns before its outcome is known; that arrives as a registration
  // event. A false return can leave a profile behind, so TryServer, StartOutgoingCall and
  // OnIncomingOffer each call Unregister after one.
  if (!m_rtcInitialized || !m_rtcProvisioning) return false;
  if (m_sipUri.IsEmpty() || m_sipProxy.IsEmpty()) {
    Log("voipreg: Error parsing XML profile.");
    return false;
  }
  // One profile at a time: an earlier one is disabled and released first.
  if (m_rtcProfile) {
    if (m_profileEnabled) m_rtcProvisioning->DisableProfile(m_rtcProfile);
    m_profileEnabled = false;
    m_rtcProfile.reset();
  }
  // The tick count is the profile key, so attempts made at different ticks carry different keys.
  CString xml = BuildProvisioningXml(GetTickCount());
  std::shared_ptr<rtc::IRTCProfile> profile;
  const HRESULT created = m_rtcProvisioning->CreateProfile(xml.str(), &profile);
  WipeString(xml);  // it carries the password
  if (created < 0 || !profile) {
    Log("voipreg: CreateProfile failed.");
    return false;
  }
  m_rtcProfile = profile;
  // Outlives m_rtcProfile, which Unregister resets. Late events of this attempt can then still be
  // told from those of an older profile.
  m_attemptProfile = profile;
  m_registrarAddress.Empty();
  // Set before EnableProfile, so that the caller's Unregister also disables a profile whose
  // enabling reported failure.
  m_profileEnabled = true;
  if (m_rtcProvisioning->EnableProfile(m_rtcProfile, rtc::kRegisterAll) < 0) {
    Log("voipreg: EnableProfile failed.");
    return false;
  }
  StartRegisterTimer();
  // Arms the failure handling: the registration handler moves on to another server only while this
  // is false.
  m_registrationSucceeded = false;
  if (m_rtcClient->PutListenForIncomingSessions(rtc::ListenMode::kListenBoth) < 0) {
    Log("voipreg: put_ListenForIncomingSessions failed.");
    return false;
  }
  return true;
}

// Without a main window no timer starts and the flag stays false, so KillRegisterTimer has nothing
// to do.
void CVoipEngine::StartRegisterTimer() {
  HWND main = m_host.mainWindow ? m_host.mainWindow() : nullptr;
  if (!main) return;
  ::SetTimer(main, kTimerRegister, kRegisterMs, nullptr);
  m_registrationTimer = true;
}

void CVoipEngine::KillRegisterTimer() {
  if (!m_registrationTimer) return;
  if (HWND main = m_host.mainWindow ? m_host.mainWindow() : nullptr) ::KillTimer(main, kTimerRegister);
  m_registrationTimer = false;
}

// Setting a timer again with the same window and id replaces it, so each call begins a full
// kCallWaitMs.
void CVoipEngine::StartCallWait() {
  HWND main = m_host.mainWindow ? m_host.mainWindow() : nullptr;
  if (!main) return;
  ::SetTimer(main, kTimerCallWait, kCallWaitMs, nullptr);
  m_callWaitTimer = true;
}

void CVoipEngine::StopCallWait() {
  if (!m_callWaitTimer) return;
  if (HWND main = m_host.mainWindow ? m_host.mainWindow() : nullptr) ::KillTimer(main, kTimerCallWait);
  m_callWaitTimer = false;
}

// Can be repeated: a profile already disabled or released is skipped. It leaves the timers alone,
// and m_registered keeps its value until a registration event or ResetSession changes it.
void CVoipEngine::Unregister() {
  m_registering = false;
  if (m_profileEnabled && m_rtcProvisioning && m_rtcProfile) {
    m_rtcProvisioning->DisableProfile(m_rtcProfile);
  }
  m_profileEnabled = false;
  m_rtcProfile.reset();
}

// True means only that a registration is under way. The index must already point at the server to
// try; an index past the end returns false.
bool CVoipEngine::TryServer() {
  if (m_sipServerIndex < 0 || m_sipServerIndex >= static_cast<int>(m_sipServers.size())) return false;
  const SipServerEntry& entry = m_sipServers[static_cast<std::size_t>(m_sipServerIndex)];
  m_sipServer = entry.address;
  m_sipServerId = entry.id;
  // The form gets a number counted from 1: index 0 is reported as server 1.
  if (m_callMode == VoipMode::kOutgoing) NotifyForm(VoipEvent::kTryingServer, m_sipServerIndex + 1);
  if (BuildSipIdentity() == IdentityResult::kOk) {
    m_registering = true;
    if (Register()) return true;
  }
  Unregister();
  m_registering = false;
  return false;
}

void CVoipEngine::NoServerLeft() {
  // Moved past the end before Unregister, so that the unregistering event finds the list finished
  // and does not report the failure a second time.
  m_sipServerIndex = static_cast<int>(m_sipServers.size());
  Unregister();
  m_registering = false;
  if (m_callMode == VoipMode::kOutgoing) NotifyForm(VoipEvent::kRegisterFailed);
}

// Returns true when the timer id was one of the engine's two.
bool CVoipEngine::OnTimer(UINT_PTR id) {
  if (id == kTimerRegister) {
    KillRegisterTimer();
    // m_registrationSucceeded is still false here, so an unregistering event that follows is
    // treated as a failure and leads to the next server.
    Unregister();
    return true;
  }
  if (id == kTimerCallWait) {
    StopCallWait();
    m_request.Clear();
    // A call that is up or ringing still needs its registration; otherwise the gateway's call did
    // not come and the profile is given up.
    if (!m_inCall && !m_ringing) Unregister();
    return true;
  }
  return false;
}

// SendMessage returns only after the form has handled the event, so `arg` may point at a caller's
// local, as OnGatewayReply does with its first row. The window is tested because the stored handle
// can outlast the form.
void CVoipEngine::NotifyForm(VoipEvent code, LPARAM arg) {
  if (m_hVoipCallDlg && ::IsWindow(m_hVoipCallDlg)) {
    ::SendMessage(m_hVoipCallDlg, WM_VOIP_EVENT, static_cast<WPARAM>(code), arg);
  }
}

// ---- Gateway requests and replies --------------------------------------------------------------

void CVoipEngine::SendVoipCallRequest() {
  CTransport* transport = m_host.transport ? m_host.transport() : nullptr;
  HWND main = m_host.mainWindow ? m_host.mainWindow() : nullptr;
  // The same packet serves both steps: the first request after registering, and the repeat once
  // the user has confirmed.
  const int request = m_callKind == kCallKindFirst ? VOIP_CALL_FIRST_REQUEST : VOIP_CALL_CONFIRMED;
  SendResult queued = SendResult::kNotConnected;
  if (transport && main) {
    queued = m_request.Send(*transport, main, [&] {
      return transport->QueueRequest(
          main, BuildVoipCall(main, kVoipRequestMark, m_callee, m_sipServerId, m_sipServer, request, kVoipRequestMark));
    });
  }
  // If nothing was queued no reply can come, so the registration is given up at once and the form
  // is told.
  if (!queued) {
    m_request.Clear();
    Unregister();
    NotifyForm(VoipEvent::kRequestFailed);
    return;
  }
  StartCallWait();
}

// The incoming counterpart of SendVoipCallRequest. A failure is not reported to a form, and the
// wait for the call starts only with the gateway's reply.
void CVoipEngine::SendVoipReady() {
  CTransport* transport = m_host.transport ? m_host.transport() : nullptr;
  HWND main = m_host.mainWindow ? m_host.mainWindow() : nullptr;
  SendResult queued = SendResult::kNotConnected;
  if (transport && main) {
    queued = m_request.Send(*transport, main, [&] {
      return transport->QueueRequest(main, BuildVoipReady(main, m_incomingCall.caller, m_sipServerId, m_sipServer,
                                                          kVoipRequestMark, kVoipRequestMark));
    });
  }
  if (!queued) {
    m_request.Clear();
    Unregister();
  }
}

// Returns false when no request is open or the message brought no rows for it. A taken reply
// closes the request, so a second one is refused.
bool CVoipEngine::OnGatewayReply(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = m_host.transport ? m_host.transport() : nullptr;
  HWND main = m_host.mainWindow ? m_host.mainWindow() : nullptr;
  if (!transport || !main || !m_request.IsOpen()) return false;
  std::vector<CPacket> rows;
  if (!m_request.TakeReplies(*transport, main, wParam, lParam, rows) || rows.empty()) return false;
  m_request.Clear();
  const short type = static_cast<short>(wParam);
  // The reply ends the wait for it; the wait for the SIP call begins again.
  StopCallWait();
  if (type == PKT_ERROR) {
    if (m_callMode == VoipMode::kOutgoing) NotifyForm(VoipEvent::kGatewayReply, reinterpret_cast<LPARAM>(&rows[0]));
    Unregister();
    return true;
  }
  // For an outgoing call the form decides what follows, and may call ConfirmOutgoingCall. An
  // incoming call has no form, so the engine starts the wait itself, unless the SIP call has
  // already begun.
  if (m_callMode == VoipMode::kOutgoing && m_hVoipCallDlg) {
    NotifyForm(VoipEvent::kGatewayReply, reinterpret_cast<LPARAM>(&rows[0]));
  } else if (!m_inCall && !m_ringing) {
    // The gateway now places the SIP call; it has this long to begin.
    StartCallWait();
  }
  return true;
}

// ---- Calls -----------------------------------------------------------------------------------

VoipStartResult CVoipEngine::StartOutgoingCall(const CString& callee, HWND callForm) {
  // Every refusal comes before any engine state is touched.
  if (!m_rtcInitialized) return VoipStartResult::kNotInitialized;
  const CString user = m_host.userName ? m_host.userName() : CString();
  // Tested before the empty destination: if callee and user name are both empty, the result is
  // kSameAsOrigin.
  if (callee == user) return VoipStartResult::kSameAsOrigin;
  if (callee.IsEmpty()) return VoipStartResult::kEmptyDestination;
  if (IsBusy()) return VoipStartResult::kBusy;
  if (m_sipServers.empty()) return VoipStartResult::kNoServer;

  m_hVoipCallDlg = callForm;
  m_callee = callee;
  // The front of the list is the server that last worked, when one is known.
  m_sipServerIndex = 0;
  m_sipServer = m_sipServers.front().address;
  m_sipServerId = m_sipServers.front().id;
  switch (BuildSipIdentity()) {
    case IdentityResult::kMissing:
    case IdentityResult::kUnusable:
      return VoipStartResult::kBadParameters;
    case IdentityResult::kTooLong:
      return VoipStartResult::kPasswordTooLong;
    case IdentityResult::kOk:
      break;
  }
  // The mode changes only once the identity is good, and before Register, because the registration
  // handler uses it to choose the next step.
  m_callMode = VoipMode::kOutgoing;
  m_registering = true;
  if (!Register()) {
    Unregister();
    m_registering = false;
    return VoipStartResult::kRegisterFailed;
  }
  return VoipStartResult::kStarted;
}

// Sends the second request on the existing registration, with the same callee and server. Changing
// the kind first means a repeated confirmation sends nothing.
void CVoipEngine::ConfirmOutgoingCall() {
  if (m_callKind != kCallKindFirst) return;
  m_callKind = kCallKindConfirmed;
  SendVoipCallRequest();
}

void CVoipEngine::CancelAttempt() {
  // Only an outgoing attempt is the form's to cancel: an incoming call or a
  // call in progress goes on.
  if (m_callMode != VoipMode::kOutgoing || m_inCall || m_ringing) return;
  m_sipServerIndex = 0;
  m_registrationSucceeded = true;  // the unregistration's events try no further server
  // Closing the request makes OnGatewayReply refuse an answer that arrives after the cancel.
  m_request.Clear();
  StopCallWait();
  Unregister();
}

void CVoipEngine::OnIncomingOffer(const IncomingVoipCall& offer) {
  // A registration, a ringing prompt or a call under way: the offer is dropped.
  if (IsBusy()) return;
  m_incomingCall = offer;
  if (m_sipServers.empty()) return;
  // Credentials go only to a server of this login's list.
  if (!ServerInList(offer.sipServerAddress)) {
    Log("Voipreg:Offer for a server outside the login's list ignored.");
    return;
  }
  // An earlier success or failure may have left the index at the list's end, where the failure
  // handler does nothing. The offered server need not be entry 0; the index only marks this
  // attempt as open.
  m_sipServerIndex = 0;
  m_sipServer = offer.sipServerAddress;
  m_sipServerId = offer.sipServerId;
  if (BuildSipIdentity() != IdentityResult::kOk) return;
  m_callMode = VoipMode::kIncoming;
  m_registering = true;
  if (!Register()) {
    Unregister();
    m_registering = false;
  }
}

// Only an answered call is in m_rtcSession. The references and m_inCall are cleared by the
// disconnected event, not here; the result is 1 in either case.
int CVoipEngine::HangUp() {
  if (m_rtcSession) {
    m_rtcSession->Terminate(rtc::TerminateReason::kNormal);
    Unregister();
  }
  return 1;
}

// Works on an answered call only. A negative result from the call control is reported as false.
bool CVoipEngine::SetHold(bool hold) {
  if (!m_rtcSession) return false;
  rtc::IRTCSessionCallControl* control = m_rtcSession->CallControl();
  if (!control) {
    Log("Voipreg:Hold fail.");
    return false;
  }
  return (hold ? control->Hold(1) : control->UnHold(1)) >= 0;
}

// A host without the callback reads as 0.
DWORD CVoipEngine::GetWifiState() const { return m_host.wifiState ? m_host.wifiState() : 0; }
DWORD CVoipEngine::GetActiveCallCount() const { return m_host.activeCallCount ? m_host.activeCallCount() : 0; }

// ---- Events ----------------------------------------------------------------------------------

void CVoipEngine::Event(const rtc::RtcEvent& event) {
  switch (event.type) {
    case rtc::EventType::kClient:
      if (!event.clientEventType) Log("Voipreg:Event ClientEvent get_EventType failed.");
      break;
    case rtc::EventType::kRegistrationStateChange:
      HandleRegistrationStateChangeEvent(event);
      break;
    case rtc::EventType::kSessionStateChange:
      HandleSessionStateChangeEvent(event);
      break;
    case rtc::EventType::kParticipantStateChange:
      HandleParticipantStateChangeEvent(event);
      break;
    default:
      break;
  }
}

void CVoipEngine::HandleRegistrationStateChangeEvent(const rtc::RtcEvent& event) {
  // Success sends the gateway request for the current mode; failure tries the next server or ends
  // the attempt. Events that carry no state or status code are logged and dropped.
  if (!event.registrationState) {
    Log("Voipreg:Event RegistrationState get_State failed.");
    return;
  }
  if (!event.statusCode) {
    Log("Voipreg:Event RegistrationState get_StatusCode failed.");
    return;
  }
  // An event of an earlier attempt's profile (its late unregistering, say)
  // says nothing about the registration now tried.
  if (event.profile && event.profile != m_attemptProfile.lock()) return;
  const rtc::RegistrationState state = *event.registrationState;
  if (state == rtc::RegistrationState::kRegistered) {
    // A registration nobody waits for any more (cancelled, timed out) is
    // not acted on.
    if (!m_registering || !m_profileEnabled) return;
    m_registered = true;
    // Kept so that FromRegistrar can check where the session comes from.
    m_registrarAddress = CString(event.registrarAddress);
    KillRegisterTimer();
    m_registrationSucceeded = true;
    const int size = static_cast<int>(m_sipServers.size());
    // Only an outgoing success reorders the list and saves the address. For an incoming call the
    // index does not say which server was used.
    if (m_callMode == VoipMode::kOutgoing && m_sipServerIndex >= 0 && m_sipServerIndex < size) {
      // A copy, because the erase below shifts the entries. If B succeeds in A, B, C, the list
      // becomes B, A, C.
      const SipServerEntry entry = m_sipServers[static_cast<std::size_t>(m_sipServerIndex)];
      const SipServerEntry& first = m_sipServers.front();
      if (!(first.id == entry.id && first.address == entry.address)) {
        m_sipServers.erase(m_sipServers.begin() + m_sipServerIndex);
        m_sipServers.insert(m_sipServers.begin(), entry);
      }
      if (m_host.writeSipAddress) m_host.writeSipAddress(entry.address);
    }
    // An index equal to the size closes the attempt, so a later failure event finds no server to
    // move on to.
    m_sipServerIndex = size;
    if (m_callMode == VoipMode::kIncoming) {
      SendVoipReady();
    } else if (m_callMode == VoipMode::kOutgoing) {
      m_callKind = kCallKindFirst;
      SendVoipCallRequest();
    }
    return;
  }
  m_registered = false;
  m_registrarAddress.Empty();
  // Unregistering counts as a failure too, as it is what follows when the timer disables a
  // profile. Other states only clear m_registered.
  const bool failed = state == rtc::RegistrationState::kUnregistering || state == rtc::RegistrationState::kError;
  if (!failed || m_registrationSucceeded) return;
  const int size = static_cast<int>(m_sipServers.size());
  // The list has been gone through and the user told: a further event of
  // the same attempt (its unregistering after its error) changes nothing.
  if (m_sipServerIndex >= size) return;
  KillRegisterTimer();
  if (m_callMode == VoipMode::kIncoming) {
    // The offer named its server: there is no other to try.
    NoServerLeft();
    return;
  }
  // With two servers, a failure at index 0 goes on to index 1, and a failure there reaches 2, the
  // size, which ends the attempt with kRegisterFailed.
  ++m_sipServerIndex;
  if (m_sipServerIndex == size) {
    NoServerLeft();
    return;
  }
  // The failed profile is released before the next server is tried. If that try cannot even start,
  // the attempt ends here, since no event would come to continue it.
  Unregister();
  m_registrationSucceeded = false;
  if (!TryServer()) NoServerLeft();
}

// The null test matters: an empty session would otherwise equal an empty member.
bool CVoipEngine::IsOurs(const std::shared_ptr<rtc::IRTCSession>& session) const {
  return session && (session == m_rtcSession || session == m_offeredSession);
}

bool CVoipEngine::FromRegistrar(const std::shared_ptr<rtc::IRTCSession>& session) const {
  const CString remote(session->RemoteHost());
  if (remote.IsEmpty()) return true;
  // Addresses are compared as the SIP layer resolved the server's name; a
  // server given by name never equals the sender's address as text.
  if (!m_registrarAddress.IsEmpty()) return remote == m_registrarAddress;
  // Used while the registrar's resolved address is unknown: the configured host name is compared
  // instead.
  const CString host = HostOf(m_sipServer);
  return host.IsEmpty() || remote == host;
}

void CVoipEngine::HandleSessionStateChangeEvent(const rtc::RtcEvent& event) {
  if (!event.sessionState) {
    Log("Voipreg:Event SessionState get_State failed.");
    return;
  }
  if (!event.session) {
    Log("Voipreg:Event SessionState get_Session failed.");
    return;
  }
  rtc::SessionType type = rtc::SessionType::kPcToPc;
  // Type starts with a default but is used only when GetType succeeded.
  if (event.session->GetType(&type) < 0) {
    Log("Voipreg:Event SessionState get_SessionType failed.");
    return;
  }
  const std::shared_ptr<rtc::IRTCSession>& session = event.session;
  switch (*event.sessionState) {
    case rtc::SessionState::kIncoming: {
      if (type != rtc::SessionType::kPcToPc) return;
      // One call at a time, and only while a registration waits for it,
      // from the server registered with.
      if (m_inCall || m_ringing || m_offeredSession || !m_registered) {
        // A second caller during a call or prompt hears busy; a session that no registration waits
        // for is rejected.
        session->Terminate(m_inCall || m_ringing ? rtc::TerminateReason::kBusy : rtc::TerminateReason::kReject);
        return;
      }
      if (!FromRegistrar(session)) {
        session->Terminate(rtc::TerminateReason::kReject);
        return;
      }
      m_offeredSession = session;
      // Set as soon as the session arrives, before it is answered. OfferIncoming later reads it to
      // learn whether the caller hung up during the prompt.
      m_inCall = true;
      // The gateway's call has arrived: its wait is over.
      StopCallWait();
      m_request.Clear();
      return;
    }
    case rtc::SessionState::kDisconnected: {
      if (!IsOurs(session)) return;  // a refused session's end is not this call's
      // The call state is cleared before the windows are told, so their handlers already see the
      // call as over. The registration ends with the call.
      m_offeredSession.reset();
      m_rtcSession.reset();
      m_inCall = false;
      Unregister();
      if (m_hAcceptDlg && ::IsWindow(m_hAcceptDlg)) {
        ::SendMessage(m_hAcceptDlg, WM_VOIP_EVENT, static_cast<WPARAM>(VoipEvent::kCallEnded), 0);
      }
      if (m_hVoipRtcDlg && ::IsWindow(m_hVoipRtcDlg)) {
        ::SendMessage(m_hVoipRtcDlg, WM_VOIP_EVENT, static_cast<WPARAM>(VoipEvent::kCallEnded), 0);
      }
      return;
    }
    default:
      return;
  }
}

void CVoipEngine::HandleParticipantStateChangeEvent(const rtc::RtcEvent& event) {
  if (!event.participantState) {
    Log("Voipreg:Event: Participant::get_State failed.");
    return;
  }
  if (!event.session) {
    Log("Voipreg:Event get_Session failed.");
    return;
  }
  // The session's own incoming event comes first and sets m_offeredSession; this one then leads to
  // the answer or the prompt.
  if (*event.participantState != rtc::ParticipantState::kIncoming) return;
  const std::shared_ptr<rtc::IRTCSession>& session = event.session;
  if (session != m_offeredSession) {
    // Not the call being set up (refused already, or a stray one).
    if (!IsOurs(session)) session->Terminate(rtc::TerminateReason::kReject);
    return;
  }
  if (!m_registered) {
    m_offeredSession.reset();
    session->Terminate(rtc::TerminateReason::kReject);
    return;
  }
  if (m_callMode == VoipMode::kOutgoing) {
    AnswerOutgoing(session);
  } else if (m_callMode == VoipMode::kIncoming) {
    OfferIncoming(session);
  }
}

// Ends an offer while runPrompt is still on the stack. m_promptDeclined lets this happen once per
// prompt and tells OfferIncoming that the session has been dealt with.
void CVoipEngine::DeclinePrompt() {
  if (!m_ringing || m_promptDeclined) return;
  m_promptDeclined = true;
  if (m_host.ring) m_host.ring(false);
  const bool rejected = m_callRejected;
  m_callRejected = false;
  if (m_offeredSession && m_inCall) {
    m_offeredSession->Terminate(rejected ? rtc::TerminateReason::kReject : rtc::TerminateReason::kTimeout);
  }
}

// m_rtcSession is set only after a successful answer, so HangUp and SetHold never act on a call
// that is merely offered. A failed answer rejects the session.
bool CVoipEngine::Answer(const std::shared_ptr<rtc::IRTCSession>& session) {
  if (session->Answer() < 0) {
    Log("Voipreg:RTCE_PARTICIPANT_STATE_CHANGE: Answer fail.\n");
    session->Terminate(rtc::TerminateReason::kReject);
    return false;
  }
  m_rtcSession = session;
  return true;
}

void CVoipEngine::AnswerOutgoing(const std::shared_ptr<rtc::IRTCSession>& session) {
  // Sent before answering, so the form has handled the arrival before the call window opens.
  NotifyForm(VoipEvent::kCallArrived);
  m_registering = false;
  if (!Answer(session)) return;
  CWnd* owner = m_host.topDialog ? m_host.topDialog() : nullptr;
  if (m_host.runCallWindow) m_host.runCallWindow(owner);
  // The handle is read again after the call window, as the dialog may have closed in the meantime.
  if (owner && owner->m_hWnd) ::PostMessage(owner->m_hWnd, WM_ACTIVATE, 1, 0);
}

void CVoipEngine::OfferIncoming(const std::shared_ptr<rtc::IRTCSession>& session) {
  m_registering = false;
  CWnd* owner = m_host.topDialog ? m_host.topDialog() : nullptr;
  if (!owner) {
    m_offeredSession.reset();
    session->Terminate(rtc::TerminateReason::kTimeout);
    return;
  }
  CString text = m_incomingCall.caller + CString(u" call you ,Accept ?");
  // A long caller name is cut together with the text after it, leaving at most kSipFieldCapacity -
  // 1 characters.
  if (text.GetLength() > kSipFieldCapacity - 1) text = text.Left(kSipFieldCapacity - 1);
  // Must be set before the prompt runs, because events can arrive during it: further sessions are
  // then refused as busy, and the call wait leaves the registration alone.
  m_ringing = true;
  m_callRejected = false;
  m_promptDeclined = false;
  if (m_host.ring) m_host.ring(true);
  // Without a prompt callback the offer counts as cancelled and ends below as a timeout.
  const int answer = m_host.runPrompt ? m_host.runPrompt(owner, text) : IDCANCEL;
  if (m_host.ring) m_host.ring(false);
  m_ringing = false;
  // The screen under the prompt is told it is in front again, but only
  // when no call window follows: an activation arriving while that window
  // is up would take its focus, and its keys, away.
  auto reactivateOwner = [owner] {
    if (owner->m_hWnd) ::PostMessage(owner->m_hWnd, WM_ACTIVATE, 1, 0);
  };
  if (answer == IDOK) {
    // The caller may have hung up meanwhile.
    if (!m_inCall || session != m_offeredSession || !Answer(session)) {
      reactivateOwner();
      return;
    }
    // Asked again, because the front dialog may have changed while the prompt was open.
    CWnd* front = m_host.topDialog ? m_host.topDialog() : nullptr;
    if (!front) {
      session->Terminate(rtc::TerminateReason::kReject);
      reactivateOwner();
      return;
    }
    if (m_host.runCallWindow) m_host.runCallWindow(front);
    if (front->m_hWnd) ::PostMessage(front->m_hWnd, WM_ACTIVATE, 1, 0);
    return;
  }
  reactivateOwner();
  // DeclinePrompt has already terminated the session, so a second Terminate is skipped.
  if (m_promptDeclined) {
    m_promptDeclined = false;
    return;
  }
  const bool rejected = m_callRejected;
  m_callRejected = false;
  // Only a session still offered is ended here; if the caller hung up during the prompt, the
  // disconnected event has cleared both values. m_callRejected chooses between a rejection and a
  // timeout.
  if (session == m_offeredSession && m_inCall) {
    session->Terminate(rejected ? rtc::TerminateReason::kReject : rtc::TerminateReason::kTimeout);
  }
}
