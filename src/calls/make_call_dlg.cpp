#include "calls/make_call_dlg.h"

#include <vector>

#include "afx/cdc.h"
#include "app/app_messages.h"
#include "app/main_dlg.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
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

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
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
  ON_WM_DESTROY()
  ON_WM_PAINT()
END_MESSAGE_MAP()

MakeCallDlg::MakeCallDlg(CWnd* parent) : CStackedDialog(IDD_MAKE_CALL, parent) {
  m_orientation = GetScreenOrientation();
}

MakeCallDlg::~MakeCallDlg() {
  // The window (and with it timer 751) is gone by now; only the objects remain.
  delete m_progress;
  delete m_titleBar;
  delete m_upArrow;
  delete m_downArrow;
  delete m_destinationLabel;
  delete m_destinationEdit;
  delete m_originLabel;
  delete m_originEdit;
  delete m_callNowButton;
  delete m_helpButton;
}

void MakeCallDlg::SetDestination(LPCTSTR destination) {
  m_presetDestination = destination ? CString(destination) : CString();
  if (m_presetDestination.GetLength() > kMaxDestination) m_presetDestination = m_presetDestination.Left(kMaxDestination);
}

BOOL MakeCallDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  CreateForm();
  CreateSoftKeys();
  return TRUE;
}

BOOL MakeCallDlg::PreTranslateMessage(MSG* msg) {
  // The form screens' shared filter: Enter, Back and the direction keys go
  // straight to the focused control, which forwards them to this screen.
  return DispatchFormKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

void MakeCallDlg::CreateForm() {
  const int w = GetFormWidth();

  GetTitleRect(&m_titleRect);
  m_titleBar = new CTitleBar();
  CreateTitleBar(m_titleBar, m_titleRect, this, kTitleBarId, res::LoadStringResource(IDS_MAKE_CALL), kChildStyle);
  GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
  m_upArrow = new CInputBox();
  CreateUpArrow(m_upArrow, m_upArrowRect, this, kUpArrowId, kChildStyle);
  m_downArrow = new CInputBox();
  CreateDownArrow(m_downArrow, m_downArrowRect, this, kDownArrowId, kChildStyle);

  // Each row starts 3 pixels below a label and 5 below an edit or a button.
  const RECT destinationLabel{5, 20, w, 37};
  m_destinationLabel = new CTextLabel();
  CreateWrappedLabel(m_destinationLabel, destinationLabel, this, kUnaddressedId,
                     res::LoadStringResource(IDS_DESTINATION_NUMBER), FALSE, FALSE, kChildStyle);
  m_items[ITEM_DESTINATION_LABEL] = {m_destinationLabel, 5, 20, w, 37, FORM_LABEL};

  const RECT destination{4, 40, w, 64};
  m_destinationEdit = new CInputBox();
  CreateEditFieldWithText(m_destinationEdit, destination, this, static_cast<int>(kDestinationEditId),
                          m_presetDestination, TRUE, INPUT_NUMBER, FALSE, kChildStyle);
  m_items[ITEM_DESTINATION] = {m_destinationEdit, 4, 40, w, 64, FORM_EDIT};

  const RECT originLabel{5, 69, w, 86};
  m_originLabel = new CTextLabel();
  CreateWrappedLabel(m_originLabel, originLabel, this, kUnaddressedId, res::LoadStringResource(IDS_ORIGIN_NUMBER),
                     FALSE, FALSE, kChildStyle);
  m_items[ITEM_ORIGIN_LABEL] = {m_originLabel, 5, 69, w, 86, FORM_LABEL};

  const RECT origin{4, 89, w, 113};
  m_originEdit = new CInputBox();
  // The own mobile number is the usual origin.
  CMainDlg* main = GetMainDlg();
  CreateEditFieldWithText(m_originEdit, origin, this, static_cast<int>(kOriginEditId),
                          main ? main->m_mobileNumber : CString(), FALSE, INPUT_NUMBER, FALSE, kChildStyle);
  m_items[ITEM_ORIGIN] = {m_originEdit, 4, 89, w, 113, FORM_EDIT};

  const RECT callNow{6, 118, 62, 136};
  m_callNowButton = new CInputBox();
  CreateButton(m_callNowButton, callNow, this, static_cast<int>(kCallNowId), res::LoadStringResource(IDS_CALL_NOW),
               FALSE, kChildStyle);
  m_items[ITEM_CALL_NOW] = {m_callNowButton, 6, 118, 62, 136, FORM_BUTTON};

  const RECT help{6, 141, 44, 159};
  m_helpButton = new CInputBox();
  CreateButton(m_helpButton, help, this, static_cast<int>(kHelpId), res::LoadStringResource(IDS_HELP), FALSE,
               kChildStyle);
  m_items[ITEM_HELP] = {m_helpButton, 6, 141, 44, 159, FORM_BUTTON};

  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow, m_downArrow);
  m_focusIndex = ITEM_DESTINATION;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
}

