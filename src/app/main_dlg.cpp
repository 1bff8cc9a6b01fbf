#include "app/main_dlg.h"

#include <atomic>

#include "accounts/connect_type_dlg.h"
#include "accounts/login_dialog.h"
#include "afx/cdc.h"
#include "app/startup_settings.h"
#include "calls/voip_screens.h"
#include "core/resources.h"
#include "gdi/gdi.h"
#include "gdi/images.h"
#include "net/packet_types.h"
#include "registry/registry.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/debug_log.h"
#include "store/settings_store.h"
#include "store/system_state.h"
#include "ui/app_messages.h"
#include "ui/message_box.h"
#include "ui/message_box_popup.h"
#include "ui/screen_metrics.h"
#include "voip/voip_client_factory.h"

namespace {

// The main dialog of the running application. Set by the dialog's own
// constructor and cleared by its destructor, so it never outlives the
// object and a test that builds a new one starts clean.
std::atomic<CMainDlg*> g_mainDlg{nullptr};

}  // namespace

CMainDlg* GetMainDlg() { return g_mainDlg.load(); }

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_POPUP_DISMISSED, &CMainDlg::OnPopupDismissed)
ON_MESSAGE(WM_POPUP_CONFIRMED, &CMainDlg::OnPopupConfirmed)
ON_MESSAGE(WM_PACKET_ARRIVED, &CMainDlg::OnPacketArrived)
ON_MESSAGE(WM_MAIL_COUNT, &CMainDlg::OnMailCount)
ON_MESSAGE(WM_GATEWAY_LOST, &CMainDlg::OnGatewayLost)
ON_MESSAGE(WM_SETTINGS_NOT_SAVED, &CMainDlg::OnSettingsNotSaved)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD_MAIN, parent) {
  m_hIcon = gdi::LoadImageFromMemory(core::FindIconResource(IDI_MAINFRAME));
  m_splashBitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_SPLASH));
  g_mainDlg.store(this);
  SetOpenDialogStack(&m_dialogStack);
}

CMainDlg::~CMainDlg() {
  // A window still open here would be destroyed by the base class after
  // this object's members are gone; shut it down while they still exist.
  if (m_hWnd) DestroyWindow();
  // The engine calls back into this dialog (its window, its dialog stack),
  // whose members go before the session does: it goes now.
  m_session.SetVoipEngine(nullptr);
  m_session.Transport().Shutdown();
  DeleteBitmaps();
  ReplaceOpenDialogStack(&m_dialogStack, nullptr);
  CMainDlg* self = this;
  g_mainDlg.compare_exchange_strong(self, nullptr);
}

BOOL CMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  popup::HideDone(m_hWnd);

  // A transport that fails to start refuses every request; the screens
  // then report connection errors, so the main dialog goes on.
  CTransport& transport = m_session.Transport();
  if (!transport.Init()) WriteBugLog("The gateway transport did not start: every request is refused.");
  transport.SetMainWindow(m_hWnd);
  transport.SetUnsolicitedTypeFilter(&CPacketDispatcher::TakesType);
  // A settings save that fails (a full disk) is told to the user: the
  // values would otherwise come back as they were at the next start.
  RegistrySetSaveFailedHandler([window = m_hWnd, posted = &m_saveFailurePosted](LONG) {
    if (!posted->exchange(true)) ::PostMessage(window, WM_SETTINGS_NOT_SAVED, 0, 0);
  });

  popup::CreateBar(m_hWnd, 0, 1);

  m_statusText = res::LoadStringResource(IDS_LOADING);
  m_session.SetServer(StartupGatewayHost(), StartupGatewayPort());

  SetTimer(kTimerKeepAwake, kKeepAwakeMs);
  SetTimer(kTimerSplash, kSplashMs);

  m_session.Emoticons().LoadEmoticons();
  StartVoipEngine();
  return TRUE;
}

