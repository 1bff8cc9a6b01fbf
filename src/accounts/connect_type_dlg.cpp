// The connection-type wizard: the form, its keys and the two connection
// tests (TCP and HTTP). The manual server screen has its own file.

#include "accounts/connect_type_dlg.h"

#include <algorithm>

#include "accounts/login_welcome_dlg.h"
#include "accounts/manual_dialog.h"
#include "accounts/register_connect.h"
#include "afx/cdc.h"
#include "afx/cstring_list.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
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

struct ButtonSpec {
  UINT textId;
  int right;
};
constexpr ButtonSpec kButtons[CConnectTypeDlg::ITEM_COUNT] = {
    {IDS_TCP, 40},
    {IDS_HTTP, 45},
    {IDS_MANUAL, 53},
};
constexpr int kButtonLeft = 6;
constexpr int kButtonHeight = 18;
constexpr int kButtonStep = 23;

bool FirstRun() {
  CSession* session = GetSession();
  return session && session->FirstRun();
}

}  // namespace

BEGIN_MESSAGE_MAP(CConnectTypeDlg, CConnectionTestDlg)
ON_COMMAND(ID_EXITCONTINUE_EXIT, &CConnectTypeDlg::OnExit)
ON_COMMAND(ID_EXITCONTINUE_CONTINUE, &CConnectTypeDlg::OnContinueFirstRun)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CConnectTypeDlg::OnContinue)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CConnectTypeDlg::OnBack)
ON_COMMAND(IDCANCEL, &CConnectTypeDlg::OnBackKey)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CConnectTypeDlg::OnFieldActivated)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CConnectTypeDlg::CConnectTypeDlg(CWnd* parent)
    : CConnectionTestDlg(IDD_CONNECT_TYPE, parent, kTestTimer, IDS_CONNECTION, IDS_CONNECTING) {}

CConnectTypeDlg::~CConnectTypeDlg() {
  if (m_background) ::DeleteObject(m_background);
}

BOOL CConnectTypeDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  BuildForm();
  return TRUE;
}

void CConnectTypeDlg::BuildForm() {
  m_background = ::LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_SPLASH));
  // The first run offers Exit (there is nothing to go back to), later Back.
  m_menuId = FirstRun() ? IDR_MENU_EXIT_CONTINUE : IDR_MENU_BACK_CONTINUE;
  // One bar on every row; the Back key arrives as IDCANCEL.
  m_form.SetSoftKeyMenus(m_menuId, m_menuId, BackKey::kCancels);

  m_form.CreateTitle(res::LoadStringResource(IDS_APP_NAME), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // The explanation, broken into lines the way the label will show them.
  CStringList lines;
  WrapIntro(&lines);
  m_introLabel = m_form.Make<CTextLabel>();
  CreateLabel(m_introLabel, m_introRect, this, kUnaddressedId, res::LoadStringResource(IDS_CONNECT_TYPE_HINT), FALSE,
              FALSE, kChildStyle);
  m_introLabel->SetLines(lines);

  std::vector<FormRow> rows;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    FormRow button = ButtonRow(static_cast<UINT>(i), ButtonRect(i), res::LoadStringResource(kButtons[i].textId));
    if (i == ITEM_TCP) button.StartsFocused();
    rows.push_back(button);
  }
  m_form.AddRows(rows);
  // The buttons take their captions' width now rather than at their first
  // paint: the artwork keeps clear of them, and its place must not change
  // between the first paint and the next.
  for (int i = 0; i < ITEM_COUNT; ++i) {
    if (auto* button = dynamic_cast<CInputBox*>(m_form.RowControl(i))) button->FitCaption();
  }
  m_form.StartFocus(ITEM_TCP);
  m_orientation = GetScreenOrientation();
  m_form.UpdateArrows();
}

void CConnectTypeDlg::WrapIntro(CStringList* lines) {
  CClientDC dc(this);
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  WrapTextWithEdit(this, &dc, &m_introRect, res::LoadStringResource(IDS_CONNECT_TYPE_HINT), 4, 20, GetScreenW() - 5,
                   lines);
  dc.SelectObject(old);
}

RECT CConnectTypeDlg::ButtonRect(int index) const {
  const int top = m_introRect.bottom + 5 + index * kButtonStep;
  return RECT{kButtonLeft, top, kButtons[index].right, top + kButtonHeight};
}

RECT CConnectTypeDlg::PlaceButton(int index) {
  const RECT rect = ButtonRect(index);
  return m_form.PlaceRow(index, FORM_BUTTON, rect.left, rect.top, rect.right, rect.bottom);
}

// After a rotation the explanation is wrapped for the new width (no word is
// left past the edge) and the buttons follow its new height.
void CConnectTypeDlg::Relayout() {
  CStringList lines;
  WrapIntro(&lines);
  if (m_introLabel && m_introLabel->m_hWnd) {
    m_introLabel->MoveWindow(&m_introRect);
    m_introLabel->SetLines(lines);
    m_introLabel->Invalidate(FALSE);
  }
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const RECT rect = PlaceButton(i);
    CWnd* button = m_form.RowControl(i);
    // A button keeps its width (it may have grown to fit its caption).
    if (button && button->m_hWnd) {
      CRect now;
      button->GetWindowRect(&now);
      ScreenToClient(&now);
      button->MoveWindow(now.left, rect.top, now.Width(), now.Height(), TRUE);
    }
  }
  PlaceScrollArrows(m_form.UpArrow(), m_form.DownArrow());
  m_form.UpdateArrows();
  Invalidate(FALSE);
}

