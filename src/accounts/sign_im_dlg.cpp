/*
 * Runs the chosen action on one IM gateway: sign in, sign out, set up the account or remove it.
 * Each request goes out through SendRequest and comes back to ReplyArrived, where m_removePending
 * and m_signOutPending tell what a plain PKT_OK answers. A removal blanks the account in the
 * session's shared block before sending, so every way it can fail has to pass through
 * RestoreRemovedAccount. The marks must be cleared once a request ends, or the next OK would be
 * taken for the wrong action.
 */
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

CSignIMDlg::CSignIMDlg(CWnd* parent) : CImPopupDlg(IDD_SIGN_IM, parent) {
  // The rows follow the order of Action, because RunSelected, the separator and the grey row all
  // use its values as row numbers.
  List().SetRows({u"Sign In", u"Sign Out", u"Add/Edit IM", u"Remove IM"});
  List().SetSeparatorBefore(ACTION_EDIT);
  UseReplyTimer(kReplyTimer, kReplyTimeoutMs);
}

CSignIMDlg::~CSignIMDlg() = default;

// The result can be null, so callers check it before using the slot, network or name.
const ImGateway* CSignIMDlg::Gateway() const { return FindImGateway(m_imStringId); }

bool CSignIMDlg::IsConfigured() const {
  const ImGateway* gateway = Gateway();
  CSession* session = GetSession();
  return gateway && session && session->ImConfigured(gateway->slot);
}

// ---- Keys ------------------------------------------------------------------------------------

void CSignIMDlg::OnBack() {
  // Closing is refused while a request is under way, so the dialog is still there to settle its
  // marks.
  if (IsBusy()) return;
  OnOK();
}

void CSignIMDlg::RunSelected() {
  switch (GetSelection()) {
    case ACTION_SIGN_IN:
      SignIn();
      break;
    case ACTION_SIGN_OUT:
      SignOut();
      break;
    case ACTION_EDIT:
      EditAccount();
      break;
    // This is ACTION_REMOVE, but any value without a case lands here too, so a new row needs its
    // own case.
    default:
      ConfirmRemove();
      break;
  }
}

// ---- Requests ------------------------------------------------------------------------------------

void CSignIMDlg::SignIn() {
  const ImGateway* gateway = Gateway();
  if (!gateway) return;
  // With no mark set, ReplyArrived reads the OK as a sign-in and closes the dialog.
  m_signOutPending = false;
  SendRequest(res::LoadStringResource(IDS_CONNECT), gateway->signInText, [&](CTransport& transport) {
    return transport.SendImSignInOut(m_hWnd, PKT_IM_SIGN_IN, gateway->network, 1, ReadShowOffline());
  });
}

void CSignIMDlg::SignOut() {
  const ImGateway* gateway = Gateway();
  if (!gateway) return;
  // The mark is set ahead of the send and taken back if that fails. Left set, it would make a
  // later sign-in's OK drop the network's contacts.
  m_signOutPending = true;
  if (!SendRequest(res::LoadStringResource(IDS_DISCONNECT), gateway->signOutText, [&](CTransport& transport) {
        return transport.SendImSignInOut(m_hWnd, PKT_IM_SIGN_OUT, gateway->network, 0, 0);
      })) {
    m_signOutPending = false;
  }
}

// Opens the setup at once when the details are loaded; otherwise it asks for them, and
// ReplyArrived opens the setup when PKT_IM_ACCOUNTS comes.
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
  // The same test greys the Remove row in OnPaint, so choosing the grey row does nothing.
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
  // This is a reference into the session's own block. The whole block is sent, so the entry is
  // blanked in place and its old values are kept aside first.
  ImAccount& account = session->ImAccounts().accounts[gateway->slot];
  m_savedUserName = account.userName;
  m_savedPassword = account.password;
  m_savedEnabled = account.enabled;
  account.userName.Empty();
  account.password.Empty();
  account.enabled = 1;
  // RestoreRemovedAccount puts the values back only while this is set, so it has to be set before
  // the send can fail.
  m_removePending = true;
  if (!SendRequest(u"IM Details", res::LoadStringResource(IDS_PROCESSING),
                   [&](CTransport& transport) { return transport.SendImAccounts(m_hWnd, &session->ImAccounts()); })) {
    RestoreRemovedAccount();
  }
}

