// The login screen's form: its items, the settings it shows, its keys, soft
// keys and the account screens it opens. The login sequence itself is in
// login_sequence.cpp.

#include "accounts/login_dialog.h"

#include <vector>

#include "accounts/account_screens.h"
#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/check_box.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/input_edit.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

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

// A row's position here is its item index and its control id, so the order must match the ITEM_
// values. Tops are not stored; BuildForm adds them up from 20. The user name label is at 20, its
// edit at 20 + 17 + 5 = 42, the password label at 42 + 24 + 3 = 69. A text id of 0 means no
// caption.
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
// Each check box row of kRows needs an entry here: BuildForm takes the starting state from this
// table, and the reload after registration and Enter go through it too.
constexpr CheckSetting kCheckSettings[] = {
    {CLoginDialog::ITEM_SAVE_PASSWORD, &ReadPasswordSetting},
    {CLoginDialog::ITEM_INVISIBLE, &ReadSignIn},
    {CLoginDialog::ITEM_MSN, &ReadMsnSetting},
    {CLoginDialog::ITEM_YAHOO, &ReadYahooSetting},
    {CLoginDialog::ITEM_GTALK, &ReadGoogleTalkSetting},
    {CLoginDialog::ITEM_AIM, &ReadAimSetting},
    {CLoginDialog::ITEM_SHOW_OFFLINE, &ReadShowOffline},
};

// Works because the account buttons are neighbours, from Register to Connection Type. Callers then
// pass index - ITEM_REGISTER as the account kind, so the ACCOUNT_ values must keep the order of
// the buttons.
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

CLoginDialog::CLoginDialog(CWnd* parent) : CDialog(IDD_LOGIN, parent) {}

CLoginDialog::~CLoginDialog() = default;

BOOL CLoginDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  // The session is given a plain pointer to this dialog; OnDestroy takes it back, passing the
  // dialog it is meant for.
  if (CSession* session = GetSession()) session->SetLoginDialog(this);
  BuildForm();
  return TRUE;
}

void CLoginDialog::OnDestroy() {
  CDialog::OnDestroy();
  if (CSession* session = GetSession()) session->ClearLoginDialog(this);
}

BOOL CLoginDialog::PreTranslateMessage(MSG* msg) {
  // Enter, Back and the direction keys go straight to this screen's own key
  // handler (through the focused control, which forwards them).
  return m_form.FilterKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

// ---- Form --------------------------------------------------------------------------

int CLoginDialog::InitialFocus() const {
  // The focus goes to the first thing the user still has to fill in, or to Login when both the
  // name and the password are stored.
  if (m_savedUserName.IsEmpty()) return ITEM_USERNAME;
  if (m_savedPassword.IsEmpty()) return ITEM_PASSWORD;
  return ITEM_LOGIN;
}

// Reads the settings, turns kRows into form rows from top to bottom, adds them in one call and
// then sets up focus and soft keys. The saved name and password must be read before InitialFocus,
// which decides by them.
void CLoginDialog::BuildForm() {
  m_savedUserName = ReadUsername();
  m_savedPassword = ReadPassword();
  m_savePasswordAtStart = ReadPasswordSetting();
  const int focus = InitialFocus();

  const int formRight = GetFormWidth();
  m_form.CreateTitle(res::LoadStringResource(IDS_LOGIN), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // Indexed by item, so the loop below can look up a row by its own position; entries of rows
  // without a check box stay 0 and are not read.
  int checked[ITEM_COUNT] = {};
  for (const CheckSetting& c : kCheckSettings) checked[c.item] = c.read() ? 1 : 0;

  std::vector<FormRow> rows;
  int y = 20;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const RowSpec& row = kRows[i];
    // kFormRight stands for the width known only at run time; other right edges are used as they
    // are.
    const int right = row.right == kFormRight ? formRight : row.right;
    const RECT rect{row.left, y, right, y + row.height};
    y += row.height + row.gap;
    const bool focused = i == focus;
    const UINT id = static_cast<UINT>(i);
    const CString caption = row.textId ? res::LoadStringResource(row.textId) : CString();
    switch (row.kind) {
      case FORM_LABEL:
        rows.push_back(LabelRow(rect, caption, i));
        break;
      case FORM_EDIT:
        if (i == ITEM_USERNAME) {
          rows.push_back(
              EditRow(id, rect, m_savedUserName, INPUT_TEXT, focused ? Caret::kHere : Caret::kNone).LowerCase());
        } else {
          // The only other edit row is the password, so no second test is needed.
          rows.push_back(EditRow(id, rect, m_savedPassword, INPUT_PASSWORD, focused ? Caret::kHere : Caret::kNone));
        }
        break;
      case FORM_CHECKBOX:
        rows.push_back(CheckBoxRow(id, rect, caption, checked[i] != 0));
        break;
      default: {
        FormRow button = ButtonRow(id, rect, caption);
        // Of the buttons only Login can get here, since InitialFocus returns the user name, the
        // password or Login.
        if (focused) button.StartsFocused();
        rows.push_back(button);
        break;
      }
    }
  }
  // The rows have to be added before RowControl can find the user name box below.
  m_form.AddRows(rows);
  // What is typed as the user name is stored after the login: no longer
  // than a stored text is read back.
  if (auto* box = static_cast<CInputBox*>(m_form.RowControl(ITEM_USERNAME)); box && box->GetEdit()) {
    box->GetEdit()->SetLimitText(kSettingTextMaxChars);
  }
  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_USERNAME, ITEM_PASSWORD});
  // The range covers Login and the account buttons, the same rows OnContinue acts on.
  m_form.SetActsAt([](int index) { return index >= ITEM_LOGIN && index <= ITEM_CONNECTION_TYPE; });
  // The focus look of a check box is its highlight.
  m_form.StartFocus(focus);
  // Back reaches this screen as WM_HOTKEY and erases in the focused edit.
  m_form.SetSoftKeyMenus(IDR_MENU_EXIT, IDR_MENU_EXIT_CONTINUE);
  // The first bar follows the stored Save Password setting alone.
  if (m_savePasswordAtStart) m_form.ShowSoftKeys(SoftKeyBar::kActing);
}

