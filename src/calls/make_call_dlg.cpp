#include "calls/make_call_dlg.h"

#include <vector>

#include "afx/cdc.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/help_dlg.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

constexpr LPCTSTR kDestinationRequired = u"Destination Number is required.";
constexpr LPCTSTR kOriginRequired = u"Origin Number is required.";
constexpr LPCTSTR kTimeOut = u"time out";

void ShowError(CWnd* parent, const CString& text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

BEGIN_MESSAGE_MAP(MakeCallDlg, CStackedDialog)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &MakeCallDlg::OnFieldActivated)
ON_MESSAGE(WM_POPUP_CONFIRMED, &MakeCallDlg::OnPopupConfirmed)
ON_COMMAND(ID_BACK_BACK, &MakeCallDlg::OnBack)
ON_COMMAND(ID_BACKCONTINUE_BACK, &MakeCallDlg::OnBack)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &MakeCallDlg::OnContinue)
ON_MESSAGE(WM_PACKET_ARRIVED, &MakeCallDlg::OnPacketArrived)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &MakeCallDlg::OnProgressCancelled)
ON_WM_HOTKEY()
ON_WM_TIMER()
ON_WM_PAINT()
END_MESSAGE_MAP()

MakeCallDlg::MakeCallDlg(CWnd* parent) : CStackedDialog(IDD_MAKE_CALL, parent) {}

MakeCallDlg::~MakeCallDlg() = default;

void MakeCallDlg::SetDestination(LPCTSTR destination) {
  m_presetDestination = destination ? CString(destination) : CString();
  if (m_presetDestination.GetLength() > kMaxDestination)
    m_presetDestination = m_presetDestination.Left(kMaxDestination);
}

BOOL MakeCallDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  CreateForm();
  return TRUE;
}

BOOL MakeCallDlg::PreTranslateMessage(MSG* msg) {
  // The form screens' shared filter: Enter, Back and the direction keys go
  // straight to the focused control, which forwards them to this screen.
  return m_form.FilterKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

void MakeCallDlg::CreateForm() {
  const int w = GetFormWidth();
  m_form.CreateTitle(res::LoadStringResource(IDS_MAKE_CALL), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // Each row starts 3 pixels below a label and 5 below an edit or a button.
  // The own mobile number is the usual origin.
  CSession* session = GetSession();
  const CString ownNumber = session ? session->Account().mobileNumber : CString();
  m_form.AddRows({
      LabelRow({5, 20, w, 37}, res::LoadStringResource(IDS_DESTINATION_NUMBER)),
      EditRow(kDestinationEditId, {4, 40, w, 64}, m_presetDestination, INPUT_NUMBER, Caret::kHere),
      LabelRow({5, 69, w, 86}, res::LoadStringResource(IDS_ORIGIN_NUMBER)),
      EditRow(kOriginEditId, {4, 89, w, 113}, ownNumber, INPUT_NUMBER),
      ButtonRow(kCallNowId, {6, 118, 62, 136}, res::LoadStringResource(IDS_CALL_NOW)),
      ButtonRow(kHelpId, {6, 141, 44, 159}, res::LoadStringResource(IDS_HELP)),
  });

  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_DESTINATION, ITEM_ORIGIN});
  m_form.SetActsAt([](int index) { return index == ITEM_CALL_NOW || index == ITEM_HELP; });
  m_form.StartFocus(ITEM_DESTINATION);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
}

RECT MakeCallDlg::GetItemRect(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return RECT{};
  const FormItem& item = m_form.Row(index);
  return RECT{item.left, item.top, item.right, item.bottom};
}

CInputBox* MakeCallDlg::Edit(int index) const { return static_cast<CInputBox*>(m_form.RowControl(index)); }

CString MakeCallDlg::GetDestinationText() const {
  CInputBox* box = Edit(ITEM_DESTINATION);
  return box ? box->GetText() : CString();
}

CString MakeCallDlg::GetOriginText() const {
  CInputBox* box = Edit(ITEM_ORIGIN);
  return box ? box->GetText() : CString();
}

// ---- Keys and commands ------------------------------------------------------------------------

void MakeCallDlg::ActivateFocused() {
  if (m_form.FocusIndex() == ITEM_HELP) {
    RequestHelp();
  } else if (m_form.FocusIndex() == ITEM_CALL_NOW) {
    m_stage = STAGE_ASK_TERMS;
    RequestCallBack();
  }
}

void MakeCallDlg::OnContinue() {
  if (!m_form.IsBusy()) ActivateFocused();
}

void MakeCallDlg::OnBack() {
  // While a request is out the progress window is in front and its answer
  // decides; a lost session still closes the form through IDCANCEL.
  if (m_form.IsBusy()) return;
  OnCancel();
}

void MakeCallDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  m_form.OnBackHotKey(id, modifiers, vk, [this] { OnBack(); });
}

void MakeCallDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  m_form.OnKey(ch, [this] { ActivateFocused(); });
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT MakeCallDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int) { ActivateFocused(); });
  return 0;
}

