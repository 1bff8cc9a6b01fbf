#include "accounts/manual_dialog.h"

#include "accounts/login_welcome_dlg.h"
#include "afx/cdc.h"
#include "app/app_messages.h"
#include "app/main_dlg.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr int kFormRight = -1;

struct RowSpec {
  FormItemKind kind;
  int left;
  int right;
  int height;
  int gap;
};
constexpr RowSpec kRows[CManualDialog::ITEM_COUNT] = {
    {FORM_LABEL, 5, kFormRight, 17, 3},
    {FORM_EDIT, 4, kFormRight, 24, 5},
    {FORM_LABEL, 5, kFormRight, 17, 3},
    {FORM_EDIT, 4, kFormRight, 24, 5},
    {FORM_BUTTON, 6, 60, 18, 0},
};

// The host and port texts keep 259 characters (their 260-character fields
// include the terminator); longer text is cut.
CString Limit(const CString& text) {
  return text.GetLength() < CMainDlg::kHostCapacity ? text : text.Left(CMainDlg::kHostCapacity - 1);
}

// The port as a TCP port number, or 0 when the text is not one: digits only
// (blanks around them allowed), 1 to 65535. A number the socket would cut to
// 16 bits must not quietly reach a different port.
int ValidPort(const CString& text) {
  CString digits = text;
  digits.Trim();
  if (digits.IsEmpty() || digits.GetLength() > 5) return 0;
  long value = 0;
  for (int i = 0; i < digits.GetLength(); ++i) {
    if (digits[i] < u'0' || digits[i] > u'9') return 0;
    value = value * 10 + (digits[i] - u'0');
  }
  return value >= 1 && value <= 65535 ? static_cast<int>(value) : 0;
}

void ShowError(CWnd* parent, LPCTSTR text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

BEGIN_MESSAGE_MAP(CManualDialog, CDialog)
  ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CManualDialog::OnContinue)
  ON_COMMAND(ID_BACKCONTINUE_BACK, &CManualDialog::OnBack)
  ON_COMMAND(ID_BACK_BACK, &CManualDialog::OnBack)
  // IDCANCEL is this screen's "tested and saved"; nothing but the screen
  // itself may end it that way (the Back key is overridden here anyway).
  ON_COMMAND(IDCANCEL, &CManualDialog::OnBack)
  ON_WM_HOTKEY()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CManualDialog::OnFieldActivated)
  ON_MESSAGE(WM_GATEWAY_CONNECTED, &CManualDialog::OnGatewayConnected)
  ON_MESSAGE(WM_GATEWAY_LOST, &CManualDialog::OnGatewayLost)
  ON_MESSAGE(WM_PING_ANSWERED, &CManualDialog::OnPingAnswered)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &CManualDialog::OnProgressCancelled)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CManualDialog::CManualDialog(CWnd* parent) : CDialog(IDD_MANUAL_SERVER, parent) {
  m_orientation = GetScreenOrientation();
  m_serverLabelText = res::LoadStringResource(IDS_SERVER);
  m_portLabelText = res::LoadStringResource(IDS_PORT);
}

CManualDialog::~CManualDialog() {
  delete m_progress;
  delete m_titleBar;
  delete m_upArrow;
  delete m_downArrow;
  delete m_serverLabel;
  delete m_serverEdit;
  delete m_portLabel;
  delete m_portEdit;
  delete m_connectButton;
}

BOOL CManualDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  BuildForm();
  return TRUE;
}

BOOL CManualDialog::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

