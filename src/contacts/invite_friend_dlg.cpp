#include "contacts/invite_friend_dlg.h"

#include <vector>

#include "contacts/contact_checks.h"
#include "contacts/contact_form_rows.h"
#include "contacts/contact_reply.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

BEGIN_MESSAGE_MAP(CInviteFriend, CStackedDialog)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CInviteFriend::OnContinue)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CInviteFriend::OnBack)
ON_COMMAND(ID_BACK_BACK, &CInviteFriend::OnBack)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CInviteFriend::OnFieldActivated)
ON_MESSAGE(WM_PACKET_ARRIVED, &CInviteFriend::OnPacketArrived)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &CInviteFriend::OnProgressCancelled)
ON_WM_TIMER()
ON_WM_PAINT()
END_MESSAGE_MAP()

CInviteFriend::CInviteFriend(CWnd* parent) : CStackedDialog(IDD_INVITE_FRIEND, parent, DIALOG_KIND_NORMAL) {}

CInviteFriend::~CInviteFriend() = default;

BOOL CInviteFriend::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  m_form.CreateTitle(res::LoadStringResource(IDS_INVITE_FRIEND), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);
  CSession* session = GetSession();
  using R = ContactFormRow;
  const std::vector<ContactFormRow> rows = {
      {FORM_LABEL, kUnaddressedId, 4, R::kFormRight, 0, 5, res::LoadStringResource(IDS_INVITE_HINT)},
      {FORM_LABEL, kUnaddressedId, 5, R::kFormRight, 17, 3, res::LoadStringResource(IDS_MOBILE_NUMBER)},
      {FORM_EDIT, static_cast<int>(kMobileEditId), 4, R::kFormRight, 24, 5, CString(), INPUT_NUMBER},
      {FORM_LABEL, kUnaddressedId, 5, R::kFormRight, 17, 3, res::LoadStringResource(IDS_YOUR_NAME)},
      {FORM_EDIT, static_cast<int>(kNameEditId), 4, R::kFormRight, 24, 5, session ? session->UserName() : CString(),
       INPUT_TEXT},
      {FORM_BUTTON, static_cast<int>(kSendId), 6, 85, 18, 5, res::LoadStringResource(IDS_INVITE_FRIEND)},
  };
  BuildContactFormRows(m_form, this, rows, ITEM_MOBILE);
  m_form.SetLockedWhileBusy({ITEM_MOBILE, ITEM_NAME});
  m_form.SetActsAt([](int index) { return index == ITEM_SEND; });
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  return TRUE;
}

BOOL CInviteFriend::PreTranslateMessage(MSG* msg) {
  return m_form.FilterKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

CString CInviteFriend::GetItemText(int index) const { return m_form.RowText(index); }

void CInviteFriend::OnContinue() {
  if (!m_form.IsBusy() && m_form.FocusIndex() == ITEM_SEND) SendInvitation();
}

void CInviteFriend::OnBack() {
  if (m_form.IsBusy()) return;
  OnCancel();
}

void CInviteFriend::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  m_form.OnBackHotKey(id, modifiers, vk, [this] { OnBack(); });
}

void CInviteFriend::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  const int before = m_form.FocusIndex();
  m_form.OnKey(ch, [this] {
    if (m_form.FocusIndex() == ITEM_SEND) SendInvitation();
  });
  // Back up to the mobile number: the text above it scrolls into view too.
  if (ch == VK_UP && before != ITEM_MOBILE && m_form.FocusIndex() == ITEM_MOBILE && m_form.Row(ITEM_TEXT).top < 0) {
    RevealItemAbove(m_form.UpArrow(), m_form.DownArrow(), m_form.Rows(), m_form.RowCount(), ITEM_TEXT);
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CInviteFriend::OnFieldActivated(WPARAM wParam, LPARAM) {
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int) { SendInvitation(); });
  return 0;
}

void CInviteFriend::SendInvitation() {
  const CString mobile = GetItemText(ITEM_MOBILE);
  const CString name = GetItemText(ITEM_NAME);
  if (mobile.IsEmpty()) {
    ShowContactError(this, res::LoadStringResource(IDS_MOBILE_NUMBER_REQUIRED));
    return;
  }
  if (name.IsEmpty()) {
    ShowContactError(this, u"Your name is required.");
    return;
  }
  if (!contact_checks::IsMobileNumber(mobile)) {
    ShowContactError(this, contact_checks::kBadMobileNumber);
    return;
  }
  if (!contact_checks::IsDisplayName(name)) {
    ShowContactError(this, contact_checks::kBadDisplayName);
    return;
  }
  CSession* session = GetSession();
  if (!session) return;
  m_form.OpenProgress(res::LoadStringResource(IDS_INVITE_FRIEND), res::LoadStringResource(IDS_RETRIEVING_INFO));
  CTransport& transport = session->Transport();
  if (!m_form.Request().Send(transport, m_hWnd, [&] { return transport.SendInviteFriend(m_hWnd, mobile, name); })) {
    m_form.CloseProgress();
    ShowConnectionError(this);
    return;
  }
  m_timer.Start();
}

LRESULT CInviteFriend::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  const short type = static_cast<short>(wParam);
  if (!transport || (type != PKT_ERROR && type != PKT_OK)) return 0;
  std::vector<CPacket> rows;
  if (!m_form.Request().TakeReplies(*transport, m_hWnd, wParam, lParam, rows)) return 0;
  m_form.Request().Clear();
  m_form.CloseProgress();
  m_timer.Stop();
  if (type == PKT_ERROR) {
    ShowContactError(this, ErrorText(rows.front()));
    return 0;
  }
  ShowMessageBox(this, res::LoadStringResource(IDS_SUCCESS), ReplyText(rows.front()), MESSAGE_BOX_INFO,
                 IDR_MENU_CONTINUE);
  if (m_hWnd) OnOK();
  return 0;
}

LRESULT CInviteFriend::OnProgressCancelled(WPARAM, LPARAM) {
  m_timer.Stop();
  m_form.SetBusy(false);
  return 0;
}

void CInviteFriend::OnTimer(UINT_PTR id) {
  if (m_timer.IsThis(id)) {
    m_form.CloseProgress();
    m_timer.Stop();
    return;
  }
  CStackedDialog::OnTimer(id);
}

void CInviteFriend::OnPaint() { m_form.PaintBackground(FALSE); }
