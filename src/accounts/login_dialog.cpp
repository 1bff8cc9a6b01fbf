// The login screen's form: its items, the settings it shows, its keys, soft
// keys and the account screens it opens. The login sequence itself is in
// login_sequence.cpp.

#include "accounts/login_dialog.h"

#include "accounts/account_screens.h"
#include "afx/cdc.h"
#include "app/app_messages.h"
#include "app/main_dlg.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/check_box.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;

// One row of the form as it is laid out: kind, caption, left and right
// edge (kFormRight: the form width), height and the gap below it.
constexpr int kFormRight = -1;
struct RowSpec {
  FormItemKind kind;
  UINT textId;
  int left;
  int right;
  int height;
  int gap;
};

constexpr RowSpec kRows[CLoginDialog::ITEM_COUNT] = {
    {FORM_LABEL, IDS_USERNAME, 5, kFormRight, 17, 5},
    {FORM_EDIT, 0, 4, kFormRight, 24, 3},
    {FORM_LABEL, IDS_PASSWORD, 5, kFormRight, 17, 5},
    {FORM_EDIT, 0, 4, kFormRight, 24, 3},
    {FORM_CHECKBOX, IDS_SAVE_PASSWORD, 6, kFormRight, 18, 5},
    {FORM_CHECKBOX, IDS_SIGN_IN_INVISIBLE, 6, kFormRight, 18, 5},
    {FORM_BUTTON, IDS_LOGIN, 6, 50, 18, 5},
    {FORM_BUTTON, IDS_REGISTER, 6, 63, 18, 5},
    {FORM_BUTTON, IDS_FORGOT_DETAILS, 6, 102, 18, 5},
    {FORM_BUTTON, IDS_CONNECTION_TYPE, 6, 115, 18, 5},
    {FORM_LABEL, IDS_CONNECT_TO, 5, kFormRight, 17, 5},
    {FORM_CHECKBOX, IDS_GATEWAY_MSN, 6, kFormRight, 18, 5},
    {FORM_CHECKBOX, IDS_GATEWAY_YAHOO, 6, kFormRight, 18, 5},
    {FORM_CHECKBOX, IDS_GATEWAY_GOOGLE_TALK, 6, kFormRight, 18, 5},
    {FORM_CHECKBOX, IDS_GATEWAY_AIM, 6, kFormRight, 18, 5},
    {FORM_CHECKBOX, IDS_SHOW_OFFLINE, 6, kFormRight, 18, 5},
};

// The check boxes and the settings they show, in the order Enter looks for
// a highlighted one.
struct CheckSetting {
  int item;
  int (*read)();
};
constexpr CheckSetting kCheckSettings[] = {
    {CLoginDialog::ITEM_SAVE_PASSWORD, &ReadPasswordSetting}, {CLoginDialog::ITEM_INVISIBLE, &ReadSignIn},
    {CLoginDialog::ITEM_MSN, &ReadMsnSetting},                 {CLoginDialog::ITEM_YAHOO, &ReadYahooSetting},
    {CLoginDialog::ITEM_GTALK, &ReadGoogleTalkSetting},        {CLoginDialog::ITEM_AIM, &ReadAimSetting},
    {CLoginDialog::ITEM_SHOW_OFFLINE, &ReadShowOffline},
};

bool IsAccountButton(int index) {
  return index >= CLoginDialog::ITEM_REGISTER && index <= CLoginDialog::ITEM_CONNECTION_TYPE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoginDialog, CDialog)
  ON_WM_DESTROY()
  ON_COMMAND(ID_EXITCONTINUE_EXIT, &CLoginDialog::OnExit)
  ON_COMMAND(ID_EXIT_EXIT, &CLoginDialog::OnExit)
  ON_COMMAND(ID_EXITCONTINUE_CONTINUE, &CLoginDialog::OnContinue)
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CLoginDialog::OnFieldActivated)
  ON_MESSAGE(WM_CHECKBOX_CLICKED, &CLoginDialog::OnCheckboxClicked)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &CLoginDialog::OnProgressCancelled)
  ON_MESSAGE(WM_PACKET_ARRIVED, &CLoginDialog::OnPacketArrived)
  ON_MESSAGE(WM_GATEWAY_CONNECTED, &CLoginDialog::OnGatewayConnected)
  ON_MESSAGE(WM_GATEWAY_LOST, &CLoginDialog::OnGatewayLost)
  ON_MESSAGE(WM_LOGIN_CHALLENGE, &CLoginDialog::OnLoginChallenge)
  ON_WM_HOTKEY()
  ON_WM_KEYDOWN()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CLoginDialog::CLoginDialog(CWnd* parent) : CDialog(IDD_LOGIN, parent) {
  m_focusIndex = ITEM_USERNAME;
  m_orientation = GetScreenOrientation();
}

