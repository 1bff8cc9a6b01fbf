// CSearchProfileDlg: what the user does with a page. Keys and focus,
// activation, links, forms, the picker, special links, the photo upload and
// its answer, and the menu.

#include <vector>

#include "core/message.h"
#include "core/window.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "pages/browser_launch.h"
#include "pages/check_box_menu.h"
#include "pages/form_query.h"
#include "pages/page_parser.h"
#include "pages/page_screens.h"
#include "pages/photo_upload.h"
#include "pages/search_profile_dlg.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/check_box.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/input_edit.h"
#include "ui/list_menu_item.h"
#include "ui/message_box.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

constexpr int kTopVisibleLimit = 18;
constexpr const char16_t* kRefusedLinkText = u"This link cannot be opened.";

bool StartsWithNoCase(const CString& text, std::u16string_view prefix) {
  if (text.GetLength() < static_cast<int>(prefix.size())) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[static_cast<int>(i)];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// A page's link may be fetched into the viewer when it is an http or https
// address that does not hide another scheme: the parser joins an address
// it does not know ("javascript:...", "file:...", "mailto:...") to the
// page's folder, and such a link is refused rather than fetched.
bool IsFollowable(const CString& target, const CString& page_url) {
  if (!StartsWithNoCase(target, u"http://") && !StartsWithNoCase(target, u"https://")) return false;
  CPageParser parser;
  parser.SetBaseUrl(page_url);
  const CString base = parser.GetBaseUrl();
  if (base.IsEmpty() || target.GetLength() < base.GetLength() || target.Left(base.GetLength()) != base) return true;
  const CString rest = target.Mid(base.GetLength());
  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  if (rest.IsEmpty() || !((rest[0] >= u'a' && rest[0] <= u'z') || (rest[0] >= u'A' && rest[0] <= u'Z'))) return true;
  for (int i = 1; i < rest.GetLength(); ++i) {
    const char16_t c = rest[i];
    if (c == u':') return false;
    const bool scheme_char = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                             c == u'+' || c == u'-' || c == u'.';
    if (!scheme_char) return true;
  }
  return true;
}

}  // namespace

// ---- Leaving ----------------------------------------------------------------------------------------

void CSearchProfileDlg::OnOK() { CStackedDialog::OnOK(); }

// Every way out ends the viewer the same way, a lost session's close
// included.
void CSearchProfileDlg::OnCancel() { OnOK(); }

void CSearchProfileDlg::OnCloseCommand() { OnOK(); }

void CSearchProfileDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  if (vk != VK_TBACK) return;
  // In a field with text, Back erases (the field is the focus window);
  // anywhere else a press closes the viewer, whether or not a page is still
  // loading.
  if (m_focus >= 0 && m_focus < m_layout.Count() && m_layout.At(m_focus).kind == FORM_EDIT) {
    auto* box = m_layout.ControlAt<CInputBox>(m_focus);
    CInputEdit* edit = box ? box->GetEdit() : nullptr;
    if (edit && edit->m_hWnd && ::GetFocus() == edit->m_hWnd && edit->GetWindowTextLength() > 0) {
      m_form.OnBackHotKey(id, modifiers, vk, nullptr);
      return;
    }
  }
  if (!(modifiers & MOD_KEYUP) && !(modifiers & MOD_HOLD)) OnOK();
}

// ---- Keys and focus ------------------------------------------------------------------------------------

BOOL CSearchProfileDlg::PreTranslateMessage(MSG* msg) {
  const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR;
  if (key && msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN:
        if (CanActivateFocused()) {
          ActivateFocused();
        } else {
          OnOK();
        }
        return TRUE;
      case VK_UP:
        FocusPrevious();
        return TRUE;
      case VK_DOWN:
        FocusNext();
        return TRUE;
      default:
        break;
    }
  }
  if (key && (msg->wParam == VK_ESCAPE || msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT)) {
    // Straight to the window that has them (the caret keys of a field).
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
  }
  return CStackedDialog::PreTranslateMessage(msg);
}