void CMainDlg::StartVoipEngine() {
  VoipHost host;
  host.mainWindow = [this] { return GetSafeHwnd(); };
  host.transport = [this] { return &m_session.Transport(); };
  host.userName = [this] { return m_session.UserName(); };
  host.userPassword = [this] { return m_session.UserPassword(); };
  host.topDialog = [this] { return GetTopDialog(); };
  host.createClient = [] { return CreateVoipRtcClient(); };
  host.runPrompt = [](CWnd* owner, const CString& text) { return RunIncomingCallPrompt(owner, text); };
  host.runCallWindow = [](CWnd* owner) { RunCallWindow(owner); };
  host.ring = [](bool on) { RingIncomingCall(on); };
  host.wifiState = [] { return ReadWifiState(); };
  host.activeCallCount = [] { return static_cast<DWORD>(ReadActiveCallCount()); };
  host.readSipAddress = [] { return ReadSipAddress(); };
  host.writeSipAddress = [](const CString& address) { WriteSipAddress(address); };
  auto engine = std::make_unique<CVoipEngine>(std::move(host));
  engine->Init();
  CVoipEngine* started = engine.get();
  m_session.SetVoipEngine(std::move(engine));

  VoipDispatchState& voip = m_dispatcher.Voip();
  voip.OnGatewayReply = [started](WPARAM type, LPARAM id) { return started->OnGatewayReply(type, id); };
  voip.OnIncomingOffer = [started](const IncomingVoipCall& offer) { started->OnIncomingOffer(offer); };
  voip.CallWindowOpen = [started] { return started->CallWindowOpen(); };
}

