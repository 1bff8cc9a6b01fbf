#include "accounts/authen_acc_dlg.h"

#include <vector>

#include "accounts/resend_dlg.h"
#include "afx/cdc.h"
#include "app/app_messages.h"
#include "app/main_dlg.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "ui/edit_dialog.h"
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
constexpr LPCTSTR kTitle = u"Authenticate Account";
constexpr LPCTSTR kIntro =
    u"Enter your authentication code to make calls,send SMS and receive your free credit!";

struct ButtonSpec {
  UINT id;
  LPCTSTR text;
  int right;
};
constexpr ButtonSpec kButtons[] = {
    {CAuthenAccDlg::kEnterCodeId, u"Enter Code", 84},
    {CAuthenAccDlg::kResendId, u"Resend Code", 94},
    {CAuthenAccDlg::kRemindLaterId, u"Remind me later", 110},
};
constexpr int kButtonLeft = 6;
constexpr int kButtonHeight = 18;
constexpr int kButtonStep = 23;

bool SessionAlive() {
  CTransport* transport = GetTransport();
  return transport && transport->IsLoggedIn();
}

}  // namespace

BEGIN_MESSAGE_MAP(CAuthenAccDlg, CStackedDialog)
  ON_COMMAND(ID_CONTINUE_CONTINUE, &CAuthenAccDlg::OnContinue)
  // The hardware Back key and a lost session both arrive as IDCANCEL.
  ON_COMMAND(IDCANCEL, &CAuthenAccDlg::OnBackKey)
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CAuthenAccDlg::OnFieldActivated)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &CAuthenAccDlg::OnProgressCancelled)
  ON_MESSAGE(WM_PACKET_ARRIVED, &CAuthenAccDlg::OnPacketArrived)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CAuthenAccDlg::CAuthenAccDlg(CWnd* parent) : CStackedDialog(IDD_ACTIVATE_ACCOUNT, parent) {}

CAuthenAccDlg::~CAuthenAccDlg() {
  delete m_progress;
  delete m_titleBar;
  delete m_upArrow;
  delete m_downArrow;
  delete m_textLabel;
  delete m_enterCodeButton;
  delete m_resendButton;
  delete m_remindLaterButton;
}

BOOL CAuthenAccDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  BuildForm();
  return TRUE;
}

BOOL CAuthenAccDlg::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

void CAuthenAccDlg::BuildForm() {
  const int formRight = GetFormWidth();

  GetTitleRect(&m_titleRect);
  m_titleBar = new CTitleBar();
  CreateTitleBar(m_titleBar, m_titleRect, this, kTitleBarId, kTitle, kChildStyle);
  GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
  m_upArrow = new CInputBox();
  CreateUpArrow(m_upArrow, m_upArrowRect, this, kUpArrowId, kChildStyle);
  m_downArrow = new CInputBox();
  CreateDownArrow(m_downArrow, m_downArrowRect, this, kDownArrowId, kChildStyle);

  // The explanation, broken into lines the way the label shows them.
  const CString intro(kIntro);
  CStringList lines;
  RECT introRect{};
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    WrapTextWithEdit(this, &dc, &introRect, intro, 4, 20, formRight, &lines);
    dc.SelectObject(old);
  }
  m_textLabel = new CTextLabel();
  CreateLabel(m_textLabel, introRect, this, kUnaddressedId, intro, FALSE, FALSE, kChildStyle);
  m_textLabel->SetLines(lines);
  m_items[ITEM_TEXT] = {m_textLabel, introRect.left, introRect.top, introRect.right, introRect.bottom, FORM_LABEL};

  int y = introRect.bottom + 5;
  CInputBox** buttons[] = {&m_enterCodeButton, &m_resendButton, &m_remindLaterButton};
  for (int i = 0; i < 3; ++i) {
    const ButtonSpec& spec = kButtons[i];
    const RECT rect{kButtonLeft, y, spec.right, y + kButtonHeight};
    *buttons[i] = new CInputBox();
    CreateButton(*buttons[i], rect, this, static_cast<int>(spec.id), spec.text, FALSE, kChildStyle);
    m_items[static_cast<std::size_t>(i + 1)] = {*buttons[i], rect.left, rect.top, rect.right, rect.bottom,
                                                FORM_BUTTON};
    y += kButtonStep;
  }
  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow, m_downArrow);
  m_focusIndex = ITEM_ENTER_CODE;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  CreateSoftKeyBar(m_hWnd, IDR_MENU_CONTINUE, SHCMBF_HMENU);
}

CWnd* CAuthenAccDlg::GetItemControl(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return nullptr;
  return m_items[static_cast<std::size_t>(index)].control;
}