bool CSearchProfileDlg::IsTopVisible(int index) const {
  if (index < 0 || index >= m_layout.Count()) return false;
  return m_layout.At(index).top >= kTopVisibleLimit;
}

bool CSearchProfileDlg::IsBottomVisible(int index) const {
  if (index < 0 || index >= m_layout.Count()) return false;
  // The elements stand in client rows: the view ends at the status line's
  // top, or at the input panel's while it is up.
  return m_layout.At(index).bottom <= VisibleBottom();
}

bool CSearchProfileDlg::CanActivateFocused() const {
  if (m_layout.Count() == 0 || m_focus < 0 || m_focus >= m_layout.Count()) return false;
  if (!IsBottomVisible(m_focus)) return false;
  const std::int32_t kind = m_layout.At(m_focus).kind;
  return kind != FORM_LABEL && kind != FORM_PICTURE;
}

void CSearchProfileDlg::FocusPrevious() {
  // The page moves as one: what its elements uncover is repainted once.
  core::InvalidationBatch batch;
  const int count = m_layout.Count();
  if (count > 0 && m_focus >= 0) {
    const int p = PrevFocusableItem(m_layout.Items(), count, m_focus);
    if (IsTopVisible(p) && p != m_focus) {
      const int old = m_focus;
      m_focus = p;
      ShowFocusHint();
      MoveFormFocus(m_layout.Items(), count, p, old, FALSE);
      RevealItemAboveWithBar(m_upArrow, m_downArrow, m_layout.Items(), count, p);
    } else {
      if (IsTopVisible(p)) ShowFocusHint();
      ScrollFormUpWithBar(m_upArrow, m_downArrow, m_layout.Items(), count, kScrollStep);
    }
  }
  ShowControlsInView();
  CheckInputPanel();
}

void CSearchProfileDlg::FocusNext() {
  // The page moves as one: what its elements uncover is repainted once.
  core::InvalidationBatch batch;
  const int count = m_layout.Count();
  if (count > 0 && m_focus >= 0) {
    const int p = NextFocusableItem(m_layout.Items(), count, m_focus);
    if (IsBottomVisible(p) && p != m_focus) {
      const int old = m_focus;
      m_focus = p;
      ShowFocusHint();
      MoveFormFocus(m_layout.Items(), count, p, old, FALSE);
      RevealItemBelowWithBar(m_upArrow, m_downArrow, m_layout.Items(), count, p);
    } else {
      if (IsBottomVisible(p)) ShowFocusHint();
      ScrollFormDownWithBar(m_upArrow, m_downArrow, m_layout.Items(), count, -kScrollStep);
    }
  }
  ShowControlsInView();
  CheckInputPanel();
}

void CSearchProfileDlg::GiveFocus(int element) {
  if (element == m_focus) return;
  MoveFormFocus(m_layout.Items(), m_layout.Count(), element, m_focus, FALSE);
  m_focus = element;
}

// ---- Activation ----------------------------------------------------------------------------------------

void CSearchProfileDlg::ActivateFocused() {
  if (m_focus < 0 || m_focus >= m_layout.Count()) return;
  switch (m_layout.At(m_focus).kind) {
    case FORM_BUTTON:
      SubmitForm(m_focus);
      break;
    case FORM_CHECKBOX:
      if (auto* check = m_layout.ControlAt<CCheckBox>(m_focus)) check->SetCheck(!check->State().IsChecked());
      break;
    case FORM_DROPDOWN:
      ShowOptionList(m_focus);
      break;
    case FORM_LINK:
      FollowLink(m_focus);
      break;
    case FORM_ACTION_LINK:
      OpenSpecialLink(m_focus);
      break;
    default:
      break;  // an edit takes typing, not activation
  }
}

