#include "ui/message_box_dlg.h"

#include "afx/cdc.h"
#include "afx/cedit_control.h"
#include "afx/cedit_messages.h"
#include "app/app_messages.h"
#include "gdi/gdi.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box_popup.h"
#include "ui/screen_metrics.h"

namespace {

constexpr COLORREF kErrorBand = RGB(255, 153, 153);
constexpr COLORREF kInfoBand = RGB(166, 202, 240);
constexpr COLORREF kShadow = RGB(153, 153, 153);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The notice that closes the About text.
constexpr const char16_t* kMakerNotice = u"(c) zintu. All rights reserved.";

}  // namespace

BEGIN_MESSAGE_MAP(CPopupMsgDlg, CStackedDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_WM_HOTKEY()
  ON_COMMAND(ID_EXITCONTINUE_CONTINUE, &CPopupMsgDlg::OnContinue)
  ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CPopupMsgDlg::OnContinue)
  ON_COMMAND(ID_CONTINUE_CONTINUE, &CPopupMsgDlg::OnContinue)
  ON_COMMAND(ID_NOOK_OK, &CPopupMsgDlg::OnContinue)
  ON_COMMAND(ID_EXITCONTINUE_EXIT, &CPopupMsgDlg::OnCloseOrExit)
  ON_COMMAND(ID_CLOSE_CLOSE, &CPopupMsgDlg::OnCloseOrExit)
  ON_COMMAND(ID_BACKCONTINUE_BACK, &CPopupMsgDlg::OnBack)
  ON_COMMAND(ID_BACK_BACK, &CPopupMsgDlg::OnBack)
  ON_COMMAND(ID_NOOK_NO, &CPopupMsgDlg::OnBack)
  ON_MESSAGE(WM_FIELD_ACTIVATED, &CPopupMsgDlg::OnFieldActivated)
END_MESSAGE_MAP()

CPopupMsgDlg::CPopupMsgDlg(CWnd* parent)
    : CStackedDialog(IDD_MESSAGE_BOX, parent, DIALOG_KIND_NORMAL),
      m_orientation(GetScreenOrientation()) {}

CPopupMsgDlg::~CPopupMsgDlg() = default;

void CPopupMsgDlg::SetStyle(int style) {
  m_style = style;
  if (style == MESSAGE_BOX_ABOUT) m_text = MakeAboutText();
}

CString CPopupMsgDlg::MakeAboutText() {
  CString text;
  text.Format(u"Ver:%s", static_cast<LPCTSTR>(ReadSystemVersion()));
  text += u"\n\nWeb:";
  text += CString(res::WebSiteAddress());
  text += u"\n\nWap:";
  text += CString(res::WapSiteAddress());
  text += u"\n\n";
  text += kMakerNotice;
  return text;
}

BOOL CPopupMsgDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  popup::HideDone(m_hWnd);
  PlaceWindow();
  HWND bar = popup::CreateBar(m_hWnd, m_menuId, 16);
  // The Back key answers the box as its Back soft key does, so the parent
  // always hears how the box ended.
  if (bar) {
    ::SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                  MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
  }
  WrapText(true);

  CRect client;
  GetClientRect(&client);
  RECT up{};
  RECT down{};
  popup::ClientArrowRects(client, &up, &down);
  m_upArrow = std::make_unique<CInputBox>();
  CreateUpArrow(m_upArrow.get(), up, this, kUpArrowId, WS_CHILD | WS_VISIBLE);
  m_downArrow = std::make_unique<CInputBox>();
  CreateDownArrow(m_downArrow.get(), down, this, kDownArrowId, WS_CHILD | WS_VISIBLE);
  UpdateScrollArrows();
  return TRUE;
}

void CPopupMsgDlg::PlaceWindow() {
  if (!IsPopupStyle()) return;
  const RECT place = popup::PopupRect();
  SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER);
}

void CPopupMsgDlg::WrapText(bool replaceNewlines) {
  if (m_text.IsEmpty()) return;
  if (replaceNewlines) {
    // A text that already breaks its lines with "\r\n" keeps them as they
    // are instead of gaining an empty line at every break.
    m_text.Replace(u"\r\n", u"\n");
    m_text.Replace(u"\n", u"\r\n");
  }

  {
    CClientDC dc(this);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
  }
  CRect client;
  GetClientRect(&client);
  m_textRect.SetRect(client.left + 4, client.top + 20, client.right - 12, client.bottom - 4);

  // The lines are broken exactly as a multi-line edit of the text's width
  // breaks them.
  afx::edit::RegisterEditClass();
  HWND edit = ::CreateWindowEx(0, kEditClassName, u"",
                               WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                               m_textRect.left, m_textRect.top, m_textRect.Width(),
                               m_textRect.Height(), m_hWnd, nullptr, nullptr, nullptr);
  m_lines.clear();
  m_lineCount = 0;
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
  m_firstVisible = 0;
  m_lastVisible = TextOverflows() && m_lineHeight > 0 ? m_textRect.Height() / m_lineHeight - 1 : 0;
}

bool CPopupMsgDlg::TextOverflows() const { return m_lineCount * m_lineHeight > m_textRect.Height(); }

bool CPopupMsgDlg::IsUpArrowShown() const {
  return m_upArrow && (m_upArrow->GetStyle() & WS_VISIBLE) != 0;
}

bool CPopupMsgDlg::IsDownArrowShown() const {
  return m_downArrow && (m_downArrow->GetStyle() & WS_VISIBLE) != 0;
}

