// The login sequence of CLoginDialog: from the moment the user chooses
// Login until the contact list screen runs the session.
//
// connect (TCP) -> PKT_LOGIN -> challenge (answered by the transport) ->
// PKT_LOGIN_OK -> PKT_GET_CONTACT_LIST -> groups and contacts ->
// PKT_CONTACT_LIST_END -> activation, announcement -> one PKT_IM_SIGN_IN per
// selected gateway, one after another -> the contact list screen.
//
// The activation, announcement, gateway setup and contact list screens run
// modally from inside the packet handler, so the session can be lost while
// one of them is open. After each of them the sequence looks whether its
// session is still there before it goes on: a screen closed by a lost
// session is never taken for the user's answer.

#include <bit>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "accounts/account_screens.h"
#include "accounts/has_wireless_interface.h"
#include "accounts/login_dialog.h"
#include "accounts/register_connect.h"
#include "core/memory_release.h"
#include "gdi/gdi.h"
#include "net/contact_decoders.h"
#include "net/login_reply.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "store/debug_log.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

namespace {

// The IM gateways in the order the chain signs in to them.
struct ImGateway {
  int bit;
  UINT stringId;
  int (*readSetting)();
  LONG (*writeSetting)(int);
  int slot;  // in the session's IM-account block
  int network;
  const char16_t* progressText;
  int item;  // its check box on the login screen
};

const ImGateway kImGateways[] = {
    {1, IDS_GATEWAY_MSN, &ReadMsnSetting, &WriteMsnSetting, ImAccountBlock::MSN, NET_MSN, u"Connecting to MSN",
     CLoginDialog::ITEM_MSN},
    {2, IDS_GATEWAY_YAHOO, &ReadYahooSetting, &WriteYahooSetting, ImAccountBlock::YAHOO, NET_YAHOO,
     u"Connecting to Yahoo!", CLoginDialog::ITEM_YAHOO},
    {4, IDS_GATEWAY_GOOGLE_TALK, &ReadGoogleTalkSetting, &WriteGoogleTalkSetting, ImAccountBlock::GTALK, NET_GTALK,
     u"Connecting to Google Talk", CLoginDialog::ITEM_GTALK},
    {8, IDS_GATEWAY_AIM, &ReadAimSetting, &WriteAimSetting, ImAccountBlock::AIM, NET_AIM, u"Connecting to AIM",
     CLoginDialog::ITEM_AIM},
};

const ImGateway* GatewayByString(UINT stringId) {
  for (const auto& g : kImGateways) {
    if (g.stringId == stringId) return &g;
  }
  return nullptr;
}

// Contacts collected from the list's rows before they go into the store.
constexpr std::size_t kContactBatch = 2048;
// The most contact rows taken from the transport at once. Rows wait there in
// their compact wire form and take several times the room once decoded: a
// UI thread thousands of rows behind takes them a few hundred at a time
// (the transport tells the window again while rows are left, and the list's
// end takes whatever is still waiting before it).
constexpr std::size_t kContactRowsPerTake = 256;

int HandledCount(int done) { return std::popcount(static_cast<unsigned>(done)); }

CString Text(UINT id) { return res::LoadStringResource(id); }

// Rows of one download batch are collected for one bulk insert, with their
// contact or group ids. A row whose id is already collected first puts the
// collected rows into the store, so that it finds them there as it would
// have one by one; the rest go in when the batch ends.
void FlushRows(CContactStore& store, std::vector<CContact>& rows, std::unordered_set<int>& ids) {
  if (!rows.empty()) store.InsertMany(std::move(rows));
  rows.clear();
  ids.clear();
}

}  // namespace

// ---- Start ---------------------------------------------------------------------