void CManualDialog::BuildForm() {
  CMainDlg* main = GetMainDlg();
  const CString host = main ? main->m_host : CString();
  const CString port = main ? main->m_port : CString();
  const int formRight = GetFormWidth();

  GetTitleRect(&m_titleRect);
  m_titleBar = new CTitleBar();
  CreateTitleBar(m_titleBar, m_titleRect, this, kTitleBarId, res::LoadStringResource(IDS_CONNECTION_TYPE),
                 kChildStyle);
  GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
  m_upArrow = new CInputBox();
  CreateUpArrow(m_upArrow, m_upArrowRect, this, kUpArrowId, kChildStyle);
  m_downArrow = new CInputBox();
  CreateDownArrow(m_downArrow, m_downArrowRect, this, kDownArrowId, kChildStyle);

  int y = 20;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const RowSpec& row = kRows[i];
    FormItem& item = m_items[static_cast<std::size_t>(i)];
    item.kind = row.kind;
    item.left = row.left;
    item.right = row.right == kFormRight ? formRight : row.right;
    item.top = y;
    item.bottom = y + row.height;
    y += row.height + row.gap;
    const RECT rect{item.left, item.top, item.right, item.bottom};
    switch (i) {
      case ITEM_SERVER_LABEL:
        m_serverLabel = new CTextLabel();
        CreateWrappedLabel(m_serverLabel, rect, this, i, m_serverLabelText, FALSE, FALSE, kChildStyle);
        item.control = m_serverLabel;
        break;
      case ITEM_SERVER:
        m_serverEdit = new CInputBox();
        CreateEditFieldWithText(m_serverEdit, rect, this, i, host, TRUE, INPUT_TEXT, FALSE, kChildStyle);
        item.control = m_serverEdit;
        break;
      case ITEM_PORT_LABEL:
        m_portLabel = new CTextLabel();
        CreateWrappedLabel(m_portLabel, rect, this, i, m_portLabelText, FALSE, FALSE, kChildStyle);
        item.control = m_portLabel;
        break;
      case ITEM_PORT:
        m_portEdit = new CInputBox();
        CreateEditFieldWithText(m_portEdit, rect, this, i, port, FALSE, INPUT_NUMBER, FALSE, kChildStyle);
        item.control = m_portEdit;
        break;
      default:
        m_connectButton = new CInputBox();
        CreateButton(m_connectButton, rect, this, i, res::LoadStringResource(IDS_CONNECT), FALSE, kChildStyle);
        item.control = m_connectButton;
        break;
    }
  }
  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow, m_downArrow);
  // Focusing again puts the caret after the server text, where Back erases.
  m_focusIndex = ITEM_SERVER;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  SetSoftKeys(1);
}

CWnd* CManualDialog::GetItemControl(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return nullptr;
  return m_items[static_cast<std::size_t>(index)].control;
}

CString CManualDialog::GetServerText() const { return m_serverEdit ? m_serverEdit->GetText() : CString(); }
CString CManualDialog::GetPortText() const { return m_portEdit ? m_portEdit->GetText() : CString(); }

// ---- Soft keys and focus ---------------------------------------------------------------------

void CManualDialog::SetSoftKeys(int backOnly) {
  m_backOnlyBar = backOnly;
  // Back reaches this screen as WM_HOTKEY and erases in the focused edit.
  m_softKeyBar = CreateFormSoftKeyBar(m_hWnd, backOnly ? IDR_MENU_BACK : IDR_MENU_BACK_CONTINUE);
}

void CManualDialog::UpdateSoftKeys() {
  const int wantBackOnly = m_focusIndex == ITEM_CONNECT ? 0 : 1;
  if (wantBackOnly == m_backOnlyBar) return;
  DestroySoftKeyMenu(m_softKeyBar);
  SetSoftKeys(wantBackOnly);
}

void CManualDialog::ApplyFocus(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  UpdateSoftKeys();
}

void CManualDialog::FocusPrevious() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kPrevious, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

void CManualDialog::FocusNext() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kNext, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

// ---- Keys and commands ------------------------------------------------------------------------

void CManualDialog::OnContinue() {
  if (!m_busy && m_focusIndex == ITEM_CONNECT) TestConnection();
}

void CManualDialog::OnBack() {
  if (m_busy) return;
  OnOK();
}

void CManualDialog::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  PassBackKeyToFocus(id, MAKELPARAM(modifiers, vk));
}

void CManualDialog::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (!m_busy) {
    if (ch == VK_UP) {
      FocusPrevious();
    } else if (ch == VK_DOWN) {
      FocusNext();
    } else if (ch == VK_RETURN && m_focusIndex == ITEM_CONNECT) {
      TestConnection();
    }
  }
  CDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CManualDialog::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  const int id = static_cast<int>(wParam);
  if (id == ITEM_SERVER || id == ITEM_PORT) {
    ApplyFocus(id);
  } else if (id == ITEM_CONNECT) {
    ApplyFocus(id);
    TestConnection();
  } else if (id == static_cast<int>(kUpArrowId)) {
    FocusPrevious();
  } else if (id == static_cast<int>(kDownArrowId)) {
    FocusNext();
  }
  return 0;
}

// ---- The test -------------------------------------------------------------------------------