void CPopupMsgDlg::UpdateScrollArrows() {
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

void CPopupMsgDlg::ScrollUp() {
  if (!IsUpArrowShown()) return;
  if (m_firstVisible > 0) {
    --m_firstVisible;
    --m_lastVisible;
    Invalidate(FALSE);
  }
  UpdateScrollArrows();
}

void CPopupMsgDlg::ScrollDown() {
  if (!IsDownArrowShown()) return;
  if (m_lastVisible < m_lineCount - 1) {
    ++m_firstVisible;
    ++m_lastVisible;
    Invalidate(FALSE);
  }
  UpdateScrollArrows();
}

void CPopupMsgDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_RETURN) {
    switch (m_menuId) {
      case IDR_MENU_EXIT_CONTINUE:
      case IDR_MENU_BACK_CONTINUE:
      case IDR_MENU_CONTINUE:
      case IDR_MENU_NO_OK:
        OnContinue();
        break;
      case IDR_MENU_BACK:
        OnBack();
        break;
      case IDR_MENU_CLOSE:
        OnCloseOrExit();
        break;
      default:
        break;
    }
  } else if (ch == VK_UP) {
    ScrollUp();
    UpdateScrollArrows();
  } else if (ch == VK_DOWN) {
    ScrollDown();
    UpdateScrollArrows();
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

void CPopupMsgDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  if (vk == VK_TBACK && modifiers == 0) OnBack();
  CStackedDialog::OnHotKey(id, modifiers, vk);
}

LRESULT CPopupMsgDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == kUpArrowId) {
    ScrollUp();
    UpdateScrollArrows();
  } else if (wParam == kDownArrowId) {
    ScrollDown();
    UpdateScrollArrows();
  }
  return 0;
}

void CPopupMsgDlg::NotifyParent(UINT message) {
  // Only the window that opened the box hears its answer.
  // The box's id tells the parent which of its questions this answers.
  if (m_pParentWnd && m_pParentWnd->GetSafeHwnd()) {
    ::SendMessage(m_pParentWnd->GetSafeHwnd(), message, static_cast<WPARAM>(m_boxId), 0);
  }
}

void CPopupMsgDlg::OnContinue() {
  NotifyParent(WM_POPUP_CONFIRMED);
  OnOK();
}

void CPopupMsgDlg::OnCloseOrExit() {
  NotifyParent(WM_POPUP_DISMISSED);
  OnOK();
}

void CPopupMsgDlg::OnBack() {
  NotifyParent(WM_POPUP_DISMISSED);
  OnCancel();
}

BOOL CPopupMsgDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CPopupMsgDlg::OnPaint() {
  CPaintDC paintDc(this);
  PlaceWindow();
  CRect client;
  GetClientRect(&client);

  CDC dc;
  dc.CreateCompatibleDC(&paintDc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&paintDc, client.Width(), client.Height());
  CBitmap* oldBitmap = dc.SelectObject(&canvas);

  const int l = client.left;
  const int t = client.top;
  const int r = client.right;
  const int b = client.bottom;
  dc.FillSolidRect(&client, kWhite);

  CRect band;
  if (IsPopupStyle()) {
    DrawLine(&dc, l, t, r - 4, t, 1, kBlack);
    DrawLine(&dc, l, b - 4, r - 3, b - 4, 1, kBlack);
    DrawLine(&dc, l, t, l, b - 4, 1, kBlack);
    DrawLine(&dc, r - 4, t, r - 4, b - 4, 1, kBlack);
    band.SetRect(l + 2, t + 2, r - 4, t + 20);
  } else {
    DrawLine(&dc, l, t, r, t, 1, kBlack);
    DrawLine(&dc, l, b - 1, r, b - 1, 1, kBlack);
    DrawLine(&dc, l, t, l, b, 1, kBlack);
    DrawLine(&dc, r - 1, t, r - 1, b, 1, kBlack);
    band.SetRect(l + 2, t + 2, r - 1, t + 20);
  }
  dc.FillSolidRect(&band, m_style == MESSAGE_BOX_ERROR ? kErrorBand : kInfoBand);
  DrawLine(&dc, l + 1, t + 20, band.right, t + 20, 1, kBlack);
  if (IsPopupStyle()) {
    CRect right(r - 3, t + 3, r, b);
    CRect bottom(l + 3, b - 3, r, b);
    dc.FillSolidRect(&right, kShadow);
    dc.FillSolidRect(&bottom, kShadow);
  }

  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  // Titles and texts are data (names, server texts): "&" is shown as it is.
  dc.DrawText(m_title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  DrawLines(&dc);

  paintDc.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
  dc.SelectObject(oldBitmap);
}

void CPopupMsgDlg::DrawLines(CDC* dc) {
  if (m_text.IsEmpty()) return;
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    WrapText(false);
    UpdateScrollArrows();
    m_orientation = orientation;
  }
  const UINT centre = IsPopupStyle() ? DT_CENTER : 0;
  if (!TextOverflows()) {
    CRect rect = m_textRect;
    dc->DrawText(m_text, &rect, DT_WORDBREAK | DT_NOPREFIX | centre);
    return;
  }
  int y = m_textRect.top;
  for (int i = m_firstVisible; i <= m_lastVisible && i < static_cast<int>(m_lines.size()); ++i) {
    if (i < 0 || m_lines[static_cast<std::size_t>(i)].IsEmpty()) continue;
    CRect row(m_textRect.left, y, m_textRect.right, y + m_lineHeight);
    dc->DrawText(m_lines[static_cast<std::size_t>(i)], &row,
                 DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | centre);
    y += m_lineHeight;
  }
}