LRESULT CSearchProfileDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  const auto id = static_cast<UINT>(wParam);
  // The arrows first: their ids lie beyond the elements of any usual page.
  if (id == kUpArrowId && m_upArrow) {
    FocusPrevious();
    return 0;
  }
  if (id == kDownArrowId && m_downArrow) {
    FocusNext();
    return 0;
  }
  const int element = static_cast<int>(id);
  if (element < 0 || element >= m_layout.Count()) return 0;
  GiveFocus(element);
  const std::int32_t kind = m_layout.At(element).kind;
  if (kind == FORM_BUTTON) {
    SubmitForm(element);
  } else if (kind == FORM_DROPDOWN) {
    ShowOptionList(element);
  }
  return 0;
}

LRESULT CSearchProfileDlg::OnCheckboxClicked(WPARAM wParam, LPARAM) {
  const int element = static_cast<int>(wParam);
  if (element < 0 || element >= m_layout.Count()) return 0;
  GiveFocus(element);
  ToggleFormCheckBox(m_layout.Items(), m_layout.Count(), m_focus);
  return 0;
}

LRESULT CSearchProfileDlg::OnLinkClicked(WPARAM wParam, LPARAM) {
  const int element = static_cast<int>(wParam);
  if (element < 0 || element >= m_layout.Count()) return 0;
  GiveFocus(element);
  const std::int32_t kind = m_layout.At(element).kind;
  if (kind == FORM_LINK) {
    FollowLink(element);
  } else if (kind == FORM_ACTION_LINK) {
    OpenSpecialLink(element);
  }
  return 0;
}

void CSearchProfileDlg::OnMenu() {
  switch (RunPageMenu(this, CanActivateFocused())) {
    case PageMenuChoice::kContinue:
      // The page may have changed while the menu was up.
      if (CanActivateFocused()) ActivateFocused();
      break;
    case PageMenuChoice::kCloseWindow:
      OnOK();
      break;
    case PageMenuChoice::kNone:
      break;
  }
}

// ---- Links and forms -----------------------------------------------------------------------------------

void CSearchProfileDlg::Navigate(const CString& address, const CString* form_data) {
  ResetPage();
  SetUrl(address);
  CTransport* transport = Transport();
  const BOOL queued = transport && transport->QueuePageFetch(m_hWnd, PKT_FETCH_PAGE, address,
                                                             form_data ? static_cast<LPCTSTR>(*form_data) : nullptr);
  if (!queued) ShowLoadError();
}

void CSearchProfileDlg::FollowLink(int element) {
  auto* label = m_layout.ControlAt<CTextLabel>(element);
  if (!label || m_layout.At(element).kind != FORM_LINK) return;
  const CString target = label->GetLinkTarget();
  if (target.IsEmpty()) return;
  if (!IsFollowable(target, m_pageUrl)) {
    if (m_statusBar) m_statusBar->SetTitle(kRefusedLinkText);
    return;
  }
  Navigate(target, nullptr);
}

void CSearchProfileDlg::SubmitForm(int button_element) {
  auto* button = m_layout.ControlAt<CInputBox>(button_element);
  if (!button) return;
  const int form_index = button->GetFormId();
  if (form_index < 0 || form_index >= static_cast<int>(m_forms.size())) return;
  // A copy: the reset below rebuilds nothing, but the form list is the page's.
  const PageForm form = m_forms[static_cast<std::size_t>(form_index)];
  const CString query = BuildFormQuery(form, m_layout.Items(), m_layout.Count());
  switch (FormMethodOf(form.method)) {
    case FormMethod::kGet:
      Navigate(form.action + u"?" + query, nullptr);
      break;
    case FormMethod::kPost:
      Navigate(form.action, &query);
      break;
    case FormMethod::kOther:
      // Nothing can be sent: say so now rather than after the time-out.
      ResetPage();
      ShowLoadError();
      break;
  }
}

