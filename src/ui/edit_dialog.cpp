#include "ui/edit_dialog.h"

#include <algorithm>
#include <vector>

#include "afx/cedit_messages.h"
#include "res/resource_ids.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/palette.h"
#include "ui/screen_metrics.h"

namespace {

constexpr COLORREF kBandGrey = RGB(178, 178, 178);
constexpr TCHAR kGroupBlank = u' ';

// Phone numbers read as groups of three, three and four digits.
constexpr int kFirstGroupEnd = 3;
constexpr int kSecondGroupEnd = 6;

bool IsPhoneMode(int mode) { return mode == EDIT_MODE_PHONE; }

}  // namespace

BEGIN_MESSAGE_MAP(CEditDialog, CStackedDialog)
ON_WM_PAINT()
ON_WM_HOTKEY()
ON_COMMAND(ID_BACKSEND_SEND, &CEditDialog::OnSend)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CEditDialog::OnSend)
ON_COMMAND(ID_BACKSEND_BACK, &CEditDialog::OnBack)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CEditDialog::OnBack)
ON_EN_CHANGE(IDC_EDIT_NUMBER, &CEditDialog::OnNumberChange)
END_MESSAGE_MAP()

CEditDialog::CEditDialog(CWnd* parent)
    : CStackedDialog(IDD_EDIT_TEXT, parent, DIALOG_KIND_NORMAL), m_menuId(IDR_MENU_BACK_SEND) {
  const LOGFONT font = MakeToolkitLogFont(FontWeight::Bold, FontUnderline::No);
  m_titleFont.CreateFontIndirect(&font);
}

CEditDialog::~CEditDialog() = default;

UINT CEditDialog::EditIdForMode(int mode) {
  if (mode == EDIT_MODE_PASSWORD) return IDC_EDIT_PASSWORD;
  if (mode == EDIT_MODE_PHONE || mode >= EDIT_MODE_DIGITS) return IDC_EDIT_NUMBER;
  return IDC_EDIT_TEXT;
}

void CEditDialog::SetText(LPCTSTR text) {
  CString value = text ? text : u"";
  if (IsPhoneMode(m_mode)) {
    // Blanks before the fourth and the seventh digit of the text as given.
    if (value.GetLength() > kSecondGroupEnd) value.Insert(kSecondGroupEnd, kGroupBlank);
    if (value.GetLength() > kFirstGroupEnd) value.Insert(kFirstGroupEnd, kGroupBlank);
  }
  const int length = std::min(value.GetLength(), kInitialTextCapacity - 1);
  std::copy_n(value.GetString(), length, m_initialText);
  m_initialText[length] = 0;
}

BOOL CEditDialog::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  m_orientation = GetScreenOrientation();

  m_edit = ::GetDlgItem(m_hWnd, static_cast<int>(EditIdForMode(m_mode)));
  if (m_mode == EDIT_MODE_PASSWORD) {
    m_limit = kPasswordLimit;
  } else {
    m_limit = kTextLimit;
    // Holding Back clears the whole field.
    if (m_edit) ::SendMessage(m_edit, EM_SETEXTENDEDSTYLE, 0, ES_EX_CLEARONBACKPRESSHOLD);
  }
  if (m_edit) {
    ::ShowWindow(m_edit, SW_SHOW);
    ::SetWindowText(m_edit, m_initialText);
    const int end = ::GetWindowTextLength(m_edit) + 1;
    ::SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessage(m_edit, EM_SCROLLCARET, 0, 0);
    ::SendMessage(m_edit, EM_LIMITTEXT, static_cast<WPARAM>(m_limit), 0);
    ::SendMessage(m_edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    PlaceEdit();
    ::SetFocus(m_edit);
  }

  // Back erases in the field; the "Back" soft key leaves.
  CreateFormSoftKeyBar(m_hWnd, m_menuId);
  return FALSE;
}

BOOL CEditDialog::PreTranslateMessage(MSG* msg) {
  // Enter sends, wherever the focus is; it never reaches the edit, so a
  // multi-line field gets no line break. Only key messages count: another
  // message that happens to carry 13 (a timer id, a command id) is no Enter.
  if (msg->wParam == VK_RETURN) {
    if (msg->message == WM_KEYDOWN) {
      Submit();
      return TRUE;
    }
    if (msg->message == WM_KEYUP || msg->message == WM_CHAR) return TRUE;
  }
  return CStackedDialog::PreTranslateMessage(msg);
}