CWnd* MakeCallDlg::GetItemControl(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return nullptr;
  return m_items[static_cast<std::size_t>(index)].control;
}

RECT MakeCallDlg::GetItemRect(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return RECT{};
  const FormItem& item = m_items[static_cast<std::size_t>(index)];
  return RECT{item.left, item.top, item.right, item.bottom};
}

CString MakeCallDlg::GetDestinationText() const {
  return m_destinationEdit ? m_destinationEdit->GetText() : CString();
}

CString MakeCallDlg::GetOriginText() const { return m_originEdit ? m_originEdit->GetText() : CString(); }

// ---- Soft keys and focus ---------------------------------------------------------------------

void MakeCallDlg::CreateSoftKeys() { SetSoftKeys(1); }

void MakeCallDlg::SetSoftKeys(int backOnly) {
  m_softKeyState = backOnly;
  // Back reaches this screen as WM_HOTKEY and erases in the focused edit.
  m_softKeyBar = CreateFormSoftKeyBar(m_hWnd, backOnly ? IDR_MENU_BACK : IDR_MENU_BACK_CONTINUE);
}

void MakeCallDlg::UpdateSoftKeys() {
  const bool onButton = m_focusIndex == ITEM_CALL_NOW || m_focusIndex == ITEM_HELP;
  const int wantBackOnly = onButton ? 0 : 1;
  if (wantBackOnly == m_softKeyState) return;
  DestroySoftKeyMenu(m_softKeyBar);
  SetSoftKeys(wantBackOnly);
}

void MakeCallDlg::ApplyFocus(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  UpdateSoftKeys();
}

void MakeCallDlg::FocusPrevious() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kPrevious, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

void MakeCallDlg::FocusNext() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kNext, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

// ---- Keys and commands ------------------------------------------------------------------------

void MakeCallDlg::ActivateFocused() {
  if (m_focusIndex == ITEM_HELP) {
    RequestHelp();
  } else if (m_focusIndex == ITEM_CALL_NOW) {
    m_stage = STAGE_ASK_TERMS;
    RequestCallBack();
  }
}

void MakeCallDlg::OnContinue() {
  if (!m_busy) ActivateFocused();
}

void MakeCallDlg::OnBack() {
  // While a request is out the progress window is in front and its answer
  // decides; a lost session still closes the form through IDCANCEL.
  if (m_busy) return;
  OnCancel();
}

void MakeCallDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  PassBackKeyToFocus(id, MAKELPARAM(modifiers, vk));
}

void MakeCallDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (!m_busy) {
    if (ch == VK_UP) {
      FocusPrevious();
    } else if (ch == VK_DOWN) {
      FocusNext();
    } else if (ch == VK_RETURN) {
      ActivateFocused();
    }
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT MakeCallDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  switch (static_cast<UINT>(wParam)) {
    case kCallNowId:
      ApplyFocus(ITEM_CALL_NOW);
      m_stage = STAGE_ASK_TERMS;
      RequestCallBack();
      break;
    case kHelpId:
      ApplyFocus(ITEM_HELP);
      RequestHelp();
      break;
    case kDestinationEditId:
      ApplyFocus(ITEM_DESTINATION);
      break;
    case kOriginEditId:
      ApplyFocus(ITEM_ORIGIN);
      break;
    case kUpArrowId:
      FocusPrevious();
      break;
    case kDownArrowId:
      FocusNext();
      break;
    default:
      break;
  }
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
    transport->SendCallBack(m_hWnd, origin, destination,
                            m_stage == STAGE_ASK_TERMS ? CALL_BACK_ASK_TERMS : CALL_BACK_PLACE);
  }
  StartReplyTimer();
}