void CSearchProfileDlg::ShowOptionList(int element) {
  auto* box = m_layout.ControlAt<CInputBox>(element);
  if (!box || m_layout.At(element).kind != FORM_DROPDOWN) return;
  CString text;
  int index = 0;
  CCheckBoxMenu picker(this);
  picker.SetResultText(&text);
  picker.SetResultIndex(&index);
  const auto options = box->GetOptions();
  const int current = box->GetSelectedOption();
  for (std::size_t i = 0; i < options.size(); ++i) {
    const bool is_current = static_cast<int>(i) == current;
    picker.AddItem(options[i].first, is_current ? MENU_ICON_CHECKED : MENU_ICON_BLANK, is_current ? 1 : 0);
  }
  picker.DoModal();
  // The picker hands back the choice, or on Back the option it opened with.
  if (!::IsWindow(m_hWnd)) return;
  box->SetSelectedOption(index);
  box->SetText(text, ALIGN_LEFT, 1);
}

// ---- Special links -------------------------------------------------------------------------------------

void CSearchProfileDlg::OpenSpecialLink(int element) {
  auto* label = m_layout.ControlAt<CTextLabel>(element);
  if (!label || m_layout.At(element).kind != FORM_ACTION_LINK) return;
  switch (label->GetActionCode()) {
    case ACTION_RETURN_VALUE:
      if (m_result) *m_result = label->GetActionArgument();
      OnOK();
      break;
    case ACTION_UPLOAD_PHOTO:
      UploadPhoto();
      break;
    case ACTION_OPEN_BROWSER:
      // Only a web address goes to the browser; the page stays as it is.
      if (!browser_launch::OpenUrl(label->GetLinkTarget()) && m_statusBar) m_statusBar->SetTitle(kRefusedLinkText);
      break;
    default:
      break;
  }
}

void CSearchProfileDlg::UploadPhoto() {
  const CString path = PickUploadPhoto(this);
  if (!::IsWindow(m_hWnd)) return;
  SetFocus();
  if (path.IsEmpty()) return;
  std::vector<BYTE> bytes;
  switch (photo_upload::ReadPhoto(path, &bytes)) {
    case photo_upload::ReadResult::kTooLarge:
      // Refused before anything is sent; the page stays.
      ShowMessageBox(this, kWarningTitle, kTooLargeText, MESSAGE_BOX_ERROR, IDR_MENU_CLOSE);
      return;
    case photo_upload::ReadResult::kUnreadable:
      ShowMessageBox(this, kWarningTitle, kUnreadablePhotoText, MESSAGE_BOX_ERROR, IDR_MENU_CLOSE);
      return;
    case photo_upload::ReadResult::kOk:
      break;
  }
  CTransport* transport = Transport();
  static const BYTE kNone = 0;
  const BYTE* data = bytes.empty() ? &kNone : bytes.data();
  const SendResult sent =
      transport ? m_form.Request().Send(
                      *transport, m_hWnd,
                      [&] { return transport->SendUploadPhoto(m_hWnd, 1, data, static_cast<int>(bytes.size()), 1); })
                : SendResult::kNotConnected;
  if (!sent) {
    ShowMessageBox(this, kWarningTitle, kSendFailedText, MESSAGE_BOX_ERROR, IDR_MENU_CLOSE);
    return;
  }
  ResetPage();
}

LRESULT CSearchProfileDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const auto type = static_cast<short>(wParam);
  CTransport* transport = Transport();
  if (!transport) return 0;
  std::vector<CPacket> packets;
  // Only the answer to the upload this viewer is waiting for counts.
  if (!m_form.Request().TakeReplies(*transport, m_hWnd, wParam, lParam, packets)) return 0;
  if (type != PKT_OK && type != PKT_ERROR) return 0;
  m_form.Request().Clear();
  if (type == PKT_ERROR) {
    ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), ErrorText(packets.front()), MESSAGE_BOX_ERROR,
                   IDR_MENU_BACK);
    if (!::IsWindow(m_hWnd)) return 0;
  }
  // The page, shown again through the same reset as every other fetch.
  Navigate(m_pageUrl, nullptr);
  return 0;
}