CString CLoginDialog::GetItemText(int index) const {
  // Only these two rows hold a CInputBox, so this test is what makes the cast below valid. Any
  // other index gives an empty text.
  if (index != ITEM_USERNAME && index != ITEM_PASSWORD) return CString();
  auto* box = static_cast<CInputBox*>(GetItemControl(index));
  return box ? box->GetText() : CString();
}

void CLoginDialog::SetItemText(int index, const CString& text) {
  // The same test as in GetItemText, for the same cast; other indexes are ignored.
  if (index != ITEM_USERNAME && index != ITEM_PASSWORD) return;
  if (auto* box = static_cast<CInputBox*>(GetItemControl(index))) box->SetText(text, ALIGN_LEFT, 0);
}

bool CLoginDialog::IsItemChecked(int index) const {
  // The range test must come first because it guards the kRows lookup; the kind test then makes
  // the cast to CCheckBox valid. Anything else counts as not checked.
  if (index < 0 || index >= ITEM_COUNT || kRows[index].kind != FORM_CHECKBOX) return false;
  auto* box = static_cast<CCheckBox*>(GetItemControl(index));
  return box && box->State().IsChecked();
}

void CLoginDialog::SetItemChecked(int index, bool checked) {
  // Changes the box on the screen only; nothing is written to the settings here.
  if (index < 0 || index >= ITEM_COUNT || kRows[index].kind != FORM_CHECKBOX) return;
  if (auto* box = static_cast<CCheckBox*>(GetItemControl(index))) box->SetCheck(checked ? TRUE : FALSE);
}

// ---- Focus ---------------------------------------------------------------------------------

void CLoginDialog::ClickCheckBox(int index) {
  // The tapped row takes the focus before it is toggled, so focus and highlight are on the box the
  // user changed.
  m_form.ApplyFocus(index);
  ToggleFormCheckBox(m_form.Rows(), ITEM_COUNT, index);
}

// ---- Commands and keys ---------------------------------------------------------------------

void CLoginDialog::OnExit() { ::PostMessage(m_hWnd, WM_QUIT, 0, 0); }

// Continue acts on Login and the account buttons only. With an edit or a check box focused it does
// nothing, unlike ActOnFocusedRow, which toggles check boxes.
void CLoginDialog::OnContinue() {
  if (m_form.IsBusy()) return;
  const int focus = m_form.FocusIndex();
  if (focus == ITEM_LOGIN) {
    StartLogin();
  } else if (IsAccountButton(focus)) {
    OpenAccountDialog(focus - ITEM_REGISTER);
  }
}

