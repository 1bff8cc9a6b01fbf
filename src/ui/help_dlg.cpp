#include "ui/help_dlg.h"

#include "afx/cdc.h"
#include "afx/cedit_control.h"
#include "afx/cedit_messages.h"
#include "app/app_messages.h"
#include "res/resource_ids.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"
#include "ui/title_bar.h"

namespace {

// The text area inside the client rectangle: below the title bar, clear of
// the arrows at the right edge.
constexpr int kTextInsetLeft = 4;
constexpr int kTextInsetTop = 20;
constexpr int kTextInsetRight = 12;
constexpr int kTextInsetBottom = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CHelpDlg, CStackedDialog)
  ON_WM_PAINT()
  ON_COMMAND(ID_BACK_BACK, &CHelpDlg::OnBack)
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CHelpDlg::OnFieldActivated)
END_MESSAGE_MAP()

CHelpDlg::CHelpDlg(CWnd* parent)
    : CStackedDialog(IDD_HELP, parent, DIALOG_KIND_NORMAL), m_orientation(GetScreenOrientation()) {}

CHelpDlg::~CHelpDlg() = default;

BOOL CHelpDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, FALSE);
  CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK, 16);

  RECT titleRect{};
  GetTitleRect(&titleRect);
  m_titleBar = std::make_unique<CTitleBar>();
  CreateTitleBar(m_titleBar.get(), titleRect, this, kUnaddressedId, m_title, kFormControlStyle);

  CRect client;
  GetClientRect(&client);
  RECT up{};
  RECT down{};
  GetClientArrowRects(client, &up, &down);
  m_upArrow = std::make_unique<CInputBox>();
  CreateUpArrow(m_upArrow.get(), up, this, kUpArrowId, kFormControlStyle);
  m_downArrow = std::make_unique<CInputBox>();
  CreateDownArrow(m_downArrow.get(), down, this, kDownArrowId, kFormControlStyle);

  WrapText(true);
  UpdateScrollArrows();
  return TRUE;
}

void CHelpDlg::WrapText(bool replaceNewlines) {
  CRect client;
  GetClientRect(&client);
  m_textRect.SetRect(client.left + kTextInsetLeft, client.top + kTextInsetTop, client.right - kTextInsetRight,
                     client.bottom - kTextInsetBottom);
  {
    CClientDC dc(this);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
  }
  m_lines.clear();
  m_lineCount = 0;
  m_firstVisible = 0;
  m_lastVisible = 0;
  if (m_text.IsEmpty()) return;
  if (replaceNewlines) {
    // A text that already breaks its lines with "\r\n" keeps them as they
    // are rather than getting a stray "\r" before each.
    m_text.Replace(u"\r\n", u"\n");
    m_text.Replace(u"\n", u"\r\n");
  }

  // The lines are broken exactly as a multi-line edit of the text's width
  // breaks them.
  afx::edit::RegisterEditClass();
  HWND edit = ::CreateWindowEx(0, kEditClassName, u"", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                               m_textRect.left, m_textRect.top, m_textRect.Width(), m_textRect.Height(), m_hWnd,
                               nullptr, nullptr, nullptr);
  if (edit) {
    ::SendMessage(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    ::SetWindowText(edit, m_text);
    m_lineCount = static_cast<int>(::SendMessage(edit, EM_GETLINECOUNT, 0, 0));
    for (int i = 0; i < m_lineCount; ++i) {
      const LRESULT start = ::SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
      const int length = static_cast<int>(::SendMessage(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
      // Room for the length word even when the line is empty.
      std::vector<TCHAR> buffer(static_cast<std::size_t>(length < 1 ? 1 : length) + 1, 0);
      buffer[0] = static_cast<TCHAR>(length);
      const int copied = static_cast<int>(
          ::SendMessage(edit, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data())));
      m_lines.emplace_back(CString(buffer.data(), length > 0 ? copied : 0));
    }
    ::DestroyWindow(edit);
  }
  m_lastVisible = TextOverflows() && m_lineHeight > 0 ? m_textRect.Height() / m_lineHeight - 1 : 0;
  // A text area lower than one line still shows the first line.
  if (m_lastVisible < 0) m_lastVisible = 0;
}

bool CHelpDlg::TextOverflows() const { return m_lineCount * m_lineHeight > m_textRect.Height(); }

bool CHelpDlg::IsUpArrowShown() const { return m_upArrow && (m_upArrow->GetStyle() & WS_VISIBLE) != 0; }

bool CHelpDlg::IsDownArrowShown() const { return m_downArrow && (m_downArrow->GetStyle() & WS_VISIBLE) != 0; }

void CHelpDlg::UpdateScrollArrows() {
  if (!m_upArrow || !m_downArrow) return;
  bool showUp = false;
  bool showDown = false;
  if (TextOverflows()) {
    showUp = m_firstVisible > 0;
    showDown = m_lastVisible < m_lineCount - 1;
  }
  m_upArrow->ShowWindow(showUp ? SW_SHOW : SW_HIDE);
  m_downArrow->ShowWindow(showDown ? SW_SHOW : SW_HIDE);
}

void CHelpDlg::ScrollUp() {
  if (!IsUpArrowShown()) return;
  if (m_firstVisible > 0) {
    --m_firstVisible;
    --m_lastVisible;
    Invalidate();
  }
  UpdateScrollArrows();
}

void CHelpDlg::ScrollDown() {
  if (!IsDownArrowShown()) return;
  if (m_lastVisible < m_lineCount - 1) {
    ++m_firstVisible;
    ++m_lastVisible;
    Invalidate();
  }
  UpdateScrollArrows();
}

BOOL CHelpDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_UP) {
      ScrollUp();
    } else if (msg->wParam == VK_DOWN) {
      ScrollDown();
    }
  }
  return CStackedDialog::PreTranslateMessage(msg);
}

LRESULT CHelpDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == kUpArrowId) {
    ScrollUp();
  } else if (wParam == kDownArrowId) {
    ScrollDown();
  }
  return 0;
}

void CHelpDlg::OnBack() { OnOK(); }

void CHelpDlg::OnPaint() {
  CPaintDC dc(this);
  if (!m_text.IsEmpty()) DrawLines(&dc);
}

void CHelpDlg::DrawLines(CDC* dc) {
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    WrapText(false);
    // The arrows follow the right edge of the turned screen.
    if (m_upArrow && m_downArrow) {
      CRect client;
      GetClientRect(&client);
      RECT up{};
      RECT down{};
      GetClientArrowRects(client, &up, &down);
      m_upArrow->MoveWindow(&up);
      m_downArrow->MoveWindow(&down);
    }
    UpdateScrollArrows();
    m_orientation = orientation;
  }
  // Help texts are shown as written: "&" is no accelerator prefix here.
  if (!TextOverflows()) {
    CRect rect = m_textRect;
    dc->DrawText(m_text, &rect, DT_WORDBREAK | DT_NOPREFIX);
    return;
  }
  int y = m_textRect.top;
  for (int i = m_firstVisible; i <= m_lastVisible && i < static_cast<int>(m_lines.size()); ++i) {
    if (i < 0 || m_lines[static_cast<std::size_t>(i)].IsEmpty()) continue;
    CRect row(m_textRect.left, y, m_textRect.right, y + m_lineHeight);
    dc->DrawText(m_lines[static_cast<std::size_t>(i)], &row, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    y += m_lineHeight;
  }
}
