#include "calls/voip_call_dlg.h"

#include "calls/voip_engine.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/app_messages.h"
#include "ui/check_box.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"

namespace {

constexpr LPCTSTR kUseVoip = u"Use VOIP Over Wifi";

// The Wi-Fi state's meaning for a call: empty when a call can go on.
CString WifiProblem(DWORD state) {
  switch (state) {
    case 19:
    case 23:
      return CString();
    case 1:
    case 5:
      return u"Please turn on wifi.";
    case 11:
    case 15:
      return u"wifi connecting,please try it later.";
    default:
      return u"wifi failure,please check equipment.";
  }
}

CString StartRefusal(VoipStartResult result) {
  switch (result) {
    case VoipStartResult::kNotInitialized:
      return u"Can not use VoIP.";
    case VoipStartResult::kSameAsOrigin:
      return u"Destination Number identical to Origin Number.";
    case VoipStartResult::kEmptyDestination:
      return u"Destination Number is empty.";
    case VoipStartResult::kNoServer:
      return u"No voip server,un-use.";
    case VoipStartResult::kBadParameters:
      return u"Parameter is error,can not use VoIP.";
    case VoipStartResult::kPasswordTooLong:
      return u"The password is too long for VoIP calls.";
    case VoipStartResult::kBusy:
      return u"Connect busy,please dial later.";
    case VoipStartResult::kRegisterFailed:
      return u"Initialization fail,can not use VoIP.";
    case VoipStartResult::kStarted:
      break;
  }
  return CString();
}

CString Limited(CString text, int max) { return text.GetLength() > max ? text.Left(max) : text; }

}  // namespace

BEGIN_MESSAGE_MAP(CVoIPCallDlg, CFormDialog)
ON_MESSAGE(WM_CHECKBOX_CLICKED, &CVoIPCallDlg::OnCheckboxClicked)
ON_MESSAGE(WM_POPUP_CONFIRMED, &CVoIPCallDlg::OnPopupConfirmed)
ON_MESSAGE(WM_VOIP_EVENT, &CVoIPCallDlg::OnVoipEvent)
END_MESSAGE_MAP()

CVoIPCallDlg::CVoIPCallDlg(CVoipEngine& engine, CWnd* parent) : CFormDialog(IDD_VOIP_CALL, parent), m_engine(engine) {}

CVoIPCallDlg::~CVoIPCallDlg() { m_engine.SetCallForm(nullptr); }

void CVoIPCallDlg::SetDestination(LPCTSTR destination) {
  m_presetDestination = Limited(destination ? CString(destination) : CString(), kMaxText);
}

BOOL CVoIPCallDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_engine.SetCallForm(m_hWnd);
  CreateForm();
  return TRUE;
}

void CVoIPCallDlg::CreateForm() {
  const int w = GetFormWidth();
  m_form.CreateTitle(res::LoadStringResource(IDS_MAKE_CALL), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // The form starts in VoIP mode: the origin is the own number, shown and
  // not edited (see SetCallBackMode).
  m_form.AddRows({
      LabelRow({5, 20, w, 37}, res::LoadStringResource(IDS_DESTINATION_NUMBER)),
      EditRow(kDestinationEditId, {4, 40, w, 64}, m_presetDestination, INPUT_NUMBER, Caret::kHere),
      LabelRow({5, 69, w, 86}, res::LoadStringResource(IDS_ORIGIN_NUMBER)),
      EditRow(kOriginEditId, {4, 89, w, 113}, OwnNumber(), INPUT_NUMBER).ShownNotEdited(),
      CheckBoxRow(kUseVoipId, {6, 118, w, 136}, kUseVoip, true),
      ButtonRow(kCallNowId, {6, 141, 60, 159}, res::LoadStringResource(IDS_CALL_NOW)),
      ButtonRow(kHelpId, {6, 164, 44, 182}, res::LoadStringResource(IDS_HELP)),
  });

  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_DESTINATION, ITEM_ORIGIN});
  m_form.SetActsAt([](int index) { return index == ITEM_CALL_NOW || index == ITEM_HELP; });
  m_form.StartFocus(ITEM_DESTINATION);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  SetCallBackMode(false);
}

CString CVoIPCallDlg::OwnNumber() const {
  CSession* session = GetSession();
  return session ? session->Account().mobileNumber : CString();
}