// Can be called after any failed request: without a pending removal the account block is left
// alone. The saved copies are emptied either way, so the password does not stay behind in the
// dialog.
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
  // The window may be gone when the setup screen returns, and then there is nothing left to place
  // or repaint.
  if (!m_hWnd) return;
  List().SetSelection(0);
  ImPopupList::PlaceWindow(*this);
  Invalidate(FALSE);
}

// ---- Replies ----------------------------------------------------------------------------------------

void CSignIMDlg::ReadImAccounts(const CPacket& reply) {
  CSession* session = GetSession();
  if (!session) return;
  const Decoded<ImAccountsRecord> accounts = DecodeImAccounts(reply);
  // A reply that cannot be decoded leaves the block untouched and the details not loaded, so the
  // next Add/Edit IM asks again.
  if (!accounts) {
    LogRefusal(reply.GetType(), accounts.Refusal());
    return;
  }
  ImAccountBlock& block = session->ImAccounts();
  // The user member refers into accounts, which outlives the loop. Only names are taken over here;
  // each entry's password and enabled flag stay as they were.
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

bool CSignIMDlg::IsReplyType(short type) const {
  return type == PKT_ERROR || type == PKT_OK || type == PKT_IM_ACCOUNTS;
}

void CSignIMDlg::ReplyArrived(short type, std::vector<CPacket>& rows) {
  CSession* session = GetSession();
  const ImGateway* gateway = Gateway();
  if (type == PKT_ERROR) {
    // The account is put back before the box opens, so the block is already whole while the error
    // is on screen.
    RestoreRemovedAccount();
    m_signOutPending = false;
    ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), ErrorText(rows.front()), MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    return;
  }
  if (type == PKT_IM_ACCOUNTS) {
    ReadImAccounts(rows.front());
    OpenSetupDialog();
    return;
  }
  if (!m_removePending && !m_signOutPending) {
    OnCancel();  // signed in
    return;
  }
  if (m_removePending && session && gateway) {
    // Add/Edit IM and Remove IM go by this flag and the block, not by a new fetch, so both are
    // brought in line here.
    session->SetImConfigured(gateway->slot, false);
    // The gateway has forgotten the account: nothing of it goes with the
    // next save of another gateway.
    session->ImAccounts().accounts[gateway->slot].enabled = 0;
    m_savedUserName.Empty();
    m_savedPassword.Empty();
  }
  // Reached after a sign-out as well as a removal: in both cases the network's contacts leave the
  // list.
  if (session && gateway) {
    session->Contacts().RemoveNetwork(gateway->network);
    session->MarkContactListChanged();
  }
  m_removePending = false;
  m_signOutPending = false;
  // The repaint runs OnPaint, which works out the grey row again, so Remove IM turns grey after a
  // removal.
  Invalidate(FALSE);
}

// The wait ended without an answer (Back on the progress window, or its
// time limit): the request is dropped, so a late answer is not taken, and
// nothing stays marked for the next request to act on.
void CSignIMDlg::AbandonRequest() {
  WaitedRequest().Clear();
  RestoreRemovedAccount();
  m_signOutPending = false;
}

void CSignIMDlg::ProgressCancelled() {
  AbandonRequest();
  CImPopupDlg::ProgressCancelled();
}

void CSignIMDlg::ReplyTimedOut() {
  AbandonRequest();
  // No message is shown; the popup stays open and the action can be chosen again.
  CloseProgressWindow();
}

CString CSignIMDlg::Title() const {
  const ImGateway* gateway = Gateway();
  return gateway ? CString(gateway->name) : CString();
}

void CSignIMDlg::OnPaint() {
  // Worked out at each paint, so a change in the configured state needs only an Invalidate to
  // show.
  List().SetGreyRow(IsConfigured() ? -1 : ACTION_REMOVE);
  CImPopupDlg::OnPaint();
}
