#include "accounts/sign_im_dlg.h"

#include <vector>

#include "accounts/account_screens.h"
#include "accounts/im_gateway.h"
#include "afx/cdc.h"
#include "contacts/contact_checks.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

BEGIN_MESSAGE_MAP(CSignIMDlg, CStackedDialog)
ON_COMMAND(ID_BACKSELECT_SELECT, &CSignIMDlg::OnSelect)
ON_COMMAND(ID_BACKSELECT_BACK, &CSignIMDlg::OnBack)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_PACKET_ARRIVED, &CSignIMDlg::OnPacketArrived)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &CSignIMDlg::OnProgressCancelled)
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CSignIMDlg::CSignIMDlg(CWnd* parent) : CStackedDialog(IDD_SIGN_IM, parent, DIALOG_KIND_NORMAL) {
  m_list.SetRows({u"Sign In", u"Sign Out", u"Add/Edit IM", u"Remove IM"});
  m_list.SetSeparatorBefore(ACTION_EDIT);
}

CSignIMDlg::~CSignIMDlg() { m_progress.reset(); }

BOOL CSignIMDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  ImPopupList::PlaceWindow(*this);
  HideDoneButton(m_hWnd, 0);
  // The Back key reaches the popup as WM_HOTKEY and leaves it as the Back
  // soft key does.
  HWND bar = CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK_SELECT, 20);
  if (bar) OverrideBackKey(bar);
  return TRUE;
}

BOOL CSignIMDlg::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

const ImGateway* CSignIMDlg::Gateway() const { return FindImGateway(m_imStringId); }

bool CSignIMDlg::IsConfigured() const {
  const ImGateway* gateway = Gateway();
  CSession* session = GetSession();
  return gateway && session && session->ImConfigured(gateway->slot);
}

// ---- Keys ------------------------------------------------------------------------------------

void CSignIMDlg::OnSelect() {
  if (!m_busy) RunSelected();
}

void CSignIMDlg::OnBack() {
  if (m_busy) return;
  OnOK();
}

void CSignIMDlg::OnHotKey(UINT, UINT, UINT vk) {
  if (vk == VK_TBACK) OnBack();
}

void CSignIMDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (m_busy) return;
  if (ch == VK_RETURN) {
    RunSelected();
  } else if (!m_list.StepOnKey(*this, ch)) {
    CStackedDialog::OnKeyDown(ch, repeat, flags);
  }
}

void CSignIMDlg::OnLButtonUp(UINT, CPoint point) {
  const int row = m_list.HitTest(point);
  if (row < 0) return;
  m_list.SetSelection(row);
  Invalidate(FALSE);
  if (!m_busy) RunSelected();
}

void CSignIMDlg::RunSelected() {
  switch (m_list.GetSelection()) {
    case ACTION_SIGN_IN:
      SignIn();
      break;
    case ACTION_SIGN_OUT:
      SignOut();
      break;
    case ACTION_EDIT:
      EditAccount();
      break;
    default:
      ConfirmRemove();
      break;
  }
}

// ---- Requests ------------------------------------------------------------------------------------

void CSignIMDlg::OpenProgress(const CString& title, const CString& text) {
  m_progress = std::make_unique<CProgressDlg>(this);
  m_busy = true;
  m_progress->SetModeless(1);
  m_progress->Create(IDD_PROGRESS, this);
  m_progress->SetTitle(title);
  m_progress->SetText(text);
}

void CSignIMDlg::CloseProgress() {
  CloseModelessProgress(m_progress.get());
  m_busy = false;
}

template <class SendFn>
void CSignIMDlg::SendRequest(const CString& title, const CString& text, SendFn send) {
  CSession* session = GetSession();
  if (!session) return;
  OpenProgress(title, text);
  CTransport& transport = session->Transport();
  if (!m_request.Send(transport, m_hWnd, [&] { return send(transport); })) {
    CloseProgress();
    ShowConnectionError(this);
    return;
  }
  m_timer.Start();
}

void CSignIMDlg::SignIn() {
  const ImGateway* gateway = Gateway();
  if (!gateway) return;
  m_signOutPending = false;
  SendRequest(res::LoadStringResource(IDS_CONNECT), gateway->signInText, [&](CTransport& transport) {
    return transport.SendImSignInOut(m_hWnd, PKT_IM_SIGN_IN, gateway->network, 1, ReadShowOffline());
  });
}

void CSignIMDlg::SignOut() {
  const ImGateway* gateway = Gateway();
  if (!gateway) return;
  m_signOutPending = true;
  SendRequest(res::LoadStringResource(IDS_DISCONNECT), gateway->signOutText, [&](CTransport& transport) {
    return transport.SendImSignInOut(m_hWnd, PKT_IM_SIGN_OUT, gateway->network, 0, 0);
  });
  if (!m_busy) m_signOutPending = false;
}

void CSignIMDlg::EditAccount() {
  CSession* session = GetSession();
  if (!session || !Gateway()) return;
  if (session->ImDetailsLoaded()) {
    OpenSetupDialog();
    return;
  }
  // The stored user names are fetched once per session, once they came:
  // a failed fetch is tried again the next time.
  SendRequest(u"IM Details", res::LoadStringResource(IDS_RETRIEVING_INFO),
              [&](CTransport& transport) { return transport.SendEmptyPacket(m_hWnd, PKT_GET_IM_ACCOUNTS); });
}