CLoginDialog::~CLoginDialog() { DeleteControls(); }

void CLoginDialog::DeleteControls() {
  delete m_progress;
  m_progress = nullptr;
  delete m_titleBar;
  m_titleBar = nullptr;
  delete m_upArrow;
  m_upArrow = nullptr;
  delete m_downArrow;
  m_downArrow = nullptr;
  for (CWnd*& control : m_itemControls) {
    delete control;
    control = nullptr;
  }
  for (FormItem& item : m_items) item.control = nullptr;
}

BOOL CLoginDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  if (CMainDlg* main = GetMainDlg()) {
    main->m_hLoginDlg = m_hWnd;
    main->SetLoginDialog(this);
  }
  BuildForm();
  return TRUE;
}

void CLoginDialog::OnDestroy() {
  CDialog::OnDestroy();
  if (CMainDlg* main = GetMainDlg()) main->ClearLoginDialog(this);
}

BOOL CLoginDialog::PreTranslateMessage(MSG* msg) {
  // Enter, Back and the direction keys go straight to this screen's own key
  // handler (through the focused control, which forwards them).
  return DispatchFormKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

// ---- Form --------------------------------------------------------------------------

int CLoginDialog::InitialFocus() const {
  if (m_savedUserName.IsEmpty()) return ITEM_USERNAME;
  if (m_savedPassword.IsEmpty()) return ITEM_PASSWORD;
  return ITEM_LOGIN;
}

void CLoginDialog::BuildForm() {
  m_savedUserName = ReadUsername();
  m_savedPassword = ReadPassword();
  m_savePasswordAtStart = ReadPasswordSetting();
  m_focusIndex = InitialFocus();

  const int formRight = GetFormWidth();
  GetTitleRect(&m_titleRect);
  m_titleBar = new CTitleBar();
  CreateTitleBar(m_titleBar, m_titleRect, this, kTitleBarId, res::LoadStringResource(IDS_LOGIN), kChildStyle);

  GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
  m_upArrow = new CInputBox();
  CreateUpArrow(m_upArrow, m_upArrowRect, this, kUpArrowId, kChildStyle);
  m_downArrow = new CInputBox();
  CreateDownArrow(m_downArrow, m_downArrowRect, this, kDownArrowId, kChildStyle);

  int checked[ITEM_COUNT] = {};
  for (const CheckSetting& c : kCheckSettings) checked[c.item] = c.read() ? 1 : 0;

  int y = 20;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const RowSpec& row = kRows[i];
    FormItem& item = m_items[static_cast<std::size_t>(i)];
    item.left = row.left;
    item.top = y;
    item.right = row.right == kFormRight ? formRight : row.right;
    item.bottom = y + row.height;
    item.kind = row.kind;
    y += row.height + row.gap;
    const RECT rect{item.left, item.top, item.right, item.bottom};
    const BOOL focused = i == m_focusIndex;
    const CString caption = row.textId ? res::LoadStringResource(row.textId) : CString();
    switch (row.kind) {
      case FORM_LABEL: {
        auto* label = new CTextLabel();
        CreateWrappedLabel(label, rect, this, static_cast<UINT>(i), caption, 0, 0, kChildStyle);
        item.control = label;
        break;
      }
      case FORM_EDIT: {
        auto* box = new CInputBox();
        if (i == ITEM_USERNAME) {
          CreateEditFieldWithText(box, rect, this, static_cast<UINT>(i), m_savedUserName, focused, INPUT_TEXT, TRUE,
                                  kChildStyle);
        } else {
          CreateEditFieldWithText(box, rect, this, static_cast<UINT>(i), m_savedPassword, focused, INPUT_PASSWORD,
                                  FALSE, kChildStyle);
        }
        item.control = box;
        break;
      }
      case FORM_CHECKBOX: {
        auto* box = new CCheckBox();
        CreateCheckBox(box, rect, this, static_cast<UINT>(i), caption, checked[i], FALSE, kChildStyle);
        // The focus look of a check box is its highlight.
        if (focused) box->SetHighlight(TRUE);
        item.control = box;
        break;
      }
      default: {
        auto* button = new CInputBox();
        CreateButton(button, rect, this, static_cast<UINT>(i), caption, focused, kChildStyle);
        item.control = button;
        break;
      }
    }
    m_itemControls[static_cast<std::size_t>(i)] = item.control;
  }
  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow, m_downArrow);
  // The first bar follows the stored Save Password setting alone.
  SetSoftKeys(m_savePasswordAtStart ? 0 : 1);
}