void CManualDialog::TestConnection() {
  CMainDlg* main = GetMainDlg();
  if (!main) return;
  const CString server = GetServerText();
  const CString portText = GetPortText();
  if (server.IsEmpty()) {
    ShowError(this, res::LoadStringResource(IDS_SERVER_REQUIRED));
    return;
  }
  if (portText.IsEmpty()) {
    ShowError(this, res::LoadStringResource(IDS_PORT_REQUIRED));
    return;
  }
  const int port = ValidPort(portText);
  if (port == 0) {
    ShowError(this, u"Port must be a number from 1 to 65535.");
    return;
  }
  OpenProgress();
  main->m_host = Limit(server);
  main->m_port = Limit(portText);
  main->m_connectType = TRANSPORT_TCP;
  CTransport& transport = main->m_transport;
  transport.SetNotifyWindow(m_hWnd);
  transport.SetMode(TRANSPORT_TCP);
  if (!transport.Connect(main->m_host, port)) {
    Fail(true);
    return;
  }
  if (!m_timer) {
    SetTimer(kTestTimer, kTestTimeoutMs);
    m_timer = static_cast<int>(kTestTimer);
  }
}

LRESULT CManualDialog::OnGatewayConnected(WPARAM, LPARAM) {
  if (m_passed) return 0;
  StopTimer();
  CTransport* transport = GetTransport();
  if (!transport || !transport->SendEmptyPacket(m_hWnd, PKT_PING)) {
    Fail(true);
    return 0;
  }
  SetTimer(kTestTimer, kTestTimeoutMs);
  m_timer = static_cast<int>(kTestTimer);
  return 0;
}

LRESULT CManualDialog::OnGatewayLost(WPARAM, LPARAM) {
  if (m_passed) return 0;
  StopTimer();
  CMainDlg* main = GetMainDlg();
  Fail(main && main->m_connectType == TRANSPORT_TCP);
  return 0;
}

LRESULT CManualDialog::OnPingAnswered(WPARAM, LPARAM) {
  CMainDlg* main = GetMainDlg();
  if (!main || m_passed) return 0;
  m_passed = 1;
  StopTimer();
  CloseProgress();
  if (main->m_connectType == TRANSPORT_TCP) main->m_transport.CloseSocket();
  WriteServerAndPort(main->m_host, main->m_port);
  WriteConnectType(TRANSPORT_TCP);
  if (main->m_firstRun) {
    CLoginWelcomeDlg welcome(this);
    if (welcome.DoModal() == IDCANCEL) {
      CDialog::OnCancel();
    } else {
      m_passed = 0;  // Back: the screen stays for another test
    }
    return 0;
  }
  CDialog::OnCancel();
  return 0;
}

LRESULT CManualDialog::OnProgressCancelled(WPARAM, LPARAM) {
  StopTimer();
  m_busy = 0;
  LockEdits(false);
  return 0;
}

void CManualDialog::OnTimer(UINT_PTR id) {
  if (id == kTestTimer) {
    StopTimer();
    CloseProgress();
    ShowConnectionError(this);
    return;
  }
  CDialog::OnTimer(id);
}

void CManualDialog::Fail(bool closeSocket) {
  CloseProgress();
  if (closeSocket) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  ShowConnectionError(this);
}

void CManualDialog::OpenProgress() {
  delete m_progress;
  m_progress = new CProgressDlg(this);
  m_busy = 1;
  LockEdits(true);
  m_progress->SetModeless(1);
  m_progress->Create(IDD_PROGRESS, this);
  m_progress->SetTitle(res::LoadStringResource(IDS_PING));
  m_progress->SetText(res::LoadStringResource(IDS_TESTING_CONNECTION));
}

void CManualDialog::CloseProgress() {
  CloseModelessProgress(m_progress);
  m_busy = 0;
  LockEdits(false);
}

void CManualDialog::LockEdits(bool locked) {
  if (m_serverEdit) m_serverEdit->SetLocked(locked ? TRUE : FALSE);
  if (m_portEdit) m_portEdit->SetLocked(locked ? TRUE : FALSE);
}

void CManualDialog::StopTimer() {
  if (m_timer) KillTimer(kTestTimer);
  m_timer = 0;
}

void CManualDialog::OnDestroy() {
  CDialog::OnDestroy();
  StopTimer();
}

void CManualDialog::OnPaint() {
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