CInputBox* CVoIPCallDlg::Edit(int index) const { return static_cast<CInputBox*>(m_form.RowControl(index)); }

CString CVoIPCallDlg::GetDestinationText() const {
  CInputBox* box = Edit(ITEM_DESTINATION);
  return box ? box->GetText() : CString();
}

CString CVoIPCallDlg::GetOriginText() const {
  CInputBox* box = Edit(ITEM_ORIGIN);
  return box ? box->GetText() : CString();
}

bool CVoIPCallDlg::IsItemFocusable(int index) const {
  return index >= 0 && index < m_form.RowCount() && IsFocusableKind(m_form.Row(index).kind);
}

// ---- Keys ---------------------------------------------------------------------------------------

void CVoIPCallDlg::ActOnRow(int row, ActedBy) {
  switch (row) {
    case ITEM_HELP:
      RequestHelp();
      break;
    case ITEM_CALL_NOW:
      PlaceCall();
      break;
    case ITEM_USE_VOIP:
      ToggleUseVoip();
      break;
    default:
      break;
  }
}

void CVoIPCallDlg::OnCancel() {
  m_connectTimer.Stop();
  m_callBack.StopTimer();
  m_engine.CancelAttempt();
  CFormDialog::OnCancel();
}

LRESULT CVoIPCallDlg::OnCheckboxClicked(WPARAM wParam, LPARAM) {
  if (wParam != kUseVoipId || m_form.IsBusy()) return 0;
  m_form.ApplyFocus(ITEM_USE_VOIP);
  ToggleUseVoip();
  return 0;
}

void CVoIPCallDlg::ToggleUseVoip() { SetCallBackMode(!m_callBackMode); }

// VoIP mode: the origin is the own mobile number, drawn as plain text on a
// row the focus passes over. Call-back mode: the origin is an edit row the
// user may change; going back to VoIP mode drops the change.
void CVoIPCallDlg::SetCallBackMode(bool callBack) {
  m_callBackMode = callBack;
  if (auto* box = static_cast<CCheckBox*>(m_form.RowControl(ITEM_USE_VOIP))) box->SetCheck(callBack ? FALSE : TRUE);
  CInputBox* origin = Edit(ITEM_ORIGIN);
  if (!origin) return;
  if (callBack) {
    origin->SetMode(BOX_EDIT);
    // The edit shows only while the row has the focus, as on every edit row.
    origin->SetFocused(FALSE);
    m_form.Row(ITEM_ORIGIN).kind = FORM_EDIT;
  } else {
    origin->SetMode(BOX_PLAIN_TEXT);
    origin->SetText(OwnNumber(), ALIGN_LEFT, 0);
    m_form.Row(ITEM_ORIGIN).kind = FORM_LABEL;
  }
}

// ---- Calls ---------------------------------------------------------------------------------------

void CVoIPCallDlg::PlaceCall() {
  if (m_callBackMode) {
    m_callBack.Start(GetDestinationText(), GetOriginText());
    return;
  }
  StartVoipCall();
}

void CVoIPCallDlg::StartVoipCall() {
  const CString wifi = WifiProblem(m_engine.GetWifiState());
  if (!wifi.IsEmpty()) {
    ShowInfo(wifi);
    return;
  }
  m_form.OpenProgress(res::LoadStringResource(IDS_VOIP_CALL), u"Search server to register");
  const VoipStartResult result = m_engine.StartOutgoingCall(GetDestinationText(), m_hWnd);
  if (result != VoipStartResult::kStarted) {
    m_form.CloseProgress();
    ShowError(StartRefusal(result));
  }
}

void CVoIPCallDlg::RequestHelp() {
  if (m_callBackMode) {
    m_callBack.RequestHelp();
  } else {
    m_callBack.RequestHelp(kVoipHelpTopic, res::LoadStringResource(IDS_VOIP_CALL), false);
  }
}

// Only the form's own requests are answered to it: the help of both modes
// and the call-back's. The VoIP call's replies come from the engine.
LRESULT CVoIPCallDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  m_callBack.OnPacketArrived(wParam, lParam);
  return 0;
}