LRESULT CLoginDialog::OnFieldActivated(WPARAM wParam, LPARAM) {
  // The row to act on is the one the form passes to the callback, not the focused row that
  // OnContinue reads.
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int row) {
    if (row == ITEM_LOGIN) {
      StartLogin();
    } else if (IsAccountButton(row)) {
      OpenAccountDialog(row - ITEM_REGISTER);
    }
  });
  return 0;
}

LRESULT CLoginDialog::OnCheckboxClicked(WPARAM wParam, LPARAM) {
  if (m_form.IsBusy()) return 0;
  const int id = static_cast<int>(wParam);
  // The id comes from the message, so its range is checked before it indexes kRows.
  if (id >= 0 && id < ITEM_COUNT && kRows[id].kind == FORM_CHECKBOX) ClickCheckBox(id);
  return 0;
}

void CLoginDialog::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  // With a button or check box focused there is nothing to erase, and the
  // login screen has no Back of its own: the key does nothing.
  m_form.OnBackHotKey(id, modifiers, vk, nullptr);
}

void CLoginDialog::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  // The form decides which keys act on the focused row; the base class gets the key afterwards in
  // either case.
  m_form.OnKey(ch, [this] { ActOnFocusedRow(); });
  CDialog::OnKeyDown(ch, repeat, flags);
}

// Edits have no action of their own, Login and the account buttons do what OnContinue does, and
// what remains is a check box or a label.
void CLoginDialog::ActOnFocusedRow() {
  const int focus = m_form.FocusIndex();
  if (focus == ITEM_USERNAME || focus == ITEM_PASSWORD) return;
  if (focus == ITEM_LOGIN) {
    StartLogin();
  } else if (IsAccountButton(focus)) {
    OpenAccountDialog(focus - ITEM_REGISTER);
  } else {
    for (const CheckSetting& c : kCheckSettings) {
      auto* box = static_cast<CCheckBox*>(GetItemControl(c.item));
      // The box is found by its highlight, not by the focus index. The loop stops at the first
      // match, so one key press toggles at most one box, and with none highlighted nothing
      // happens.
      if (box && box->State().IsHighlighted()) {
        ToggleFormCheckBox(m_form.Rows(), ITEM_COUNT, c.item);
        break;
      }
    }
  }
}

// The form's ground is white; rows that scrolled away leave nothing behind.
void CLoginDialog::OnPaint() { m_form.PaintBackground(FALSE); }

// ---- Account screens -------------------------------------------------------------------------

void CLoginDialog::OpenAccountDialog(int kind) {
  // Runs the account screen modally, then brings the form up to date with what that screen may
  // have stored. The kind is the button's distance from Register, so 0 is the Register button and
  // 2 is Connection Type.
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
      // An unknown kind opens nothing and leaves the form alone.
      return;
  }
  // These screens end with IDCANCEL when they succeeded.
  if (result != IDCANCEL) return;
  int focus = m_form.FocusIndex();
  // Registration can change the stored account, so both edits and all the check boxes are loaded
  // from the settings again, replacing what was typed.
  if (kind == ACCOUNT_REGISTER) {
    SetItemText(ITEM_USERNAME, ReadUsername());
    SetItemText(ITEM_PASSWORD, ReadPassword());
    for (const CheckSetting& c : kCheckSettings) SetItemChecked(c.item, c.read() != 0);
    // With Save Password on the user can go straight to Login; otherwise the password comes first.
    focus = ReadPasswordSetting() ? ITEM_LOGIN : ITEM_PASSWORD;
  } else if (kind == ACCOUNT_FORGOT_DETAILS) {
    // The same choice as after registration, but the edits and check boxes keep what they show.
    focus = ReadPasswordSetting() ? ITEM_LOGIN : ITEM_PASSWORD;
  } else {
    // InitialFocus decides by these two members, so they are read again first. It goes by the
    // stored values: a name typed but not stored still counts as empty, and the focus returns to
    // the user name.
    m_savedUserName = ReadUsername();
    m_savedPassword = ReadPassword();
    focus = InitialFocus();
  }
  // Reached only after IDCANCEL; any other end code has returned above and leaves the focus where
  // it was.
  m_form.ApplyFocus(focus);
}
