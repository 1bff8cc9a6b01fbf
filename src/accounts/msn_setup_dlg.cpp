#include "accounts/msn_setup_dlg.h"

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
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr int kFormRight = -1;

// What the screen needs to know of each gateway.
struct Gateway {
  UINT stringId;
  ImAccountBlock::Slot slot;
  const char16_t* title;
  int CMainDlg::*configured;
};

constexpr Gateway kGateways[] = {
    {IDS_GATEWAY_MSN, ImAccountBlock::MSN, u"MSN Setup", &CMainDlg::m_msnConfigured},
    {IDS_GATEWAY_YAHOO, ImAccountBlock::YAHOO, u"Yahoo! Setup", &CMainDlg::m_yahooConfigured},
    {IDS_GATEWAY_GOOGLE_TALK, ImAccountBlock::GTALK, u"Gtalk Setup", &CMainDlg::m_gtalkConfigured},
    {IDS_GATEWAY_AIM, ImAccountBlock::AIM, u"AIM Setup", &CMainDlg::m_aimConfigured},
};

// Null for an id that names no gateway: the screen then shows an empty
// form and stores nothing.
const Gateway* FindGateway(int stringId) {
  for (const Gateway& g : kGateways) {
    if (static_cast<int>(g.stringId) == stringId) return &g;
  }
  return nullptr;
}

struct RowSpec {
  FormItemKind kind;
  int id;
  int left;
  int right;
  int height;
  int gap;
};
constexpr RowSpec kRows[CMSNSetupDlg::ITEM_COUNT] = {
    {FORM_LABEL, kUnaddressedId, 5, kFormRight, 17, 3},
    {FORM_LABEL, kUnaddressedId, 5, kFormRight, 17, 3},
    {FORM_EDIT, CMSNSetupDlg::kUserEditId, 4, kFormRight, 24, 8},
    {FORM_LABEL, kUnaddressedId, 5, kFormRight, 17, 3},
    {FORM_EDIT, CMSNSetupDlg::kPasswordEditId, 4, kFormRight, 24, 8},
    {FORM_BUTTON, CMSNSetupDlg::kSaveId, 4, 43, 18, 8},
};

void ShowError(CWnd* parent, LPCTSTR text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMSNSetupDlg, CStackedDialog)
  ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CMSNSetupDlg::OnContinue)
  ON_COMMAND(ID_BACKCONTINUE_BACK, &CMSNSetupDlg::OnBack)
  ON_COMMAND(ID_BACK_BACK, &CMSNSetupDlg::OnBack)
  ON_WM_HOTKEY()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CMSNSetupDlg::OnFieldActivated)
  ON_MESSAGE(WM_PACKET_ARRIVED, &CMSNSetupDlg::OnPacketArrived)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &CMSNSetupDlg::OnProgressCancelled)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CMSNSetupDlg::CMSNSetupDlg(CWnd* parent) : CStackedDialog(IDD_IM_SETUP, parent, DIALOG_KIND_NORMAL) {
  m_orientation = GetScreenOrientation();
}

CMSNSetupDlg::~CMSNSetupDlg() {
  StopTimer();
  delete m_progress;
  delete m_titleBar;
  delete m_upArrow;
  delete m_downArrow;
  delete m_userLabel;
  delete m_hintLabel;
  delete m_userEdit;
  delete m_passwordLabel;
  delete m_passwordEdit;
  delete m_saveButton;
}

BOOL CMSNSetupDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();  // puts the screen on the open-dialog stack
  HideDoneButton(m_hWnd, 0);
  BuildForm();
  return TRUE;
}