// ---- Focus ---------------------------------------------------------------------------------

void CAuthenAccDlg::ApplyFocus(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
}

void CAuthenAccDlg::FocusPrevious() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kPrevious, m_upArrow, m_downArrow);
}

void CAuthenAccDlg::FocusNext() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kNext, m_upArrow, m_downArrow);
}

// ---- Keys and commands -----------------------------------------------------------------------

void CAuthenAccDlg::RunFocusedAction() {
  switch (m_focusIndex) {
    case ITEM_ENTER_CODE:
      EnterCode();
      break;
    case ITEM_RESEND:
      OpenResendDialog();
      break;
    case ITEM_REMIND_LATER:
      RemindLater();
      break;
    default:
      break;
  }
}

void CAuthenAccDlg::OnContinue() {
  // The progress window's own bar covers this one while a request runs.
  if (!m_busy) RunFocusedAction();
}

void CAuthenAccDlg::OnBackKey() {
  // A lost session closes every screen: end as closed, not as postponed.
  if (!SessionAlive()) {
    CloseProgress();
    CStackedDialog::OnCancel();
    return;
  }
  if (m_busy) return;
  RemindLater();
}

void CAuthenAccDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (!m_busy) {
    if (ch == VK_RETURN) {
      RunFocusedAction();
    } else if (ch == VK_UP) {
      FocusPrevious();
    } else if (ch == VK_DOWN) {
      FocusNext();
    }
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CAuthenAccDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  switch (static_cast<UINT>(wParam)) {
    case kEnterCodeId:
      ApplyFocus(ITEM_ENTER_CODE);
      EnterCode();
      break;
    case kResendId:
      ApplyFocus(ITEM_RESEND);
      OpenResendDialog();
      break;
    case kRemindLaterId:
      RemindLater();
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

// ---- Actions ---------------------------------------------------------------------------------

void CAuthenAccDlg::EnterCode() {
  CString code;
  const int entered = ShowEditDialog(&code, this, u"Enter Code", u"", EDIT_MODE_DIGITS);
  // The session may have ended while the entry was open; this screen is
  // then already closing.
  if (!SessionAlive() || !m_hWnd) return;
  // The entry has no parent, so its closing hands activation to the main
  // window; take it back so the keys reach this screen again.
  ::SetActiveWindow(m_hWnd);
  if (!entered || code.IsEmpty()) return;
  CTransport* transport = GetTransport();
  OpenProgress();
  if (!transport->SendStringPacket(m_hWnd, PKT_AUTH_CODE, code)) {
    CloseProgress();
    ShowConnectionError(this);
  }
}

void CAuthenAccDlg::OpenResendDialog() {
  // Whatever the resend screen ends with, the code still has to be entered
  // here.
  CReSendDlg resend(this);
  resend.DoModal();
}

void CAuthenAccDlg::RemindLater() {
  if (CMainDlg* main = GetMainDlg()) main->m_activationPostponed = 1;
  OnOK();
}

// ---- Replies ---------------------------------------------------------------------------------

LRESULT CAuthenAccDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short type = static_cast<short>(wParam);
  const short id = static_cast<short>(LOWORD(lParam));
  if (type != PKT_ERROR && type != PKT_OK) return 0;
  std::vector<CPacket> packets;
  transport->TakePackets(m_hWnd, type, id, packets);
  CloseProgress();
  // Nothing taken: another message already handled this reply.
  if (packets.empty()) return 0;
  if (type == PKT_ERROR) {
    // The screen stays for another try.
    ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), packets.front().GetField(2).GetString(),
                   MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    return 0;
  }
  ShowMessageBox(this, res::LoadStringResource(IDS_SUCCESS), packets.front().GetField(1).GetString(),
                 MESSAGE_BOX_INFO, IDR_MENU_BACK);
  // A session lost under the box has closed this screen already.
  if (m_hWnd && SessionAlive()) OnOK();
  return 0;
}

LRESULT CAuthenAccDlg::OnProgressCancelled(WPARAM, LPARAM) {
  m_busy = 0;
  return 0;
}

// ---- Progress --------------------------------------------------------------------------------

void CAuthenAccDlg::OpenProgress() {
  delete m_progress;
  m_progress = new CProgressDlg(this);
  m_busy = 1;
  m_progress->SetModeless(1);
  m_progress->Create(IDD_PROGRESS, this);
  m_progress->SetTitle(kTitle);
  m_progress->SetText(res::LoadStringResource(IDS_PROCESSING));
}

void CAuthenAccDlg::CloseProgress() {
  CloseModelessProgress(m_progress);
  m_busy = 0;
}

void CAuthenAccDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
}
