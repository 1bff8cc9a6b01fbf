#include "accounts/forgot_detail_dlg.h"

#include <vector>

#include "accounts/register_connect.h"
#include "afx/cdc.h"
#include "afx/cstring_list.h"
#include "app/app_messages.h"
#include "app/main_dlg.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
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

CString Text(UINT id) { return res::LoadStringResource(id); }

}  // namespace

BEGIN_MESSAGE_MAP(CForgotDetailDlg, CDialog)
  ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CForgotDetailDlg::OnContinue)
  ON_COMMAND(ID_BACKCONTINUE_BACK, &CForgotDetailDlg::OnBack)
  ON_COMMAND(ID_BACK_BACK, &CForgotDetailDlg::OnBack)
  // IDCANCEL means "sent" to the login screen; only the reply may end the
  // screen that way.
  ON_COMMAND(IDCANCEL, &CForgotDetailDlg::OnBack)
  ON_WM_HOTKEY()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CForgotDetailDlg::OnFieldActivated)
  ON_MESSAGE(WM_GATEWAY_CONNECTED, &CForgotDetailDlg::OnGatewayConnected)
  ON_MESSAGE(WM_GATEWAY_LOST, &CForgotDetailDlg::OnGatewayLost)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &CForgotDetailDlg::OnProgressCancelled)
  ON_MESSAGE(WM_PACKET_ARRIVED, &CForgotDetailDlg::OnPacketArrived)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CForgotDetailDlg::CForgotDetailDlg(CWnd* parent) : CDialog(IDD_FORGOT_DETAILS, parent) {
  m_orientation = GetScreenOrientation();
}

CForgotDetailDlg::~CForgotDetailDlg() {
  delete m_progress;
  delete m_titleBar;
  delete m_upArrow;
  delete m_downArrow;
  delete m_textLabel;
  delete m_mobileLabel;
  delete m_mobileEdit;
  delete m_continueButton;
}

BOOL CForgotDetailDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  BuildForm();
  return TRUE;
}

BOOL CForgotDetailDlg::PreTranslateMessage(MSG* msg) {
  // Every message goes straight to its window, as on the registration
  // screen.
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

void CForgotDetailDlg::BuildForm() {
  const int formRight = GetFormWidth();
  RECT titleRect{};
  GetTitleRect(&titleRect);
  m_titleBar = new CTitleBar();
  CreateTitleBar(m_titleBar, titleRect, this, kUnaddressedId, Text(IDS_FORGOT_DETAILS), kChildStyle);
  RECT upRect{}, downRect{};
  GetScreenArrowRects(&upRect, &downRect);
  m_upArrow = new CInputBox();
  CreateUpArrow(m_upArrow, upRect, this, kUpArrowId, kChildStyle);
  m_downArrow = new CInputBox();
  CreateDownArrow(m_downArrow, downRect, this, kDownArrowId, kChildStyle);

  // The explanation is measured by breaking it the way the label shows it:
  // a width-based estimate gives it too few lines at the phone's width and
  // cuts its end off.
  const CString hint = Text(IDS_FORGOT_DETAILS_HINT);
  RECT hintRect{};
  CStringList hintLines;
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    WrapTextWithEdit(this, &dc, &hintRect, hint, 4, 20, formRight, &hintLines);
    dc.SelectObject(old);
  }
  auto place = [this](int index, FormItemKind kind, int left, int top, int right, int bottom) {
    FormItem& item = m_items[static_cast<std::size_t>(index)];
    item.kind = kind;
    item.left = left;
    item.top = top;
    item.right = right;
    item.bottom = bottom;
    return RECT{left, top, right, bottom};
  };

  int y = 20;
  RECT rect = place(ITEM_TEXT, FORM_LABEL, 4, y, 4 + formRight, hintRect.bottom);
  m_textLabel = new CTextLabel();
  CreateLabel(m_textLabel, rect, this, ITEM_TEXT, hint, FALSE, FALSE, kChildStyle);
  m_textLabel->SetLines(hintLines);
  m_items[ITEM_TEXT].control = m_textLabel;
  y = hintRect.bottom + 3;

  rect = place(ITEM_MOBILE_LABEL, FORM_LABEL, 5, y, formRight, y + 17);
  m_mobileLabel = new CTextLabel();
  CreateWrappedLabel(m_mobileLabel, rect, this, kUnaddressedId, Text(IDS_MOBILE_NUMBER), FALSE, FALSE, kChildStyle);
  m_items[ITEM_MOBILE_LABEL].control = m_mobileLabel;
  y += 17 + 5;

  rect = place(ITEM_MOBILE, FORM_EDIT, 5, y, formRight, y + 24);
  m_mobileEdit = new CInputBox();
  CreateEditField(m_mobileEdit, rect, this, ITEM_MOBILE, TRUE, INPUT_NUMBER, FALSE, kChildStyle);
  m_items[ITEM_MOBILE].control = m_mobileEdit;
  y += 24 + 5;

  rect = place(ITEM_CONTINUE, FORM_BUTTON, 5, y, 65, y + 18);
  m_continueButton = new CInputBox();
  CreateButton(m_continueButton, rect, this, ITEM_CONTINUE, Text(IDS_CONTINUE), FALSE, kChildStyle);
  m_items[ITEM_CONTINUE].control = m_continueButton;

  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow, m_downArrow);
  m_focusIndex = ITEM_MOBILE;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  SetSoftKeys(1);
}

CWnd* CForgotDetailDlg::GetItemControl(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return nullptr;
  return m_items[static_cast<std::size_t>(index)].control;
}