// The artwork sits centred a little above the middle of the screen, but
// never behind the explanation or a button: it moves down to just below the
// explanation, or below the buttons where it would still cover one. What
// reaches past the bottom of the screen is cut (its lower part is blank).
CRect CConnectTypeDlg::GetArtRect() {
  BITMAP bm{};
  if (!m_background || !::GetObject(m_background, sizeof bm, &bm)) return CRect();
  CRect art(GetScreenW() / 2 - bm.bmWidth / 2, GetScreenH() / 2 - bm.bmHeight / 2 - 26, 0, 0);
  art.right = art.left + bm.bmWidth;
  art.bottom = art.top + bm.bmHeight;
  CRect common;
  if (common.IntersectRect(art, m_introRect)) art.OffsetRect(0, m_introRect.bottom + 5 - art.top);
  int below = art.top;
  bool coversButton = false;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    CWnd* button = m_form.RowControl(i);
    if (!button || !button->m_hWnd) continue;
    CRect b;
    button->GetWindowRect(&b);
    ScreenToClient(&b);
    coversButton = coversButton || common.IntersectRect(art, b);
    below = std::max(below, static_cast<int>(b.bottom) + 5);
  }
  if (coversButton) art.OffsetRect(0, below - art.top);
  return art;
}

// ---- Keys and commands -----------------------------------------------------------------

void CConnectTypeDlg::OnExit() { ::PostMessage(m_hWnd, WM_QUIT, 0, 0); }

void CConnectTypeDlg::OnContinueFirstRun() {
  if (!m_form.IsBusy()) RunSelected();
}

void CConnectTypeDlg::OnContinue() {
  if (!m_form.IsBusy()) RunSelected();
}

void CConnectTypeDlg::OnBack() { OnOK(); }

// The hardware Back key (and nothing else: the wizard is not on the
// open-dialog stack) arrives as IDCANCEL. IDCANCEL is this screen's "tested
// and saved", so Back must not end it that way: it does what the left soft
// key does -- Back (nothing changed) on later runs, Exit on the first run.
void CConnectTypeDlg::OnBackKey() {
  if (m_form.IsBusy()) return;
  if (FirstRun()) {
    OnExit();
  } else {
    OnOK();
  }
}

void CConnectTypeDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  m_form.OnKey(ch, [this] { RunSelected(); });
  CDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CConnectTypeDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int) { RunSelected(); });
  return 0;
}

void CConnectTypeDlg::RunSelected() {
  switch (m_form.FocusIndex()) {
    case ITEM_TCP:
      TestTcpConnection();
      break;
    case ITEM_HTTP:
      TestHttpConnection();
      break;
    case ITEM_MANUAL:
      OpenManualDialog();
      break;
    default:
      break;
  }
}

// ---- Tests --------------------------------------------------------------------------------

void CConnectTypeDlg::TestTcpConnection() {
  // The device's own gateway: the built-in host and "25" until the device
  // is pointed elsewhere (see the decisions).
  StartTcp(ReadBuiltInServer(), ParseSavedPort(ReadBuiltInPort()));
}

void CConnectTypeDlg::TestHttpConnection() { StartHttp(); }

void CConnectTypeDlg::SaveTestedConnection() {
  CSession* session = GetSession();
  if (!session) return;
  if (session->ConnectType() == TRANSPORT_TCP) WriteServerAndPort(ReadBuiltInServer(), ReadBuiltInPort());
  WriteConnectType(session->ConnectType());
}

// On the first run the wizard is the application's first screen: Login or
// Registration chosen on the welcome screen ends the application's start.
void CConnectTypeDlg::EndAfterWelcome() { ::PostMessage(m_hWnd, WM_QUIT, 0, 0); }

void CConnectTypeDlg::OpenManualDialog() {
  CManualDialog manual(this);
  if (manual.DoModal() == IDCANCEL) CDialog::OnCancel();
}

// ---- Painting -------------------------------------------------------------------------------

BOOL CConnectTypeDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CConnectTypeDlg::OnPaint() {
  if (const int orientation = GetScreenOrientation(); orientation != m_orientation) {
    m_orientation = orientation;
    Relayout();
  }
  CPaintDC paintDc(this);
  CRect client;
  GetClientRect(&client);
  CDC dc;
  dc.CreateCompatibleDC(&paintDc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&paintDc, client.Width(), client.Height());
  CBitmap* old = dc.SelectObject(&canvas);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  const CRect art = GetArtRect();
  if (!art.IsRectEmpty()) {
    CDC picture;
    picture.CreateCompatibleDC(&dc);
    CBitmap* oldPicture = picture.SelectObject(CBitmap::FromHandle(m_background));
    dc.BitBlt(art.left, art.top, art.Width(), art.Height(), &picture, 0, 0, SRCCOPY);
    picture.SelectObject(oldPicture);
  }
  paintDc.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
  dc.SelectObject(old);
}