void CVoIPCallDlg::ProgressCancelled() {
  // The wait is given up, its reply (should it come) dropped.
  m_callBack.OnProgressCancelled();
  if (m_callBackMode) return;
  // In VoIP mode the registration or the wait for the call ends too, and
  // its unregistering tries no further server.
  m_connectTimer.Stop();
  m_engine.CancelAttempt();
}

LRESULT CVoIPCallDlg::OnPopupConfirmed(WPARAM wParam, LPARAM) {
  if (m_callBackMode) {
    m_callBack.OnPopupConfirmed(wParam);
    return 0;
  }
  if (!m_confirmQuestion.IsAnswer(wParam)) return 0;
  m_confirmQuestion.Clear();
  m_confirmed = true;
  return 0;
}

LRESULT CVoIPCallDlg::OnVoipEvent(WPARAM wParam, LPARAM lParam) {
  switch (static_cast<VoipEvent>(wParam)) {
    case VoipEvent::kRegisterFailed:
      m_form.CloseProgress();
      ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), u"Register Failed.", MESSAGE_BOX_ERROR, IDR_MENU_CLOSE);
      break;
    case VoipEvent::kTryingServer:
      if (CProgressDlg* progress = m_form.Progress()) {
        CString text;
        text.Format(u"Search %d Server,Please wait...", static_cast<int>(lParam));
        progress->SetText(text);
        progress->SetRequestType(0);
      }
      break;
    case VoipEvent::kCallArrived:
      m_form.CloseProgress();
      m_connectTimer.Stop();
      break;
    case VoipEvent::kRequestFailed:
      m_form.CloseProgress();
      m_connectTimer.Stop();
      ShowConnectionError(this);
      break;
    case VoipEvent::kGatewayReply:
      if (lParam) {
        const auto* reply = reinterpret_cast<const CPacket*>(lParam);
        OnGatewayReply(*reply, reply->GetType());
      }
      break;
    default:
      break;
  }
  return 0;
}

void CVoIPCallDlg::OnGatewayReply(const CPacket& reply, short type) {
  m_connectTimer.Stop();
  if (type == PKT_ERROR) {
    m_form.CloseProgress();
    ShowError(ErrorText(reply));
    return;
  }
  if (m_engine.CallKind() != CVoipEngine::kCallKindFirst) return;  // the confirmed request: the call comes over SIP
  m_form.CloseProgress();
  m_confirmed = false;
  // The text is copied: the reply lives only while the engine tells us.
  const CString terms = ReplyText(reply);
  ShowMessageBox(this, res::LoadStringResource(IDS_CONFIRM), terms, MESSAGE_BOX_INFO, IDR_MENU_BACK_CONTINUE,
                 m_confirmQuestion.Ask());
  m_confirmQuestion.Clear();
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  if (!m_confirmed) {
    m_engine.Unregister();
    return;
  }
  m_confirmed = false;
  m_form.OpenProgress(res::LoadStringResource(IDS_VOIP_CALL), u"Please wait VOIP call... ");
  m_engine.ConfirmOutgoingCall();
  m_connectTimer.Start();
}

bool CVoIPCallDlg::TimerElapsed(UINT_PTR id) {
  // Every timer of the form is its own.
  if (m_callBack.OnTimer(id) || !m_connectTimer.IsThis(id)) return true;
  m_connectTimer.Stop();
  if (m_engine.InCall()) return true;
  m_form.CloseProgress();
  m_engine.CancelAttempt();
  CSession* session = GetSession();
  const CString text =
      Limited(CString(u"We were unable to connect your call from ") + (session ? session->UserName() : CString()) +
                  CString(u" to ") + GetDestinationText(),
              kMaxText);
  ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_CLOSE);
  return true;
}

void CVoIPCallDlg::ShowError(const CString& text) {
  ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

void CVoIPCallDlg::ShowInfo(const CString& text) {
  ShowMessageBox(this, res::LoadStringResource(IDS_VOIP_CALL), text, MESSAGE_BOX_INFO, IDR_MENU_CONTINUE);
}

INT_PTR OpenVoIPCallDialog(CWnd* parent, LPCTSTR destination) {
  CSession* session = GetSession();
  if (!session || !session->Voip()) return IDCANCEL;
  CVoIPCallDlg form(*session->Voip(), parent);
  form.SetDestination(destination);
  return form.DoModal();
}