CString CForgotDetailDlg::GetMobileText() const { return m_mobileEdit ? m_mobileEdit->GetText() : CString(); }

// ---- Soft keys and focus -----------------------------------------------------------------

void CForgotDetailDlg::SetSoftKeys(int backOnly) {
  m_backOnlyBar = backOnly;
  // Back reaches this screen as WM_HOTKEY and erases in the focused edit.
  m_softKeyBar = CreateFormSoftKeyBar(m_hWnd, backOnly ? IDR_MENU_BACK : IDR_MENU_BACK_CONTINUE);
}

void CForgotDetailDlg::UpdateSoftKeys() {
  const int wantBackOnly = m_focusIndex == ITEM_CONTINUE ? 0 : 1;
  if (wantBackOnly == m_backOnlyBar) return;
  DestroySoftKeyMenu(m_softKeyBar);
  SetSoftKeys(wantBackOnly);
}

void CForgotDetailDlg::ApplyFocus(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  UpdateSoftKeys();
}

void CForgotDetailDlg::FocusPrevious() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kPrevious, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

void CForgotDetailDlg::FocusNext() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kNext, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

// ---- Keys and commands ------------------------------------------------------------------------

void CForgotDetailDlg::OnContinue() {
  if (!m_busy) SendRequest();
}

void CForgotDetailDlg::OnBack() {
  if (m_busy) return;
  OnOK();
}

void CForgotDetailDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  PassBackKeyToFocus(id, MAKELPARAM(modifiers, vk));
}

void CForgotDetailDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (!m_busy) {
    if (ch == VK_UP) {
      FocusPrevious();
    } else if (ch == VK_DOWN) {
      FocusNext();
    } else if (ch == VK_RETURN) {
      SendRequest();
    }
  }
  CDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CForgotDetailDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  const int id = static_cast<int>(wParam);
  if (id == ITEM_MOBILE) {
    ApplyFocus(id);
  } else if (id == ITEM_CONTINUE) {
    ApplyFocus(id);
    SendRequest();
  } else if (id == static_cast<int>(kUpArrowId)) {
    FocusPrevious();
  } else if (id == static_cast<int>(kDownArrowId)) {
    FocusNext();
  }
  return 0;
}

// ---- The request ------------------------------------------------------------------------------

void CForgotDetailDlg::SendRequest() {
  if (m_focusIndex != ITEM_CONTINUE || m_busy) return;
  CString trimmed = GetMobileText();
  trimmed.Trim();
  if (trimmed.IsEmpty()) {
    ShowAccountError(this, u"Mobile Number is required.");
    return;
  }
  OpenProgress();
  switch (ConnectForAccountScreen(this)) {
    case SelfConnect::kConnecting:
      m_awaitingConnection = 1;
      break;
    case SelfConnect::kConnected:
      SendForgotDetails();
      break;
    case SelfConnect::kFailed:
      Fail(false);
      break;
  }
}

void CForgotDetailDlg::SendForgotDetails() {
  CTransport* transport = GetTransport();
  // The number goes as typed; only the check above ignores blanks.
  if (!transport || !transport->SendForgotDetails(m_hWnd, GetMobileText())) Fail(true);
}

LRESULT CForgotDetailDlg::OnGatewayConnected(WPARAM, LPARAM) {
  if (!m_awaitingConnection) return 0;
  m_awaitingConnection = 0;
  if (m_focusIndex == ITEM_CONTINUE) SendForgotDetails();
  return 0;
}

LRESULT CForgotDetailDlg::OnGatewayLost(WPARAM, LPARAM) {
  m_awaitingConnection = 0;
  CloseProgress();
  if (ReadConnectType() == TRANSPORT_TCP) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  ShowConnectionError(this);
  return 0;
}

LRESULT CForgotDetailDlg::OnProgressCancelled(WPARAM, LPARAM) {
  m_awaitingConnection = 0;
  m_busy = 0;
  if (m_mobileEdit) m_mobileEdit->SetLocked(FALSE);
  return 0;
}

LRESULT CForgotDetailDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CloseProgress();
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short type = static_cast<short>(wParam);
  const short id = static_cast<short>(LOWORD(lParam));
  std::vector<CPacket> replies;
  transport->TakePackets(m_hWnd, type, id, replies);
  if (replies.empty()) return 0;
  if (type == PKT_ERROR) {
    ShowAccountError(this, replies.front().GetField(2).GetString());
  } else if (type == PKT_OK) {
    CDialog::OnCancel();  // sent; no message of its own
  }
  return 0;
}

void CForgotDetailDlg::Fail(bool closeSocket) {
  m_awaitingConnection = 0;
  CloseProgress();
  if (closeSocket) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  ShowConnectionError(this);
}

// ---- Progress ---------------------------------------------------------------------------------

void CForgotDetailDlg::OpenProgress() {
  delete m_progress;
  m_progress = new CProgressDlg(this);
  m_busy = 1;
  if (m_mobileEdit) m_mobileEdit->SetLocked(TRUE);
  m_progress->SetModeless(1);
  m_progress->Create(IDD_PROGRESS, this);
  m_progress->SetTitle(Text(IDS_FORGOT_DETAILS));
  m_progress->SetText(u"Requesting Info...");
}

void CForgotDetailDlg::CloseProgress() {
  CloseModelessProgress(m_progress);
  m_busy = 0;
  if (m_mobileEdit) m_mobileEdit->SetLocked(FALSE);
}

void CForgotDetailDlg::OnPaint() {
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    RelayoutFormItems(m_upArrow, m_downArrow, m_items.data(), ITEM_COUNT, TRUE);
    m_orientation = orientation;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
}
