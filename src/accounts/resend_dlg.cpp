#include "accounts/resend_dlg.h"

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
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr LPCTSTR kTitle = u"Resend Code";
constexpr LPCTSTR kIntro = u"This is your mobile number.Please change it if it is incorrect.";
constexpr LPCTSTR kMobileRequired = u"Mobile Number is required.";

void ShowError(CWnd* parent, const CString& text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

BEGIN_MESSAGE_MAP(CReSendDlg, CStackedDialog)
  ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CReSendDlg::OnContinue)
  ON_COMMAND(ID_BACKCONTINUE_BACK, &CReSendDlg::OnBack)
  ON_WM_HOTKEY()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CReSendDlg::OnFieldActivated)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &CReSendDlg::OnProgressCancelled)
  ON_MESSAGE(WM_PACKET_ARRIVED, &CReSendDlg::OnPacketArrived)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CReSendDlg::CReSendDlg(CWnd* parent) : CStackedDialog(IDD_RESEND_CODE, parent) {
  m_orientation = GetScreenOrientation();
}

CReSendDlg::~CReSendDlg() {
  delete m_progress;
  delete m_titleBar;
  delete m_upArrow;
  delete m_downArrow;
  delete m_textLabel;
  delete m_mobileLabel;
  delete m_mobileEdit;
  delete m_continueButton;
}

BOOL CReSendDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  BuildForm();
  return TRUE;
}

BOOL CReSendDlg::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

void CReSendDlg::BuildForm() {
  CMainDlg* main = GetMainDlg();
  const CString mobile = main ? main->m_mobileNumber : CString();
  const int formRight = GetFormWidth();

  GetTitleRect(&m_titleRect);
  m_titleBar = new CTitleBar();
  CreateTitleBar(m_titleBar, m_titleRect, this, kTitleBarId, kTitle, kChildStyle);
  GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
  m_upArrow = new CInputBox();
  CreateUpArrow(m_upArrow, m_upArrowRect, this, kUpArrowId, kChildStyle);
  m_downArrow = new CInputBox();
  CreateDownArrow(m_downArrow, m_downArrowRect, this, kDownArrowId, kChildStyle);

  const CString intro(kIntro);
  RECT introRect{};
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    MeasureWrappedLabel(&dc, &introRect, intro, 4, 20, formRight);
    dc.SelectObject(old);
  }
  m_textLabel = new CTextLabel();
  CreateWrappedLabel(m_textLabel, introRect, this, kUnaddressedId, intro, FALSE, FALSE, kChildStyle);
  m_items[ITEM_TEXT] = {m_textLabel, introRect.left, introRect.top, introRect.right, introRect.bottom, FORM_LABEL};

  int y = introRect.bottom + 5;
  const RECT labelRect{5, y, formRight, y + 17};
  m_mobileLabel = new CTextLabel();
  CreateWrappedLabel(m_mobileLabel, labelRect, this, kUnaddressedId, res::LoadStringResource(IDS_MOBILE_NUMBER),
                     FALSE, FALSE, kChildStyle);
  m_items[ITEM_MOBILE_LABEL] = {m_mobileLabel, labelRect.left, labelRect.top, labelRect.right, labelRect.bottom,
                                FORM_LABEL};

  y += 20;
  const RECT editRect{4, y, formRight, y + 24};
  m_mobileEdit = new CInputBox();
  CreateEditFieldWithText(m_mobileEdit, editRect, this, static_cast<int>(kMobileEditId), mobile, FALSE,
                          INPUT_PLAIN, FALSE, kChildStyle);
  m_items[ITEM_MOBILE] = {m_mobileEdit, editRect.left, editRect.top, editRect.right, editRect.bottom, FORM_EDIT};

  y += 29;
  const RECT buttonRect{6, y, 84, y + 18};
  m_continueButton = new CInputBox();
  CreateButton(m_continueButton, buttonRect, this, static_cast<int>(kContinueId),
               res::LoadStringResource(IDS_CONTINUE), TRUE, kChildStyle);
  m_items[ITEM_CONTINUE] = {m_continueButton, buttonRect.left, buttonRect.top, buttonRect.right,
                            buttonRect.bottom, FORM_BUTTON};

  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow, m_downArrow);
  m_focusIndex = ITEM_CONTINUE;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  // Back arrives as WM_HOTKEY and erases in the mobile number.
  CreateFormSoftKeyBar(m_hWnd, IDR_MENU_BACK_CONTINUE);
}

