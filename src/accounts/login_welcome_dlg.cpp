/*
 * Shows the connection test's success text with a Login and a Registration button, and leads from
 * there into the login screen. BuildForm fills m_items, and m_focusIndex names the row in it that
 * has the focus. Enter, the Continue soft key and an activated button all end in OpenSelected,
 * which acts on that row. The login screen runs modally on top of this one, and when it returns
 * this screen ends with IDCANCEL, while Back ends it with IDOK.
 */
#include "accounts/login_welcome_dlg.h"

#include "accounts/account_screens.h"
#include "accounts/login_dialog.h"
#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "store/transport_mode.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;

}  // namespace

BEGIN_MESSAGE_MAP(CLoginWelcomeDlg, CDialog)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CLoginWelcomeDlg::OnContinue)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CLoginWelcomeDlg::OnBack)
// The hardware Back key arrives as IDCANCEL, which is this screen's "went
// on to the login" and would end the application: it is Back instead.
ON_COMMAND(IDCANCEL, &CLoginWelcomeDlg::OnBack)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CLoginWelcomeDlg::OnFieldActivated)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLoginWelcomeDlg::CLoginWelcomeDlg(CWnd* parent) : CDialog(IDD_WELCOME, parent) {}

CLoginWelcomeDlg::~CLoginWelcomeDlg() = default;

BOOL CLoginWelcomeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  BuildForm();
  CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK_CONTINUE, SHCMBF_HMENU);
  return TRUE;
}

// The form's key dispatch sees each message first; the base dialog's handling gets only what it
// declines.
BOOL CLoginWelcomeDlg::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

// Lays the rows out from top to bottom. Each m_items entry sits at its ITEM_ index, and both
// buttons also use that index as control id, which lets OnFieldActivated take an id straight as
// the focus index.
void CLoginWelcomeDlg::BuildForm() {
  const int formRight = GetFormWidth();
  RECT titleRect{};
  GetTitleRect(&titleRect);
  m_titleBar = std::make_unique<CTitleBar>();
  CreateTitleBar(m_titleBar.get(), titleRect, this, kUnaddressedId, res::LoadStringResource(IDS_WELCOME), kChildStyle);
  RECT upRect{}, downRect{};
  GetScreenArrowRects(&upRect, &downRect);
  m_upArrow = std::make_unique<CInputBox>();
  CreateUpArrow(m_upArrow.get(), upRect, this, kUpArrowId, kChildStyle);
  m_downArrow = std::make_unique<CInputBox>();
  CreateDownArrow(m_downArrow.get(), downRect, this, kDownArrowId, kChildStyle);

  CSession* session = GetSession();
  // Without a session the HTTP wording is shown.
  const bool tcp = session && session->ConnectType() == TRANSPORT_TCP;
  const CString result = res::LoadStringResource(tcp ? IDS_TCP_TEST_OK : IDS_HTTP_TEST_OK);
  RECT resultRect{};
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    MeasureWrappedLabel(&dc, &resultRect, result, 4, 20, formRight);
    // The old font goes back before the block ends: font is destroyed before dc, and a font still
    // selected into a device context cannot be deleted properly.
    dc.SelectObject(old);
  }
  m_resultLabel = std::make_unique<CTextLabel>();
  CreateWrappedLabel(m_resultLabel.get(), resultRect, this, ITEM_RESULT, result, FALSE, FALSE, kChildStyle);
  m_items[ITEM_RESULT] = {m_resultLabel.get(), resultRect.left,   resultRect.top,
                          resultRect.right,    resultRect.bottom, FORM_LABEL};

  // The rows below follow the measured height of the result text. With a bottom of 40, Login spans
  // 40 to 58, the separator 61 to 78 and Registration 81 to 99.
  int y = resultRect.bottom;
  const RECT loginRect{5, y, 50, y + 18};
  m_loginButton = std::make_unique<CInputBox>();
  CreateButton(m_loginButton.get(), loginRect, this, ITEM_LOGIN, res::LoadStringResource(IDS_LOGIN), TRUE, kChildStyle);
  m_items[ITEM_LOGIN] = {m_loginButton.get(), loginRect.left,   loginRect.top,
                         loginRect.right,     loginRect.bottom, FORM_BUTTON};
  y += 21;
  const RECT orRect{5, y, formRight, y + 17};
  m_orLabel = std::make_unique<CTextLabel>();
  CreateLabel(m_orLabel.get(), orRect, this, kUnaddressedId, res::LoadStringResource(IDS_OR), FALSE, FALSE,
              kChildStyle);
  m_items[ITEM_OR] = {m_orLabel.get(), orRect.left, orRect.top, orRect.right, orRect.bottom, FORM_LABEL};
  y += 20;
  const RECT registrationRect{5, y, 90, y + 18};
  m_registrationButton = std::make_unique<CInputBox>();
  CreateButton(m_registrationButton.get(), registrationRect, this, ITEM_REGISTRATION,
               res::LoadStringResource(IDS_REGISTRATION), FALSE, kChildStyle);
  m_items[ITEM_REGISTRATION] = {m_registrationButton.get(), registrationRect.left,   registrationRect.top,
                                registrationRect.right,     registrationRect.bottom, FORM_BUTTON};

  // Needs the first and last entries filled in, so it comes after the last row is placed.
  UpdateFormArrows(m_items.front(), m_items.back(), m_upArrow.get(), m_downArrow.get());
  m_focusIndex = ITEM_LOGIN;
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
}