void CLoginDialog::StartLogin() {
  CSession* session = GetSession();
  if (!session || m_form.IsBusy()) return;
  const CString userName = GetItemText(ITEM_USERNAME);
  const CString password = GetItemText(ITEM_PASSWORD);
  if (userName.IsEmpty()) {
    ShowAccountError(this, u"Username is required ");
    return;
  }
  if (password.IsEmpty()) {
    ShowAccountError(this, u"Password is required ");
    return;
  }
  m_imDone = 0;
  m_imCancelled = 0;
  m_imRequestSent = 0;

  m_form.OpenProgress(Text(IDS_LOGIN), Text(IDS_CONNECTING));

  // The form is saved before any reply: the next start opens this screen
  // whatever this attempt's outcome.
  const bool savePassword = IsItemChecked(ITEM_SAVE_PASSWORD);
  WriteCredentials(userName, savePassword ? static_cast<LPCTSTR>(password) : u"");
  WriteLoginSuccessRecord(1);
  WritePasswordSetting(savePassword ? 1 : 0);
  WriteSignIn(IsItemChecked(ITEM_INVISIBLE) ? 1 : 0);
  WriteMsnSetting(IsItemChecked(ITEM_MSN) ? 1 : 0);
  WriteYahooSetting(IsItemChecked(ITEM_YAHOO) ? 1 : 0);
  WriteGoogleTalkSetting(IsItemChecked(ITEM_GTALK) ? 1 : 0);
  WriteAimSetting(IsItemChecked(ITEM_AIM) ? 1 : 0);
  WriteShowOffline(IsItemChecked(ITEM_SHOW_OFFLINE) ? 1 : 0);

  const int connectType = ReadConnectType();
  session->SetConnectType(connectType);
  CTransport& transport = session->Transport();
  transport.SetMode(connectType);
  transport.SetNotifyWindow(m_hWnd);

  if (connectType == TRANSPORT_TCP) {
    m_loginState = LoginState::kConnecting;
    transport.Connect(ReadServer(), ParseSavedPort(ReadPort()));
    return;  // WM_GATEWAY_CONNECTED or WM_GATEWAY_LOST follows
  }
  transport.AbortTcp();
  if (!transport.EstablishConnection()) {
    FailWithConnectionError(false);
    return;
  }
  m_loginState = LoginState::kLoggingIn;
  if (!SendLoginRequest()) FailWithConnectionError(false);
}

bool CLoginDialog::SendLoginRequest() {
  CSession* session = GetSession();
  if (!session) return false;
  const int presence = ReadSignIn() == 1 ? PRESENCE_OFFLINE : PRESENCE_ONLINE;
  const CString userName = GetItemText(ITEM_USERNAME);
  const CString password = GetItemText(ITEM_PASSWORD);
  return session->Transport().SendLogin(m_hWnd, userName, password, presence, HasWirelessInterface(), 12,
                                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                        0) == SendResult::kQueued;
}

LRESULT CLoginDialog::OnGatewayConnected(WPARAM, LPARAM) {
  if (m_loginState != LoginState::kConnecting) return 0;
  m_loginState = LoginState::kLoggingIn;
  if (!SendLoginRequest()) FailWithConnectionError(true);
  return 0;
}