CWnd* CReSendDlg::GetItemControl(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return nullptr;
  return m_items[static_cast<std::size_t>(index)].control;
}

CString CReSendDlg::GetMobileText() const { return m_mobileEdit ? m_mobileEdit->GetText() : CString(); }

// ---- Focus ---------------------------------------------------------------------------------

void CReSendDlg::ApplyFocus(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
}

void CReSendDlg::FocusPrevious() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kPrevious, m_upArrow, m_downArrow);
}

void CReSendDlg::FocusNext() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kNext, m_upArrow, m_downArrow);
}

// ---- Keys and commands -----------------------------------------------------------------------

void CReSendDlg::OnContinue() {
  if (!m_busy && m_focusIndex == ITEM_CONTINUE) SendResendRequest();
}

void CReSendDlg::OnBack() {
  if (m_busy) return;
  OnCancel();
}

void CReSendDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  PassBackKeyToFocus(id, MAKELPARAM(modifiers, vk));
}

void CReSendDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (!m_busy) {
    if (ch == VK_UP) {
      FocusPrevious();
    } else if (ch == VK_DOWN) {
      FocusNext();
    } else if (ch == VK_RETURN && m_focusIndex == ITEM_CONTINUE) {
      SendResendRequest();
    }
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CReSendDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  switch (static_cast<UINT>(wParam)) {
    case kMobileEditId:
      ApplyFocus(ITEM_MOBILE);
      break;
    case kContinueId:
      ApplyFocus(ITEM_CONTINUE);
      SendResendRequest();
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

// ---- The request -----------------------------------------------------------------------------

void CReSendDlg::SendResendRequest() {
  const CString mobile = GetMobileText();
  if (mobile.IsEmpty()) {
    ShowError(this, kMobileRequired);
    return;
  }
  CTransport* transport = GetTransport();
  OpenProgress();
  if (!transport || !transport->SendStringPacket(m_hWnd, PKT_RESEND_AUTH_CODE, mobile)) {
    CloseProgress();
    ShowConnectionError(this);
    return;
  }
  if (!m_timer) {
    SetTimer(kReplyTimer, kReplyTimeoutMs);
    m_timer = static_cast<int>(kReplyTimer);
  }
}

LRESULT CReSendDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short type = static_cast<short>(wParam);
  const short id = static_cast<short>(LOWORD(lParam));
  if (type != PKT_ERROR && type != PKT_OK) return 0;
  std::vector<CPacket> packets;
  transport->TakePackets(m_hWnd, type, id, packets);
  // Nothing taken: another message already handled this reply.
  if (packets.empty()) return 0;
  CloseProgress();
  StopTimer();
  if (type == PKT_ERROR) {
    ShowError(this, packets.front().GetField(2).GetString());
    return 0;
  }
  OnOK();
  return 0;
}

LRESULT CReSendDlg::OnProgressCancelled(WPARAM, LPARAM) {
  StopTimer();
  m_busy = 0;
  if (m_mobileEdit) m_mobileEdit->SetLocked(FALSE);
  return 0;
}

void CReSendDlg::OnTimer(UINT_PTR id) {
  if (id == kReplyTimer) {
    // No answer in time: give the form back, without a message.
    CloseProgress();
    StopTimer();
    return;
  }
  CStackedDialog::OnTimer(id);
}

// ---- Progress --------------------------------------------------------------------------------

void CReSendDlg::OpenProgress() {
  delete m_progress;
  m_progress = new CProgressDlg(this);
  m_busy = 1;
  if (m_mobileEdit) m_mobileEdit->SetLocked(TRUE);
  m_progress->SetModeless(1);
  m_progress->Create(IDD_PROGRESS, this);
  m_progress->SetTitle(kTitle);
  m_progress->SetText(res::LoadStringResource(IDS_PROCESSING));
}

void CReSendDlg::CloseProgress() {
  CloseModelessProgress(m_progress);
  m_busy = 0;
  if (m_mobileEdit) m_mobileEdit->SetLocked(FALSE);
}

void CReSendDlg::StopTimer() {
  if (m_timer) KillTimer(kReplyTimer);
  m_timer = 0;
}

void CReSendDlg::OnDestroy() {
  StopTimer();
  CStackedDialog::OnDestroy();
}

void CReSendDlg::OnPaint() {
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