// Empty until BuildForm has created the label.
CString CLoginWelcomeDlg::GetResultText() const { return m_resultLabel ? m_resultLabel->GetText() : CString(); }

void CLoginWelcomeDlg::OnContinue() { OpenSelected(); }

void CLoginWelcomeDlg::OnBack() { OnOK(); }

void CLoginWelcomeDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_RETURN) {
    OpenSelected();
  } else if (ch == VK_UP) {
    FocusPrevious();
  } else if (ch == VK_DOWN) {
    FocusNext();
  }
  // OpenSelected may already have ended the dialog by now, so code added here must not count on
  // the screen staying open.
  CDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CLoginWelcomeDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  const int id = static_cast<int>(wParam);
  if (id == ITEM_LOGIN || id == ITEM_REGISTRATION) {
    // The focus must move first, because OpenSelected looks at m_focusIndex and not at the id:
    // with the focus on Login, a tap on Registration would otherwise open the login.
    m_focusIndex = id;
    FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
    OpenSelected();
  } else if (id == static_cast<int>(kUpArrowId)) {
    FocusPrevious();
  } else if (id == static_cast<int>(kDownArrowId)) {
    FocusNext();
  }
  return 0;
}

// The focus moves, then the whole form scrolls one step the same way while
// that arrow shows.
void CLoginWelcomeDlg::FocusPrevious() {
  m_focusIndex = PrevFocusableItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  ScrollFormUp(m_upArrow.get(), m_downArrow.get(), m_items.data(), ITEM_COUNT, kFormScrollStep);
}

void CLoginWelcomeDlg::FocusNext() {
  m_focusIndex = NextFocusableItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  FocusFormItem(m_items.data(), ITEM_COUNT, m_focusIndex);
  ScrollFormDown(m_upArrow.get(), m_downArrow.get(), m_items.data(), ITEM_COUNT, kFormScrollStep);
}

void CLoginWelcomeDlg::OpenSelected() {
  CSession* session = GetSession();
  if (m_focusIndex == ITEM_LOGIN) {
    // Cleared before DoModal, which returns only when the login screen ends; until then the
    // session would still count as a first run.
    if (session) session->SetFirstRun(false);
    CLoginDialog login(this);
    login.DoModal();
    // Calls the base directly, since the IDCANCEL command is mapped to OnBack and would give IDOK.
    CDialog::OnCancel();
  } else if (m_focusIndex == ITEM_REGISTRATION) {
    // Only IDCANCEL goes on to the login. After another result this screen stays open, with the
    // first-run flag unchanged.
    if (RunRegisterScreen(this) != IDCANCEL) return;
    if (session) session->SetFirstRun(false);
    CLoginDialog login(this);
    login.DoModal();
    CDialog::OnCancel();
  }
}

void CLoginWelcomeDlg::OnPaint() {
  // Must be constructed even for a plain fill: it validates the update region, without which
  // WM_PAINT would keep coming.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
}