// Sent by a box while it is still open. Only the "Confirm" box of the terms
// moves the form on, and only once it has closed: an alert the gateway shows
// over this form, or any other box, must never place a paid call.
LRESULT MakeCallDlg::OnPopupConfirmed(WPARAM wParam, LPARAM) {
  if (!m_termsQuestion.IsAnswer(wParam)) return 0;
  m_termsQuestion.Clear();
  m_termsConfirmed = true;
  return 0;
}

// ---- Requests --------------------------------------------------------------------------------

void MakeCallDlg::RequestCallBack() {
  CString destination;
  CString origin;
  if (m_stage == STAGE_REQUEST_CALL) {
    // The user agreed to the terms of these numbers.
    destination = m_quotedDestination;
    origin = m_quotedOrigin;
  } else {
    destination = GetDestinationText();
    if (destination.IsEmpty()) {
      ShowError(this, kDestinationRequired);
      return;
    }
    origin = GetOriginText();
    if (origin.IsEmpty()) {
      ShowError(this, kOriginRequired);
      return;
    }
    m_quotedDestination = destination;
    m_quotedOrigin = origin;
  }
  OpenProgress(m_stage == STAGE_ASK_TERMS ? IDS_RETRIEVING_INFO : IDS_REQUEST_CALL_BACK);
  // A refused send is not looked at: the reply timer ends the wait.
  if (CTransport* transport = GetTransport()) {
    const int stage = m_stage == STAGE_ASK_TERMS ? CALL_BACK_ASK_TERMS : CALL_BACK_PLACE;
    m_form.Request().Send(*transport, m_hWnd,
                          [&] { return transport->SendCallBack(m_hWnd, origin, destination, stage); });
  }
  m_timer.Start();
}

void MakeCallDlg::RequestHelp() {
  OpenProgress(IDS_RETRIEVING_HELP);
  if (CTransport* transport = GetTransport()) {
    m_form.Request().Send(*transport, m_hWnd, [&] { return transport->SendHelpRequest(m_hWnd, kHelpTopic); });
  }
  m_timer.Start();
}

LRESULT MakeCallDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  if (type != PKT_ERROR && type != PKT_OK && type != PKT_HELP_TEXT) return 0;
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  // Only the reply to the request waited for is taken: a late reply to a
  // cancelled or older request is dropped. Nothing taken: another message
  // already handled this reply.
  std::vector<CPacket> rows;
  if (!m_form.Request().TakeReplies(*transport, m_hWnd, wParam, lParam, rows)) return 0;
  m_form.Request().Clear();
  m_timer.Stop();
  CloseProgress();
  const CPacket& reply = rows.front();
  switch (type) {
    case PKT_ERROR:
      ShowError(this, ErrorText(reply));
      break;
    case PKT_OK:
      if (m_stage == STAGE_ASK_TERMS) {
        m_termsConfirmed = false;
        ShowMessageBox(this, res::LoadStringResource(IDS_CONFIRM), ReplyText(reply), MESSAGE_BOX_INFO,
                       IDR_MENU_BACK_CONTINUE, m_termsQuestion.Ask());
        m_termsQuestion.Clear();
        // The form may have been closed under the box (a lost session).
        if (m_termsConfirmed && m_hWnd && ::IsWindow(m_hWnd)) {
          m_termsConfirmed = false;
          m_stage = STAGE_REQUEST_CALL;
          RequestCallBack();
        }
      } else {
        ShowMessageBox(this, res::LoadStringResource(IDS_SUCCESS), ReplyText(reply), MESSAGE_BOX_INFO,
                       IDR_MENU_CONTINUE);
        OnOK();
      }
      break;
    case PKT_HELP_TEXT: {
      CHelpDlg help(this);
      help.SetTitle(res::LoadStringResource(IDS_MAKE_CALL));
      help.SetText(ReplyText(reply));
      help.DoModal();
      break;
    }
    default:
      break;
  }
  return 0;
}

LRESULT MakeCallDlg::OnProgressCancelled(WPARAM, LPARAM) {
  // The wait is given up: its reply, should it come, is no answer.
  m_form.Request().Clear();
  m_timer.Stop();
  m_form.SetBusy(false);
  return 0;
}

void MakeCallDlg::OnTimer(UINT_PTR id) {
  if (m_timer.IsThis(id)) {
    m_form.Request().Clear();
    CloseProgress();
    m_timer.Stop();
    ShowError(this, kTimeOut);
    return;
  }
  CStackedDialog::OnTimer(id);
}

// ---- Progress window ------------------------------------------------------------------------

void MakeCallDlg::OpenProgress(UINT textId) {
  m_form.OpenProgress(res::LoadStringResource(IDS_MAKE_CALL), res::LoadStringResource(textId));
}

void MakeCallDlg::CloseProgress() { m_form.CloseProgress(); }

void MakeCallDlg::OnPaint() { m_form.PaintBackground(FALSE); }