LRESULT CLoginDialog::OnGatewayLost(WPARAM, LPARAM) {
  // Once the contact list is down the main dialog hears of a loss and ends
  // the session; here only a login that is still on its way fails.
  switch (m_loginState) {
    case LoginState::kConnecting:
    case LoginState::kLoggingIn:
    case LoginState::kDownloading:
      FailWithConnectionError(true);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT CLoginDialog::OnLoginChallenge(WPARAM, LPARAM) {
  CProgressDlg* progress = OpenProgressWindow();
  if (m_loginState != LoginState::kLoggingIn || !progress) return 0;
  progress->SetText(Text(IDS_LOGGING_IN));
  progress->SetRequestType(PKT_GET_CONTACT_LIST);  // the long time-out
  return 0;
}

LRESULT CLoginDialog::OnProgressCancelled(WPARAM wParam, LPARAM) {
  // Back, the time-out, or the window closed with the session: the wait is
  // given up and the screen is idle again. A login given up ends its
  // gateway session too, so no half-made session (with its IM gateways
  // signed in) stays behind: over TCP the connection is closed; over HTTP
  // the session is logged out and no longer polled. The user who gave up
  // is shown nothing; a login whose reply never came failed, and the user
  // is told so.
  const bool failed =
      wParam == PROGRESS_TIMED_OUT && m_loginState != LoginState::kIdle && m_loginState != LoginState::kContacts;
  EndGatewaySession();
  m_form.SetBusy(false);
  m_imRequestSent = 0;
  if (m_loginState != LoginState::kContacts) m_loginState = LoginState::kIdle;
  if (failed) {
    // Over HTTP nothing else says why the login ended.
    WriteBugLog("Login: no reply from the gateway in time (the progress window timed out).");
    // The window is going: it does not stay up behind the error box.
    CloseProgress();
    ShowConnectionError(this);
  }
  return 0;
}

void CLoginDialog::EndGatewaySession() {
  CTransport* transport = GetTransport();
  if (!transport) return;
  if (!IsTcpMode() && m_loginState != LoginState::kIdle && m_loginState != LoginState::kContacts &&
      !transport->GetSessionId().IsEmpty()) {
    transport->SendEmptyPacket(m_hWnd, PKT_LOGOUT);
  }
  if (IsTcpMode() || m_loginState != LoginState::kContacts) transport->CloseSocket();
}

// ---- Replies -----------------------------------------------------------------------

LRESULT CLoginDialog::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short type = static_cast<short>(wParam);
  const short id = static_cast<short>(LOWORD(lParam));
  std::vector<CPacket> rows;
  transport->TakePackets(m_hWnd, type, id, rows, type == PKT_CONTACT ? kContactRowsPerTake : SIZE_MAX);
  // Nothing taken: another message already handled these rows.
  if (rows.empty()) return 0;

  switch (type) {
    case PKT_ERROR:
      if (m_loginState == LoginState::kLoggingIn || m_loginState == LoginState::kDownloading) {
        // The login itself or the list request failed.
        CloseProgress();
        if (IsTcpMode()) transport->CloseSocket();
        m_loginState = LoginState::kIdle;
        ShowAccountError(this, ErrorText(rows.front()));
      } else if (m_loginState == LoginState::kChain) {
        // A gateway sign-in failed: say so and go on with the next one.
        CloseProgress();
        ShowAccountError(this, ErrorText(rows.front()));
        RunChain();
      }
      break;
    case PKT_OK:
      if (m_loginState == LoginState::kChain) {
        CloseProgress();
        RunChain();
      }
      break;
    case PKT_LOGIN_OK:
      if (m_loginState == LoginState::kLoggingIn) OnLoginReply(rows.front());
      break;
    case PKT_GROUP:
      if (m_loginState == LoginState::kDownloading) OnGroupRows(rows);
      break;
    case PKT_CONTACT:
      if (m_loginState == LoginState::kDownloading) OnContactRows(rows);
      break;
    case PKT_CONTACT_LIST_END:
      if (m_loginState == LoginState::kDownloading) {
        // Rows that came before the end may still wait: a notice for rows
        // left over by a partial take is posted again behind the end's.
        std::vector<CPacket> left;
        do {
          left.clear();
          transport->TakePackets(m_hWnd, PKT_CONTACT, id, left, kContactRowsPerTake);
          if (!left.empty()) OnContactRows(left);
        } while (!left.empty() && m_loginState == LoginState::kDownloading);
        if (m_loginState == LoginState::kDownloading) OnContactListEnd();
      }
      break;
    default:
      break;
  }
  return 0;
}

void CLoginDialog::OnLoginReply(const CPacket& packet) {
  CSession* session = GetSession();
  if (!session) return;
  const Decoded<LoginReply> reply = DecodeLoginReply(packet);
  if (!reply) {
    LogRefusal(PKT_LOGIN_OK, reply.Refusal());
    // A malformed reply is no login: the half-made session ends as a given
    // up one does, and the user sees the connection error.
    EndGatewaySession();
    FailWithConnectionError(true);
    return;
  }
  if (CProgressDlg* progress = OpenProgressWindow()) progress->SetText(Text(IDS_DOWNLOADING_CONTACTS));
  ApplyLoginReply(*reply);
  // Every login starts from an empty list: what an earlier session or
  // account left behind must not mix with this one's.
  session->Contacts().Clear();
  if (CProgressDlg* progress = OpenProgressWindow()) progress->SetRequestType(PKT_GET_CONTACT_LIST);
  m_loginState = LoginState::kDownloading;
  if (!session->Transport().SendEmptyPacket(m_hWnd, PKT_GET_CONTACT_LIST)) FailWithConnectionError(true);
}

void CLoginDialog::ApplyLoginReply(const LoginReply& reply) {
  CSession* session = GetSession();
  if (!session) return;
  session->SignIn(GetItemText(ITEM_USERNAME), GetItemText(ITEM_PASSWORD), reply);
}

void CLoginDialog::OnGroupRows(const std::vector<CPacket>& rows) {
  CSession* session = GetSession();
  if (!session) return;
  std::vector<CContact> headers;
  headers.reserve(rows.size());
  for (const CPacket& row : rows) {
    const Decoded<GroupRecord> group = DecodeGroup(row);
    if (!group) {
      LogRefusal(PKT_GROUP, group.Refusal());
      continue;
    }
    headers.push_back(group->ToHeader());
  }
  session->Contacts().ApplyGroups(std::move(headers));
}

void CLoginDialog::OnContactRows(std::vector<CPacket>& rows) {
  CSession* session = GetSession();
  if (!session) return;
  CContactStore& store = session->Contacts();
  // New contacts are collected and put into the store up to kContactBatch at a
  // time (one sort for each group of them); a contact seen again is updated
  // in place, after the ones collected before it are in. A long list can
  // arrive as thousands of rows at once: each packet is let go as soon as
  // it is decoded and the collected contacts go into the store before they
  // grow many, so the rows, their records and the store never all take
  // memory at the same moment.
  std::vector<CContact> batch;
  batch.reserve(std::min(rows.size(), kContactBatch));
  std::unordered_set<int> batched;
  for (CPacket& packet : rows) {
    const CPacket row = std::move(packet);
    if (batch.size() >= kContactBatch) FlushRows(store, batch, batched);
    const Decoded<ContactRecord> record = DecodeContact(row);
    if (!record) {
      LogRefusal(PKT_CONTACT, record.Refusal());
      continue;
    }
    const int id = record->id;
    if (batched.contains(id)) FlushRows(store, batch, batched);
    CContact existing;
    if (store.FindById(id, &existing)) {
      record->UpdateIdentitiesIn(store);
      continue;
    }
    batch.push_back(record->ToContact());
    batched.insert(id);
  }
  FlushRows(store, batch, batched);
}

void CLoginDialog::OnContactListEnd() {
  CSession* session = GetSession();
  if (!session) return;
  // The download's rows are all in the store and their packets freed: the
  // memory they took goes back to the system (megabytes for a long list).
  core::ReleaseFreeMemory();
  CloseProgress();
  m_loginState = LoginState::kScreens;
  if (!session->Account().accountActivated) {
    session->SetActivationPostponed(false);
    RunActivationScreen(this);
    if (!SessionAlive()) {
      AbandonLogin();
      return;
    }
  }
  if (session->Account().showAnnouncement == 1) {
    const CString announcement = session->Account().announcement;
    ShowInfoBox(this, IDR_MENU_CONTINUE, Text(IDS_ANNOUNCEMENT), announcement);
    if (!SessionAlive()) {
      AbandonLogin();
      return;
    }
  }
  RunChain();
}

// ---- Gateway chain --------------------------------------------------------------------

int CLoginDialog::CountSelectedIms() {
  int count = 0;
  for (const auto& g : kImGateways) count += g.readSetting() ? 1 : 0;
  return count;
}

void CLoginDialog::RunChain() {
  m_loginState = LoginState::kChain;
  while (HandledCount(m_imDone) < CountSelectedIms()) {
    if (!SessionAlive()) {
      AbandonLogin();
      return;
    }
    const int doneBefore = m_imDone;
    SignInNextIm();
    if (!SessionAlive()) {
      // The setup screen was closed by the lost session, not by the user.
      AbandonLogin();
      return;
    }
    if (m_loginState != LoginState::kChain) return;  // a refused request ended the chain
    if (m_imRequestSent) {
      m_imRequestSent = 0;
      return;  // the reply continues the chain
    }
    if (m_imDone == doneBefore) break;  // nothing left to sign in to
  }
  if (HandledCount(m_imDone) == CountSelectedIms()) FinishLogin();
}

void CLoginDialog::SignInNextIm() {
  CSession* session = GetSession();
  if (!session) return;
  for (const auto& g : kImGateways) {
    if (!g.readSetting() || (m_imDone & g.bit)) continue;
    m_imDone |= g.bit;
    if (session->ImConfigured(g.slot)) {
      SignInIm(g.stringId);
      return;
    }
    ImAccount& account = session->ImAccounts().accounts[g.slot];
    account.userName.Empty();
    account.password.Empty();
    const INT_PTR result = RunImSetupScreen(this, g.stringId);
    if (!SessionAlive()) return;  // the caller ends the login
    if (result == IDCANCEL) {
      m_imCancelled |= g.bit;
      continue;
    }
    SignInIm(g.stringId);
    return;
  }
}

void CLoginDialog::SignInIm(UINT stringId) {
  CSession* session = GetSession();
  const ImGateway* gateway = GatewayByString(stringId);
  if (!session || !gateway) return;
  if (DialogStack* stack = OpenDialogStack()) stack->CloseAlerts();
  m_imRequestSent = 1;
  if (!OpenProgressWindow()) OpenProgress();
  CProgressDlg* progress = m_form.Progress();
  progress->SetTitle(Text(IDS_CONNECT));
  progress->SwitchSoftKeys();
  progress->SetText(gateway->progressText);
  if (!session->Transport().SendImSignInOut(m_hWnd, PKT_IM_SIGN_IN, gateway->network, 1, ReadShowOffline())) {
    // The chain stops here; the contact list screen is not opened.
    m_imRequestSent = 0;
    FailWithConnectionError(false);
  }
}

void CLoginDialog::FinishLogin() {
  CSession* session = GetSession();
  if (!session || !SessionAlive()) {
    AbandonLogin();
    return;
  }
  // A gateway given up at its setup is off, on the login screen too: the
  // next login from this screen does not ask for its setup again.
  for (const auto& g : kImGateways) {
    if (!(m_imCancelled & g.bit)) continue;
    g.writeSetting(0);
    SetItemChecked(g.item, false);
  }
  if (DialogStack* stack = OpenDialogStack()) stack->CloseAlerts();
  m_loginState = LoginState::kContacts;
  RunContactsScreen(this);
  m_loginState = LoginState::kIdle;
  if (!m_hWnd) return;
  // Save Password may have been switched in the Settings menu meanwhile:
  // the screen shows the setting, so a login from it keeps that choice.
  SetItemChecked(ITEM_SAVE_PASSWORD, ReadPasswordSetting() != 0);
  SetFocus();
}

// ---- Session checks and failures --------------------------------------------------------

bool CLoginDialog::SessionAlive() const {
  CTransport* transport = GetTransport();
  return transport && transport->IsLoggedIn();
}

void CLoginDialog::AbandonLogin() {
  CloseProgress();
  m_imRequestSent = 0;
  m_loginState = LoginState::kIdle;
  // The main dialog ends a lost session (closing its screens and showing the
  // error) when it hears of the loss; when it has not yet, it does so now,
  // so the user is told even if every screen is already closed by then.
  CSession* session = GetSession();
  if (session && !session->UserName().IsEmpty()) session->ReturnToLogin();
}

void CLoginDialog::FailWithConnectionError(bool closeSocket) {
  CloseProgress();
  if (closeSocket && IsTcpMode()) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  m_imRequestSent = 0;
  m_loginState = LoginState::kIdle;
  ShowConnectionError(this);
}

bool CLoginDialog::IsTcpMode() const {
  CSession* session = GetSession();
  return session && session->ConnectType() == TRANSPORT_TCP;
}

// ---- Progress window -----------------------------------------------------------------------

void CLoginDialog::OpenProgress() { m_form.OpenProgress(CString(), CString()); }

void CLoginDialog::CloseProgress() { m_form.CloseProgress(); }

CProgressDlg* CLoginDialog::OpenProgressWindow() const {
  CProgressDlg* progress = m_form.Progress();
  return progress && progress->m_hWnd ? progress : nullptr;
}