void CMainDlg::OnPaint() {
  CPaintDC dc(this);
  if (!m_showSplash) return;
  DrawCentredBitmap(&dc, nullptr, m_splashBitmap);
  CRect client;
  GetClientRect(&client);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(m_statusText, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CMainDlg::OnTimer(UINT_PTR id) {
  if (CVoipEngine* voip = m_session.Voip(); voip && voip->OnTimer(id)) return;
  if (id == kTimerKeepAwake) {
    // The phone has no idle timer of its own to reset here; the timer is
    // kept so the run's timing stays as the device's.
  } else if (id == kTimerSplash) {
    OnSplashEnd();
    return;
  }
  CDialog::OnTimer(id);
}

void CMainDlg::OnSplashEnd() {
  m_showSplash = false;
  RedrawWindow();
  KillTimer(kTimerSplash);
  // From here on the main dialog is the hub under every screen and shows
  // nothing of its own: hidden, neither it nor its empty soft-key bar can
  // come in front of a screen, whichever window is activated or hidden
  // above it.
  ShowWindow(SW_HIDE);
  if (LoginSucceededBefore()) {
    m_session.SetFirstRun(false);
    // The whole session runs inside the login screen.
    CLoginDialog login(this);
    login.DoModal();
    OnOK();
    return;
  }
  m_session.SetFirstRun(true);
  popup::CreateBar(m_hWnd, IDR_MENU_EXIT_CONTINUE, 16);
  WriteFirstRunDefaults();
  const CString title = res::LoadStringResource(IDS_APP_NAME);
  const CString text = res::LoadStringResource(IDS_FIRST_RUN);
  m_firstRunContinued = false;
  ShowMessageBox(this, title, text, MESSAGE_BOX_FULL, IDR_MENU_EXIT_CONTINUE, m_firstRunQuestion.Ask());
  m_firstRunQuestion.Clear();
  // The wizard runs once the first-run message has ended, not from inside
  // its Continue: the message would otherwise stay open, shown and on the
  // open-dialog stack, under the wizard and the whole first session.
  if (!m_firstRunContinued || !m_hWnd) return;
  m_firstRunContinued = false;
  CConnectTypeDlg wizard(this);
  if (wizard.DoModal() == IDCANCEL && m_hWnd) OnOK();
}

// Only the first-run box's answer counts: any other box told to the main
// dialog must neither start the wizard nor end the application.
LRESULT CMainDlg::OnPopupConfirmed(WPARAM wParam, LPARAM) {
  if (!m_firstRunQuestion.IsAnswer(wParam)) return 0;
  m_firstRunContinued = true;
  return 0;
}

LRESULT CMainDlg::OnPopupDismissed(WPARAM wParam, LPARAM) {
  if (!m_firstRunQuestion.IsAnswer(wParam)) return 0;
  OnOK();
  return 0;
}

LRESULT CMainDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) { return m_dispatcher.OnPacketArrived(wParam, lParam); }

LRESULT CMainDlg::OnMailCount(WPARAM wParam, LPARAM) {
  m_session.SetNewMailCount(static_cast<int>(wParam));
  if (HWND contacts = m_session.ContactsWindow()) ::SendMessage(contacts, WM_MAIL_COUNT_CHANGED, 0, 0);
  return 0;
}

LRESULT CMainDlg::OnGatewayLost(WPARAM, LPARAM) {
  // With no screen open only the login screens run, and they hear of the
  // loss themselves as the transport's notify window.
  if (!m_dialogStack.Empty()) ReturnToLogin();
  return 0;
}

LRESULT CMainDlg::OnSettingsNotSaved(WPARAM, LPARAM) {
  CWnd* owner = GetTopDialog();
  ShowErrorBox(owner ? owner : this, IDR_MENU_BACK, res::LoadStringResource(IDS_ERROR),
               res::LoadStringResource(IDS_SETTINGS_NOT_SAVED));
  m_saveFailurePosted = false;
  return 0;
}

void CMainDlg::OnDestroy() {
  RegistrySetSaveFailedHandler(nullptr);
  if (CVoipEngine* engine = m_session.Voip()) {
    VoipDispatchState& voip = m_dispatcher.Voip();
    voip.OnGatewayReply = nullptr;
    voip.OnIncomingOffer = nullptr;
    voip.CallWindowOpen = nullptr;
    engine->Shutdown();
  }
  CDialog::OnDestroy();
  m_session.ContactRequests().Clear();
  m_dialogStack.Clear();
  DeleteBitmaps();
  m_session.SignOut();
  KillTimer(kTimerKeepAwake);
  if (m_session.ConnectType() == TRANSPORT_TCP) m_session.Transport().CloseSocket();
  m_session.Transport().Shutdown();
}

void CMainDlg::DeleteBitmaps() {
  // Loading an empty list empties the picture table and deletes its bitmaps.
  m_session.Emoticons().LoadEmoticonBitmaps(CString());
  if (m_splashBitmap) {
    ::DeleteObject(m_splashBitmap);
    m_splashBitmap = nullptr;
  }
  if (m_hIcon) {
    ::DeleteObject(m_hIcon);
    m_hIcon = nullptr;
  }
}

void CMainDlg::ResetSession() {
  m_session.Reset();
  m_dispatcher.ResetSession();
  m_dialogStack.Clear();
}

void CMainDlg::SetLoginDialog(CDialog* loginDlg) {
  m_pLoginDlg = loginDlg;
  if (loginDlg) m_hLoginDlg = loginDlg->GetSafeHwnd();
}

void CMainDlg::ClearLoginDialog(CDialog* loginDlg) {
  if (m_pLoginDlg == loginDlg) m_pLoginDlg = nullptr;
}

void CMainDlg::CloseAllDialogs() { m_dialogStack.CloseAll(); }

CWnd* CMainDlg::GetTopDialog() {
  if (CWnd* top = m_dialogStack.TopNormal()) return top;
  return m_pLoginDlg;
}

void CMainDlg::ReturnToLogin() { EndSession(EndNotice::kConnectionError); }

void CMainDlg::OnSessionEnded() {
  if (!m_dialogStack.Empty()) EndSession(EndNotice::kConnectionLost);
}

void CMainDlg::EndSession(EndNotice notice) {
  CloseAllDialogs();
  ResetSession();
  m_session.Transport().SetNotifyWindow(m_hLoginDlg);
  CWnd* owner = m_pLoginDlg;
  if (notice == EndNotice::kConnectionError) {
    ShowConnectionError(owner);
  } else {
    ShowConnectionLost(owner);
  }
}
