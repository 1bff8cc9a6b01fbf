#include "messaging/sms_dlg.h"

#include <vector>

#include "afx/cdc.h"
#include "afx/cedit_messages.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/palette.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr LPCTSTR kTitle = u"Send SMS";
constexpr LPCTSTR kNumberLabel = u"Mobile Number";
constexpr LPCTSTR kMessageLabel = u"SMS Message";
constexpr LPCTSTR kNumberRequired = u"Mobile Number is required";
constexpr LPCTSTR kMessageRequired = u"Message is required";
constexpr LPCTSTR kProgressTitle = u"SMS";
constexpr LPCTSTR kSending = u"Sending SMS...";
constexpr LPCTSTR kSent = u"Your SMS has been sent.";
constexpr LPCTSTR kSend = u"Send";

constexpr COLORREF kBevelLight = 0xA4A0A0;
constexpr COLORREF kBevelDark = 0x555555;
constexpr COLORREF kHighlightTop = 0x99CCFF;
constexpr COLORREF kHighlight = 0x66CCFF;
constexpr COLORREF kHighlightBottom = 0x0099CC;

void ShowError(CWnd* parent, const CString& text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

void MoveControl(CWnd* control, int x, int y, int w, int h) {
  if (control && control->m_hWnd) ::MoveWindow(control->m_hWnd, x, y, w, h, TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSmsDlg, CFormDialog)
ON_EN_SETFOCUS(IDC_SMS_NUMBER, &CSmsDlg::OnNumberFocus)
ON_EN_SETFOCUS(IDC_SMS_MESSAGE, &CSmsDlg::OnMessageFocus)
ON_MESSAGE(WM_FIELD_ACTIVATED, &CSmsDlg::OnSendTapped)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CSmsDlg::CSmsDlg(CWnd* parent) : CFormDialog(IDD_SMS, parent) { m_orientation = GetScreenOrientation(); }

CSmsDlg::~CSmsDlg() = default;

BOOL CSmsDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  // The two edits come from the template; the labels and the Send button
  // are the toolkit's own controls, which draw in the screen's style.
  m_number = GetDlgItem(IDC_SMS_NUMBER);
  m_message = GetDlgItem(IDC_SMS_MESSAGE);
  // The template's own button and labels give way to them: left in place
  // they would sit over the title, undrawn, under the same ids.
  for (UINT id : {IDC_SMS_SEND, IDC_SMS_NUMBER_LABEL, IDC_SMS_MESSAGE_LABEL}) {
    if (HWND templateControl = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::DestroyWindow(templateControl);
  }
  m_numberLabel = m_form.Make<CTextLabel>();
  CreateLabel(m_numberLabel, RECT{0, 0, 1, 1}, this, IDC_SMS_NUMBER_LABEL, kNumberLabel, FALSE, FALSE, kChildStyle);
  m_messageLabel = m_form.Make<CTextLabel>();
  CreateLabel(m_messageLabel, RECT{0, 0, 1, 1}, this, IDC_SMS_MESSAGE_LABEL, kMessageLabel, FALSE, FALSE, kChildStyle);
  m_send = m_form.Make<CInputBox>();
  CreateButton(m_send, RECT{0, 0, 1, 1}, this, IDC_SMS_SEND, kSend, FALSE, kChildStyle);

  LayoutControls();
  // The template's font is the desktop one; the fields use the screen's.
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  m_font.CreateFontIndirect(&lf);
  for (CWnd* edit : {m_number, m_message}) {
    if (edit) edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);
  }
  if (m_number) {
    m_number->SetWindowText(m_presetNumber);
    // Typing adds to the number the caller filled in.
    const int length = m_presetNumber.GetLength();
    m_number->SendMessage(EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
    m_number->SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
  }
  if (m_message) {
    m_message->SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
    m_message->SendMessage(EM_LIMITTEXT, kMessageLimit, 0);
    m_message->SendMessage(EM_SETEXTENDEDSTYLE, 0, 1);  // holding Back clears the message
  }
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  SetFocusIndex(FOCUS_NUMBER);
  return FALSE;  // the focus is set
}

CWnd* CSmsDlg::GetControl(UINT id) const {
  switch (id) {
    case IDC_SMS_NUMBER:
      return m_number;
    case IDC_SMS_MESSAGE:
      return m_message;
    case IDC_SMS_SEND:
      return m_send;
    case IDC_SMS_NUMBER_LABEL:
      return m_numberLabel;
    case IDC_SMS_MESSAGE_LABEL:
      return m_messageLabel;
    default:
      return nullptr;
  }
}

CString CSmsDlg::GetNumberText() const {
  CString text;
  if (m_number && m_number->m_hWnd) m_number->GetWindowText(text);
  return text;
}

CString CSmsDlg::GetMessageText() const {
  CString text;
  if (m_message && m_message->m_hWnd) m_message->GetWindowText(text);
  return text;
}

// ---- Layout ----------------------------------------------------------------------------------

void CSmsDlg::LayoutControls() {
  const int w = GetFormWidth();
  CRect client;
  GetClientRect(&client);
  const int h = client.Height();
  MoveControl(m_numberLabel, 5, 20, w - 5, 17);
  MoveControl(m_number, 4, 42, w - 4, 24);
  m_numberFrame = RECT{2, 39, w + 2, 69};
  MoveControl(m_messageLabel, 5, 73, w - 5, 19);
  MoveControl(m_message, 4, 95, w - 4, h - 129);
  m_messageFrame = RECT{2, 92, w + 2, h - 31};
  MoveControl(m_send, 4, h - 26, 49, 18);
  Invalidate(FALSE);
}

void CSmsDlg::OnSize(UINT type, int cx, int cy) {
  CFormDialog::OnSize(type, cx, cy);
  const int orientation = GetScreenOrientation();
  if (orientation == m_orientation) return;
  m_orientation = orientation;
  // Moving the controls keeps what was typed in both fields.
  LayoutControls();
}

// ---- Focus and soft keys ---------------------------------------------------------------------

void CSmsDlg::SetFocusIndex(int index) {
  if (index < FOCUS_NUMBER) index = FOCUS_NUMBER;
  if (index > FOCUS_SEND) index = FOCUS_SEND;
  m_focus = index;
  if (m_send) m_send->SetFocused(index == FOCUS_SEND ? TRUE : FALSE, TRUE);
  if (index == FOCUS_NUMBER && m_number) {
    m_number->SetFocus();
  } else if (index == FOCUS_MESSAGE && m_message) {
    m_message->SetFocus();
  } else {
    // The button draws its own focus; keys then come to the dialog.
    ::SetFocus(m_hWnd);
  }
  // Back reaches this screen as WM_HOTKEY and erases in the focused field.
  m_form.ShowSoftKeys(index == FOCUS_SEND ? SoftKeyBar::kActing : SoftKeyBar::kPlain);
  Invalidate(FALSE);
}

void CSmsDlg::OnNumberFocus() {
  if (m_focus != FOCUS_NUMBER) SetFocusIndex(FOCUS_NUMBER);
}

void CSmsDlg::OnMessageFocus() {
  if (m_focus != FOCUS_MESSAGE) SetFocusIndex(FOCUS_MESSAGE);
}

// ---- Keys and commands -----------------------------------------------------------------------

BOOL CSmsDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN:
        // Enter never reaches the fields (no line breaks in an SMS); on
        // the Send button it sends.
        if (m_focus == FOCUS_SEND) SendSms();
        return TRUE;
      case VK_UP:
        // There is no Tab key: Up and Down walk the three controls.
        if (m_focus > FOCUS_NUMBER) SetFocusIndex(m_focus - 1);
        return TRUE;
      case VK_DOWN:
        if (m_focus < FOCUS_SEND) SetFocusIndex(m_focus + 1);
        return TRUE;
      default:
        break;
    }
  }
  // The screen walks its own three controls: the form's key filter is not
  // used.
  return CWaitingDialog::PreTranslateMessage(msg);
}