void CSignIMDlg::ConfirmRemove() {
  const ImGateway* gateway = Gateway();
  if (!gateway || !IsConfigured()) return;
  const CString name(gateway->name);
  const CString text = u"Removing " + name + u" IM will remove all " + name +
                       u" contacts as well as your login details for that messenger.";
  // Nothing is marked before the answer: a declined removal leaves the
  // account block as it was.
  if (AskConfirmation(this, IDR_MENU_BACK_CONTINUE, u"Remove IM", text) && m_hWnd) RemoveAccount();
}

void CSignIMDlg::RemoveAccount() {
  const ImGateway* gateway = Gateway();
  CSession* session = GetSession();
  if (!gateway || !session) return;
  ImAccount& account = session->ImAccounts().accounts[gateway->slot];
  m_savedUserName = account.userName;
  m_savedPassword = account.password;
  m_savedEnabled = account.enabled;
  account.userName.Empty();
  account.password.Empty();
  account.enabled = 1;
  m_removePending = true;
  SendRequest(u"IM Details", res::LoadStringResource(IDS_PROCESSING),
              [&](CTransport& transport) { return transport.SendImAccounts(m_hWnd, &session->ImAccounts()); });
  if (!m_busy) RestoreRemovedAccount();
}

void CSignIMDlg::RestoreRemovedAccount() {
  const ImGateway* gateway = Gateway();
  CSession* session = GetSession();
  if (m_removePending && gateway && session) {
    ImAccount& account = session->ImAccounts().accounts[gateway->slot];
    account.userName = m_savedUserName;
    account.password = m_savedPassword;
    account.enabled = m_savedEnabled;
  }
  m_savedUserName.Empty();
  m_savedPassword.Empty();
  m_removePending = false;
}

void CSignIMDlg::OpenSetupDialog() {
  RunImSetupScreen(this, static_cast<UINT>(m_imStringId));
  if (!m_hWnd) return;
  m_list.SetSelection(0);
  ImPopupList::PlaceWindow(*this);
  Invalidate(FALSE);
}

// ---- Replies ----------------------------------------------------------------------------------------

void CSignIMDlg::ReadImAccounts(const CPacket& reply) {
  CSession* session = GetSession();
  if (!session) return;
  const Decoded<ImAccountsRecord> accounts = DecodeImAccounts(reply);
  if (!accounts) {
    LogRefusal(reply.GetType(), accounts.Refusal());
    return;
  }
  ImAccountBlock& block = session->ImAccounts();
  struct Where {
    ImAccountBlock::Slot slot;
    const CString& user;
  };
  for (const Where& w :
       {Where{ImAccountBlock::MSN, accounts->msnUser}, Where{ImAccountBlock::YAHOO, accounts->yahooUser},
        Where{ImAccountBlock::AIM, accounts->aimUser}, Where{ImAccountBlock::GTALK, accounts->gtalkUser}}) {
    // A name that could not be a user name is not taken in.
    block.accounts[w.slot].userName = contact_checks::IsUserName(w.user) ? w.user : CString();
  }
  block.text = accounts->text;
  block.number = accounts->number;
  session->SetImDetailsLoaded();
}

LRESULT CSignIMDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  const short type = static_cast<short>(wParam);
  if (!transport || (type != PKT_ERROR && type != PKT_OK && type != PKT_IM_ACCOUNTS)) return 0;
  std::vector<CPacket> rows;
  if (!m_request.TakeReplies(*transport, m_hWnd, wParam, lParam, rows)) return 0;
  m_request.Clear();
  m_timer.Stop();
  CloseProgress();
  CSession* session = GetSession();
  const ImGateway* gateway = Gateway();
  if (type == PKT_ERROR) {
    RestoreRemovedAccount();
    m_signOutPending = false;
    ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), ErrorText(rows.front()), MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    return 0;
  }
  if (type == PKT_IM_ACCOUNTS) {
    ReadImAccounts(rows.front());
    OpenSetupDialog();
    return 0;
  }
  if (!m_removePending && !m_signOutPending) {
    OnCancel();  // signed in
    return 0;
  }
  if (m_removePending && session && gateway) {
    session->SetImConfigured(gateway->slot, false);
    // The gateway has forgotten the account: nothing of it goes with the
    // next save of another gateway.
    session->ImAccounts().accounts[gateway->slot].enabled = 0;
    m_savedUserName.Empty();
    m_savedPassword.Empty();
  }
  if (session && gateway) {
    session->Contacts().RemoveNetwork(gateway->network);
    session->MarkContactListChanged();
  }
  m_removePending = false;
  m_signOutPending = false;
  Invalidate(FALSE);
  return 0;
}

// The wait ended without an answer (Back on the progress window, or its
// time limit): the request is dropped, so a late answer is not taken, and
// nothing stays marked for the next request to act on.
void CSignIMDlg::AbandonRequest() {
  m_timer.Stop();
  m_request.Clear();
  RestoreRemovedAccount();
  m_signOutPending = false;
}

LRESULT CSignIMDlg::OnProgressCancelled(WPARAM, LPARAM) {
  AbandonRequest();
  m_busy = false;
  return 0;
}

void CSignIMDlg::OnTimer(UINT_PTR id) {
  if (m_timer.IsThis(id)) {
    AbandonRequest();
    CloseProgress();
    return;
  }
  CStackedDialog::OnTimer(id);
}

BOOL CSignIMDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CSignIMDlg::OnPaint() {
  ImPopupList::PlaceWindow(*this);
  const ImGateway* gateway = Gateway();
  m_list.SetGreyRow(IsConfigured() ? -1 : ACTION_REMOVE);
  m_list.Paint(*this, gateway ? CString(gateway->name) : CString());
}