BOOL CMSNSetupDlg::PreTranslateMessage(MSG* msg) {
  // Enter, Back and the direction keys reach this screen's key handler
  // through the focused control instead of the dialog manager.
  return DispatchFormKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

// ---- Form ----------------------------------------------------------------------------------

void CMSNSetupDlg::BuildForm() {
  const Gateway* gateway = FindGateway(m_imStringId);
  CMainDlg* main = GetMainDlg();
  if (gateway && main) {
    const ImAccount& account = main->m_imAccounts.accounts[gateway->slot];
    m_userName = account.userName;
    m_password = account.password;
  }
  m_title = gateway ? CString(gateway->title) : CString();
  // Only MSN user names need an example; for the others the hint row is
  // hidden and takes no room.
  const bool showHint = gateway && gateway->slot == ImAccountBlock::MSN;
  const int formRight = GetFormWidth();

  GetTitleRect(&m_titleRect);
  m_titleBar = new CTitleBar();
  CreateTitleBar(m_titleBar, m_titleRect, this, kTitleBarId, m_title, kChildStyle);
  GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
  m_upArrow = new CInputBox();
  CreateUpArrow(m_upArrow, m_upArrowRect, this, kUpArrowId, kChildStyle);
  m_downArrow = new CInputBox();
  CreateDownArrow(m_downArrow, m_downArrowRect, this, kDownArrowId, kChildStyle);

  int y = 20;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const RowSpec& row = kRows[i];
    FormItem& item = m_items[static_cast<std::size_t>(i)];
    const bool hidden = i == ITEM_HINT && !showHint;
    item.kind = row.kind;
    item.left = row.left;
    item.right = row.right == kFormRight ? formRight : row.right;
    item.top = y;
    item.bottom = hidden ? y : y + row.height;
    if (!hidden) y += row.height + row.gap;
    const RECT rect{item.left, item.top, item.right, item.bottom};
    switch (i) {
      case ITEM_USERNAME_LABEL:
        m_userLabel = new CTextLabel();
        CreateWrappedLabel(m_userLabel, rect, this, row.id, res::LoadStringResource(IDS_USERNAME), FALSE, FALSE,
                           kChildStyle);
        item.control = m_userLabel;
        break;
      case ITEM_HINT:
        m_hintLabel = new CTextLabel();
        CreateWrappedLabel(m_hintLabel, rect, this, row.id, res::LoadStringResource(IDS_MSN_HINT), FALSE, FALSE,
                           hidden ? static_cast<DWORD>(WS_CHILD) : kChildStyle);
        item.control = m_hintLabel;
        break;
      case ITEM_USERNAME:
        m_userEdit = new CInputBox();
        CreateEditFieldWithText(m_userEdit, rect, this, row.id, m_userName, TRUE, INPUT_TEXT, FALSE, kChildStyle);
        item.control = m_userEdit;
        break;
      case ITEM_PASSWORD_LABEL:
        m_passwordLabel = new CTextLabel();
        CreateWrappedLabel(m_passwordLabel, rect, this, row.id, res::LoadStringResource(IDS_PASSWORD), FALSE,
                           FALSE, kChildStyle);
        item.control = m_passwordLabel;
        break;
      case ITEM_PASSWORD:
        m_passwordEdit = new CInputBox();
        CreateEditFieldWithText(m_passwordEdit, rect, this, row.id, m_password, FALSE, INPUT_PASSWORD, FALSE,
                                kChildStyle);
        item.control = m_passwordEdit;
        break;
      default:
        m_saveButton = new CInputBox();
        CreateButton(m_saveButton, rect, this, row.id, res::LoadStringResource(IDS_SAVE), FALSE, kChildStyle);
        item.control = m_saveButton;
        break;
    }
  }
  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow, m_downArrow);
  m_focusIndex = ITEM_USERNAME;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  SetSoftKeys(1);
}

CWnd* CMSNSetupDlg::GetItemControl(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return nullptr;
  return m_items[static_cast<std::size_t>(index)].control;
}

RECT CMSNSetupDlg::GetItemRect(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return RECT{};
  const FormItem& item = m_items[static_cast<std::size_t>(index)];
  return RECT{item.left, item.top, item.right, item.bottom};
}

CString CMSNSetupDlg::GetUserText() const { return m_userEdit ? m_userEdit->GetText() : CString(); }
CString CMSNSetupDlg::GetPasswordText() const { return m_passwordEdit ? m_passwordEdit->GetText() : CString(); }

// ---- Soft keys and focus ---------------------------------------------------------------------

void CMSNSetupDlg::SetSoftKeys(int backOnly) {
  m_backOnlyBar = backOnly;
  // Back reaches this screen as WM_HOTKEY and erases in the focused edit.
  m_softKeyBar = CreateFormSoftKeyBar(m_hWnd, backOnly ? IDR_MENU_BACK : IDR_MENU_BACK_CONTINUE);
}

void CMSNSetupDlg::UpdateSoftKeys() {
  const int wantBackOnly = m_focusIndex == ITEM_SAVE ? 0 : 1;
  if (wantBackOnly == m_backOnlyBar) return;
  DestroySoftKeyMenu(m_softKeyBar);
  SetSoftKeys(wantBackOnly);
}

void CMSNSetupDlg::ApplyFocus(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
}

void CMSNSetupDlg::FocusPrevious() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kPrevious, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

void CMSNSetupDlg::FocusNext() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kNext, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

// ---- Keys and commands ------------------------------------------------------------------------

void CMSNSetupDlg::OnContinue() {
  if (!m_busy && m_focusIndex == ITEM_SAVE) Save();
}

void CMSNSetupDlg::OnBack() {
  // While the request is out the answer decides; a lost session still
  // closes the screen through IDCANCEL, which is not routed here.
  if (m_busy) return;
  OnCancel();
}

void CMSNSetupDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  PassBackKeyToFocus(id, MAKELPARAM(modifiers, vk));
}

void CMSNSetupDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (!m_busy) {
    if (ch == VK_UP) {
      FocusPrevious();
    } else if (ch == VK_DOWN) {
      FocusNext();
    } else if (ch == VK_RETURN && m_focusIndex == ITEM_SAVE) {
      Save();
    }
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CMSNSetupDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  switch (static_cast<UINT>(wParam)) {
    case kSaveId:
      ApplyFocus(ITEM_SAVE);
      Save();
      break;
    case kUserEditId:
      ApplyFocus(ITEM_USERNAME);
      break;
    case kPasswordEditId:
      ApplyFocus(ITEM_PASSWORD);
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

// ---- Saving ------------------------------------------------------------------------------------

void CMSNSetupDlg::ReadEdits() {
  m_userName = GetUserText();
  m_password = GetPasswordText();
}

void CMSNSetupDlg::Save() {
  ReadEdits();
  if (m_userName.IsEmpty()) {
    ShowError(this, u"Username is required.");
    return;
  }
  if (m_password.IsEmpty()) {
    ShowError(this, u"Password is required.");
    return;
  }
  if (!FindGateway(m_imStringId) || !GetMainDlg()) return;
  StoreAccount();
  SendAccounts();
}

void CMSNSetupDlg::StoreAccount() {
  const Gateway* gateway = FindGateway(m_imStringId);
  CMainDlg* main = GetMainDlg();
  if (!gateway || !main) return;
  ReadEdits();
  ImAccount& account = main->m_imAccounts.accounts[gateway->slot];
  if (!m_userName.IsEmpty()) account.userName = m_userName;
  if (!m_password.IsEmpty()) account.password = m_password;
  // The account takes part in every later PKT_SET_IM_ACCOUNTS of this
  // session, whatever the answer to this one.
  account.enabled = 1;
}

void CMSNSetupDlg::SendAccounts() {
  CMainDlg* main = GetMainDlg();
  if (!main) return;
  OpenProgress();
  if (!main->m_transport.SendImAccounts(m_hWnd, &main->m_imAccounts)) {
    CloseProgress();
    ShowConnectionError(this);
    return;
  }
  if (!m_timer) {
    SetTimer(kReplyTimer, kReplyTimeoutMs);
    m_timer = static_cast<int>(kReplyTimer);
  }
}

LRESULT CMSNSetupDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short type = static_cast<short>(wParam);
  const short id = static_cast<short>(LOWORD(lParam));
  std::vector<CPacket> rows;
  transport->TakePackets(m_hWnd, type, id, rows);
  if (type == PKT_ERROR) {
    CloseProgress();
    StopTimer();
    // The block keeps the typed values and the enabled byte: they go again
    // with the next save of any gateway.
    if (!rows.empty()) ShowError(this, rows.front().GetField(2).GetString());
  } else if (type == PKT_OK) {
    // Nothing taken: another message already handled this answer.
    if (rows.empty()) return 0;
    CloseProgress();
    StopTimer();
    const Gateway* gateway = FindGateway(m_imStringId);
    CMainDlg* main = GetMainDlg();
    if (gateway && main) main->*gateway->configured = 1;
    OnOK();
  }
  return 0;
}

LRESULT CMSNSetupDlg::OnProgressCancelled(WPARAM, LPARAM) {
  m_busy = 0;
  LockEdits(false);
  return 0;
}

void CMSNSetupDlg::OnTimer(UINT_PTR id) {
  if (m_timer && id == static_cast<UINT_PTR>(m_timer)) {
    // The gateway is slow: give the form back, say nothing. A late answer
    // is still acted on.
    CloseProgress();
    StopTimer();
    return;
  }
  CStackedDialog::OnTimer(id);
}

// ---- Progress window ------------------------------------------------------------------------

void CMSNSetupDlg::OpenProgress() {
  delete m_progress;
  m_progress = new CProgressDlg(this);
  m_busy = 1;
  LockEdits(true);
  m_progress->SetModeless(1);
  m_progress->Create(IDD_PROGRESS, this);
  m_progress->SetTitle(m_title);
  m_progress->SetText(res::LoadStringResource(IDS_PROCESSING));
}

void CMSNSetupDlg::CloseProgress() {
  CloseModelessProgress(m_progress);
  m_busy = 0;
  LockEdits(false);
}

void CMSNSetupDlg::LockEdits(bool locked) {
  if (m_userEdit) m_userEdit->SetLocked(locked ? TRUE : FALSE);
  if (m_passwordEdit) m_passwordEdit->SetLocked(locked ? TRUE : FALSE);
}

void CMSNSetupDlg::StopTimer() {
  if (m_timer && m_hWnd) KillTimer(static_cast<UINT_PTR>(m_timer));
  m_timer = 0;
}

void CMSNSetupDlg::OnDestroy() {
  StopTimer();
  CStackedDialog::OnDestroy();
}

void CMSNSetupDlg::OnPaint() {
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    RelayoutFormItems(m_upArrow, m_downArrow, m_items.data(), m_itemCount, FALSE);
    m_orientation = orientation;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
}