CWnd* CLoginDialog::GetItemControl(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return nullptr;
  return m_itemControls[static_cast<std::size_t>(index)];
}

CString CLoginDialog::GetItemText(int index) const {
  if (index != ITEM_USERNAME && index != ITEM_PASSWORD) return CString();
  auto* box = static_cast<CInputBox*>(GetItemControl(index));
  return box ? box->GetText() : CString();
}

void CLoginDialog::SetItemText(int index, const CString& text) {
  if (index != ITEM_USERNAME && index != ITEM_PASSWORD) return;
  if (auto* box = static_cast<CInputBox*>(GetItemControl(index))) box->SetText(text, ALIGN_LEFT, 0);
}

bool CLoginDialog::IsItemChecked(int index) const {
  if (index < 0 || index >= ITEM_COUNT || kRows[index].kind != FORM_CHECKBOX) return false;
  auto* box = static_cast<CCheckBox*>(GetItemControl(index));
  return box && box->State().IsChecked();
}

void CLoginDialog::SetItemChecked(int index, bool checked) {
  if (index < 0 || index >= ITEM_COUNT || kRows[index].kind != FORM_CHECKBOX) return;
  if (auto* box = static_cast<CCheckBox*>(GetItemControl(index))) box->SetCheck(checked ? TRUE : FALSE);
}

void CLoginDialog::LockEdits(bool locked) {
  for (int index : {static_cast<int>(ITEM_USERNAME), static_cast<int>(ITEM_PASSWORD)}) {
    if (auto* box = static_cast<CInputBox*>(GetItemControl(index))) box->SetLocked(locked ? TRUE : FALSE);
  }
}

// ---- Soft keys and focus -----------------------------------------------------------------

void CLoginDialog::SetSoftKeys(int exitOnly) {
  m_exitOnlyBar = exitOnly;
  // Back reaches this screen as WM_HOTKEY and erases in the focused edit.
  m_softKeyBar = CreateFormSoftKeyBar(m_hWnd, exitOnly ? IDR_MENU_EXIT : IDR_MENU_EXIT_CONTINUE);
}

void CLoginDialog::UpdateSoftKeys() {
  const int wantExitOnly = (m_focusIndex >= ITEM_LOGIN && m_focusIndex <= ITEM_CONNECTION_TYPE) ? 0 : 1;
  if (wantExitOnly == m_exitOnlyBar) return;
  DestroySoftKeyMenu(m_softKeyBar);
  SetSoftKeys(wantExitOnly);
}

void CLoginDialog::ApplyFocus(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  UpdateSoftKeys();
}

void CLoginDialog::FocusPrevious() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kPrevious, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

void CLoginDialog::FocusNext() {
  m_focusIndex = StepFormFocus(m_items.data(), ITEM_COUNT, m_focusIndex, FocusStep::kNext, m_upArrow, m_downArrow);
  UpdateSoftKeys();
}

void CLoginDialog::ClickCheckBox(int index) {
  m_focusIndex = index;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  ToggleFormCheckBox(m_items.data(), ITEM_COUNT, index);
  UpdateSoftKeys();
}

// ---- Commands and keys ---------------------------------------------------------------------

void CLoginDialog::OnExit() { ::PostMessage(m_hWnd, WM_QUIT, 0, 0); }