// On the Send button the screen itself has the focus: the Back key leaves.
void CSmsDlg::OnBack() { OnCancel(); }

void CSmsDlg::ActOnRow(int, ActedBy) {
  if (m_focus == FOCUS_SEND) SendSms();
}

LRESULT CSmsDlg::OnSendTapped(WPARAM wParam, LPARAM) {
  if (static_cast<UINT>(wParam) == IDC_SMS_SEND) {
    SetFocusIndex(FOCUS_SEND);
    SendSms();
  }
  return 0;
}

// ---- Sending ---------------------------------------------------------------------------------

void CSmsDlg::SendSms() {
  // One SMS per press: while the gateway's answer is awaited, a second
  // Enter or Continue would send the same text again.
  CProgressDlg* progress = m_form.Progress();
  if (progress && progress->m_hWnd && ::IsWindowVisible(progress->m_hWnd)) return;
  const CString number = GetNumberText();
  if (number.IsEmpty()) {
    ShowError(this, kNumberRequired);
    SetFocusIndex(FOCUS_NUMBER);
    return;
  }
  const CString message = GetMessageText();
  if (message.IsEmpty()) {
    ShowError(this, kMessageRequired);
    SetFocusIndex(FOCUS_MESSAGE);
    return;
  }
  OpenProgress();
  CSession* session = GetSession();
  const CString sender = session ? session->Account().mobileNumber : CString();
  const bool queued = QueueRequest(
      [&](CTransport& transport) {
        return transport.SendDirectMessage(m_hWnd, kSmsChannel, sender, number, -1, message, nullptr, 0, 1);
      },
      ReplyLimit::kUntimed);
  if (!queued) SetFocusIndex(FOCUS_MESSAGE);
}