void MakeCallDlg::RequestHelp() {
  OpenProgress(IDS_RETRIEVING_HELP);
  if (CTransport* transport = GetTransport()) transport->SendHelpRequest(m_hWnd, kHelpTopic);
  StartReplyTimer();
}

LRESULT MakeCallDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  if (type != PKT_ERROR && type != PKT_OK && type != PKT_HELP_TEXT) return 0;
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short id = static_cast<short>(LOWORD(lParam));
  std::vector<CPacket> rows;
  transport->TakePackets(m_hWnd, type, id, rows);
  // Nothing taken: another message already handled this reply.
  if (rows.empty()) return 0;
  StopReplyTimer();
  CloseProgress();
  const CPacket& reply = rows.front();
  switch (type) {
    case PKT_ERROR:
      ShowError(this, reply.GetField(2).GetString());
      break;
    case PKT_OK:
      if (m_stage == STAGE_ASK_TERMS) {
        m_termsConfirmed = false;
        ShowMessageBox(this, res::LoadStringResource(IDS_CONFIRM), reply.GetField(1).GetString(), MESSAGE_BOX_INFO,
                       IDR_MENU_BACK_CONTINUE, m_termsQuestion.Ask());
        m_termsQuestion.Clear();
        // The form may have been closed under the box (a lost session).
        if (m_termsConfirmed && m_hWnd && ::IsWindow(m_hWnd)) {
          m_termsConfirmed = false;
          m_stage = STAGE_REQUEST_CALL;
          RequestCallBack();
        }
      } else {
        ShowMessageBox(this, res::LoadStringResource(IDS_SUCCESS), reply.GetField(1).GetString(), MESSAGE_BOX_INFO,
                       IDR_MENU_CONTINUE);
        OnOK();
      }
      break;
    case PKT_HELP_TEXT: {
      CHelpDlg help(this);
      help.SetTitle(res::LoadStringResource(IDS_MAKE_CALL));
      help.SetText(reply.GetField(1).GetString());
      help.DoModal();
      break;
    }
    default:
      break;
  }
  return 0;
}

LRESULT MakeCallDlg::OnProgressCancelled(WPARAM, LPARAM) {
  StopReplyTimer();
  m_busy = 0;
  LockEdits(false);
  return 0;
}

void MakeCallDlg::OnTimer(UINT_PTR id) {
  if (id == kReplyTimer) {
    CloseProgress();
    StopReplyTimer();
    ShowError(this, kTimeOut);
    return;
  }
  CStackedDialog::OnTimer(id);
}

void MakeCallDlg::StartReplyTimer() {
  if (m_timer) return;
  SetTimer(kReplyTimer, kReplyTimeoutMs);
  m_timer = static_cast<int>(kReplyTimer);
}

void MakeCallDlg::StopReplyTimer() {
  if (m_timer && m_hWnd) KillTimer(kReplyTimer);
  m_timer = 0;
}

// ---- Progress window ------------------------------------------------------------------------

void MakeCallDlg::OpenProgress(UINT textId) {
  delete m_progress;
  m_progress = new CProgressDlg(this);
  m_busy = 1;
  LockEdits(true);
  m_progress->SetModeless(1);
  m_progress->Create(IDD_PROGRESS, this);
  m_progress->SetTitle(res::LoadStringResource(IDS_MAKE_CALL));
  m_progress->SetText(res::LoadStringResource(textId));
}

void MakeCallDlg::CloseProgress() {
  CloseModelessProgress(m_progress);
  m_busy = 0;
  LockEdits(false);
}

void MakeCallDlg::LockEdits(bool locked) {
  if (m_destinationEdit) m_destinationEdit->SetLocked(locked ? TRUE : FALSE);
  if (m_originEdit) m_originEdit->SetLocked(locked ? TRUE : FALSE);
}

void MakeCallDlg::OnDestroy() {
  StopReplyTimer();
  CStackedDialog::OnDestroy();
}

void MakeCallDlg::OnPaint() {
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    RelayoutFormItems(m_upArrow, m_downArrow, m_items.data(), ITEM_COUNT, FALSE);
    m_orientation = orientation;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
}