void CLoginDialog::OnContinue() {
  if (m_busy) return;
  if (m_focusIndex == ITEM_LOGIN) {
    StartLogin();
  } else if (IsAccountButton(m_focusIndex)) {
    OpenAccountDialog(m_focusIndex - ITEM_REGISTER);
  }
}

LRESULT CLoginDialog::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  const int id = static_cast<int>(wParam);
  if (id == ITEM_USERNAME || id == ITEM_PASSWORD) {
    ApplyFocus(id);
  } else if (id == ITEM_LOGIN) {
    ApplyFocus(id);
    StartLogin();
  } else if (IsAccountButton(id)) {
    ApplyFocus(id);
    OpenAccountDialog(id - ITEM_REGISTER);
  } else if (id == static_cast<int>(kUpArrowId)) {
    FocusPrevious();
  } else if (id == static_cast<int>(kDownArrowId)) {
    FocusNext();
  }
  return 0;
}

LRESULT CLoginDialog::OnCheckboxClicked(WPARAM wParam, LPARAM) {
  if (m_busy) return 0;
  const int id = static_cast<int>(wParam);
  if (id >= 0 && id < ITEM_COUNT && kRows[id].kind == FORM_CHECKBOX) ClickCheckBox(id);
  return 0;
}

void CLoginDialog::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  // With a button or check box focused there is nothing to erase, and the
  // login screen has no Back of its own: the key does nothing.
  PassBackKeyToFocus(m_hWnd, id, MAKELPARAM(modifiers, vk));
}

void CLoginDialog::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (!m_busy) {
    if (ch == VK_UP) {
      FocusPrevious();
    } else if (ch == VK_DOWN) {
      FocusNext();
    } else if (ch == VK_RETURN && m_focusIndex != ITEM_USERNAME && m_focusIndex != ITEM_PASSWORD) {
      if (m_focusIndex == ITEM_LOGIN) {
        StartLogin();
      } else if (IsAccountButton(m_focusIndex)) {
        OpenAccountDialog(m_focusIndex - ITEM_REGISTER);
      } else {
        for (const CheckSetting& c : kCheckSettings) {
          auto* box = static_cast<CCheckBox*>(GetItemControl(c.item));
          if (box && box->State().IsHighlighted()) {
            ToggleFormCheckBox(m_items.data(), ITEM_COUNT, c.item);
            break;
          }
        }
      }
    }
  }
  CDialog::OnKeyDown(ch, repeat, flags);
}

void CLoginDialog::OnPaint() {
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    RelayoutFormItems(m_upArrow, m_downArrow, m_items.data(), ITEM_COUNT, FALSE);
    m_orientation = orientation;
  }
  // The form's ground is white; rows that scrolled away leave nothing behind.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
}

// ---- Account screens -------------------------------------------------------------------------

void CLoginDialog::OpenAccountDialog(int kind) {
  INT_PTR result = IDOK;
  switch (kind) {
    case ACCOUNT_REGISTER:
      result = RunRegisterScreen(this);
      break;
    case ACCOUNT_FORGOT_DETAILS:
      result = RunForgotDetailsScreen(this);
      break;
    case ACCOUNT_CONNECTION_TYPE:
      result = RunConnectTypeScreen(this);
      break;
    default:
      return;
  }
  // These screens end with IDCANCEL when they succeeded.
  if (result != IDCANCEL) return;
  int focus = m_focusIndex;
  if (kind == ACCOUNT_REGISTER) {
    SetItemText(ITEM_USERNAME, ReadUsername());
    SetItemText(ITEM_PASSWORD, ReadPassword());
    for (const CheckSetting& c : kCheckSettings) SetItemChecked(c.item, c.read() != 0);
    focus = ReadPasswordSetting() ? ITEM_LOGIN : ITEM_PASSWORD;
  } else if (kind == ACCOUNT_FORGOT_DETAILS) {
    focus = ReadPasswordSetting() ? ITEM_LOGIN : ITEM_PASSWORD;
  } else {
    m_savedUserName = ReadUsername();
    m_savedPassword = ReadPassword();
    focus = InitialFocus();
  }
  ApplyFocus(focus);
}