void CEditDialog::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  PassBackKeyToFocus(m_hWnd, static_cast<WPARAM>(id), MAKELPARAM(modifiers, vk));
}

CString CEditDialog::ReadEditText() const {
  // The whole text: a field filled up to its limit is sent complete.
  if (!m_edit) return CString();
  const int length = ::GetWindowTextLength(m_edit);
  std::vector<TCHAR> buffer(static_cast<std::size_t>(length) + 1, 0);
  const int copied = ::GetWindowText(m_edit, buffer.data(), length + 1);
  return CString(buffer.data(), std::max(copied, 0));
}

void CEditDialog::OnNumberChange() {
  if (!IsPhoneMode(m_mode) || !m_edit) return;
  CString text = ReadEditText();
  const int n = text.GetLength();
  if (n != kFirstGroupEnd + 1 && n != kSecondGroupEnd + 2) return;
  if (text[n - 1] == kGroupBlank) {
    // Erasing back over a group boundary takes the blank with the digit.
    text.Delete(n - 1);
  } else {
    text.Insert(n - 1, kGroupBlank);
  }
  // Setting the text raises no change notification, so this does not recurse.
  ::SetWindowText(m_edit, text);
  const int end = text.GetLength();
  ::SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  ::SendMessage(m_edit, EM_SCROLLCARET, 0, 0);
}

void CEditDialog::Submit() {
  const CString text = ReadEditText();
  CString trimmed = text;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return;

  CString entered = text;
  // The group blanks are for reading only; the number is its digits.
  if (IsPhoneMode(m_mode)) entered.Remove(kGroupBlank);

  if (m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd())) {
    ::SendMessage(m_pParentWnd->GetSafeHwnd(), WM_TEXT_ENTERED, 0, reinterpret_cast<LPARAM>(entered.GetString()));
  }
  if (m_result) *m_result = entered;
  OnOK();
}

void CEditDialog::OnSend() { Submit(); }

void CEditDialog::OnBack() { OnCancel(); }

int CEditDialog::TitleBandBottom() const { return static_cast<int>(GetCaptionH() * 0.8); }

void CEditDialog::PlaceEdit() {
  if (!m_edit) return;
  CRect client;
  GetClientRect(&client);
  const int b = TitleBandBottom();
  const int width = std::max(GetScreenW() - 2, 0);
  const int height = std::max(client.Height() - b - 2, 0);
  // Moving it to where it is changes nothing and repaints nothing.
  ::MoveWindow(m_edit, 1, b + 1, width, height, TRUE);
}

void CEditDialog::OnPaint() {
  CPaintDC dc(this);
  const int w = GetScreenW();
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    // The turned screen's work area, as when the dialog opened, so the
    // field ends above the soft-key bar.
    const int c = GetCaptionH();
    MoveWindow(0, c, w, GetScreenH() - c - GetMenuH(), TRUE);
    m_orientation = orientation;
  }

  const int b = TitleBandBottom();
  CRect band(0, 0, w, b);
  dc.FillSolidRect(&band, kBandGrey);
  DrawLine(&dc, 0, 0, w, 0, 1, kWhite);
  DrawLine(&dc, 0, b, w, b, 1, kWhite);

  CFont* oldFont = dc.SelectObject(&m_titleFont);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc.SetTextColor(kBlack);
  CRect titleRect = band;
  titleRect.OffsetRect(2, 0);
  // Titles can carry names: "&" is shown as it is.
  dc.DrawText(m_title, &titleRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc.SetTextColor(oldColour);
  dc.SetBkMode(oldMode);
  dc.SelectObject(oldFont);

  PlaceEdit();
}

int ShowEditDialog(CString* result, CWnd* /*caller*/, LPCTSTR title, LPCTSTR text, int mode) {
  // No parent: the text reaches the caller through the result string.
  CEditDialog dialog(nullptr);
  dialog.SetTitle(title);
  dialog.SetText(text);
  dialog.SetResult(result);
  dialog.SetMode(mode);
  return dialog.DoModal() == IDOK ? 1 : 0;
}