// A cancelled wait keeps the SMS waited for: a reply that still comes shows
// its box.
bool CSmsDlg::IsReplyType(short type) const { return type == PKT_ERROR || type == PKT_OK; }

void CSmsDlg::ReplyArrived(short type, std::vector<CPacket>& packets) {
  if (type == PKT_ERROR) {
    ShowError(this, ErrorText(packets.front()));
    SetFocusIndex(FOCUS_NUMBER);
    return;
  }
  ShowMessageBox(this, kSending, kSent, MESSAGE_BOX_INFO, IDR_MENU_BACK);
  OnOK();
}

void CSmsDlg::OpenProgress() {
  m_form.CloseProgress();
  // Only the answer or the time-out ends this wait: no soft keys.
  m_form.OpenProgress(kProgressTitle, kSending)->SwitchSoftKeys();
}

// ---- Drawing ---------------------------------------------------------------------------------

BOOL CSmsDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CSmsDlg::DrawFocusFrame(CDC* dc, const RECT& r, bool highlighted) const {
  const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
  DrawLine(dc, l + 1, t, rr - 1, t, 1, kBevelLight);
  DrawLine(dc, l, t + 1, l, b - 1, 1, kBevelLight);
  DrawLine(dc, l + 1, b - 1, rr - 1, b - 1, 1, kBevelDark);
  DrawLine(dc, rr - 1, t + 1, rr - 1, b - 1, 1, kBevelDark);
  if (!highlighted) return;
  DrawLine(dc, l + 2, t + 2, rr - 2, t + 2, 1, kHighlightTop);
  CRect left(l + 1, t + 2, l + 3, b - 2);
  CRect right(rr - 3, t + 2, rr - 1, b - 2);
  dc->FillSolidRect(&left, kHighlight);
  dc->FillSolidRect(&right, kHighlight);
  DrawLine(dc, l + 1, b - 3, rr - 1, b - 3, 1, kHighlight);
  DrawLine(dc, l + 1, b - 2, rr - 1, b - 2, 1, kHighlightBottom);
}

void CSmsDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  RECT title{};
  GetTitleRect(&title);
  CRect band(title.left + 1, title.top + 1, title.right - 1, title.bottom - 1);
  dc.FillSolidRect(&band, kInfoBand);
  DrawLine(&dc, band.left, band.bottom - 1, band.right, band.bottom - 1, 1, RGB(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(CString(kTitle), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  DrawFocusFrame(&dc, m_numberFrame, m_focus == FOCUS_NUMBER);
  DrawFocusFrame(&dc, m_messageFrame, m_focus == FOCUS_MESSAGE);
}
