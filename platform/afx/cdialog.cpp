/*
 * Runs dialogs built from templates, either modally in a nested message loop or modelessly.
 * DoModal and Create both build the window through CreateDialogWindow, which sends WM_INITDIALOG
 * and so reaches OnInitDialog before the dialog is shown. EndDialog raises end_requested_ and
 * wakes the loop's thread, and DoModal then tears the window down. The list behind Modals() is
 * shared by all threads and lets dialogs over one owner pass on the duty of enabling it.
 */
#include "afx/cdialog.h"

#include "afx/cedit_control.h"

#include <algorithm>
#include <vector>

#include "afx/cwinapp.h"
#include "core/event_source.h"
#include "core/guarded.h"
#include "core/screen.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

// The modal dialogs whose loops run, on every thread. An owner stays
// disabled while any of them is over it, whichever of them disabled it.
Guarded<std::vector<CDialog*>>& Modals() {
  static Guarded<std::vector<CDialog*>> modals;
  return modals;
}

}  // namespace

CDialog::CDialog() = default;

CDialog::CDialog(UINT template_id, CWnd* parent) : m_nIDTemplate(template_id), m_pParentWnd(parent) {}

CDialog::~CDialog() { ForgetModal(); }

// Other dialogs follow the pointers in this list, so an entry must not outlive its object.
// Removing an absent entry does nothing, which lets both DoModal and the destructor call this.
void CDialog::ForgetModal() {
  auto modals = Modals().Lock();
  modals->erase(std::remove(modals->begin(), modals->end(), this), modals->end());
}

// Suppose A disables the owner and B then opens over it: B finds it disabled and records no duty.
// If A ends first, the duty moves to B and the owner stays disabled until B ends. Clearing the
// flag first makes a second call harmless. The lock is released before EnableWindow, whose
// messages may run handlers that need the list.
void CDialog::GiveOwnerBack() {
  if (!owner_disabled_) return;
  owner_disabled_ = false;
  {
    // Another modal dialog still over the same owner keeps it disabled
    // and enables it when it ends.
    auto modals = Modals().Lock();
    for (CDialog* other : *modals) {
      if (other != this && other->modal_owner_ == modal_owner_ && other->modal_running_ && !other->end_requested_) {
        other->owner_disabled_ = true;
        return;
      }
    }
  }
  ::EnableWindow(modal_owner_, TRUE);
}

HWND CDialog::ModalOwner() const {
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!parent) {
    // A dialog without a parent is owned by the application's main window.
    CWnd* main = AfxGetMainWnd();
    if (main && main != this) parent = main->m_hWnd;
  }
  if (!parent || !::IsWindow(parent)) return nullptr;
  // The top-level window is what gets disabled, so a parent that is a child control still blocks
  // its whole window.
  return ::GetAncestor(parent, GA_ROOT);
}

bool CDialog::CreateDialogWindow(HWND owner, bool* focus_default) {
  DialogTemplate t = afx::FindDialogTemplate(m_nIDTemplate);
  // Whatever the template says, the window starts as a hidden popup, so that OnInitDialog can fill
  // it before it appears.
  DWORD style = (t.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
  HWND hwnd = core::CreateWindowWithHandler(this, 0, u"#32770", t.caption.c_str(), style, core::GetWorkArea(), owner, 0,
                                            nullptr);
  if (!hwnd) return false;
  core::SetFullScreen(hwnd, true);
  HWND first_tab = nullptr;
  // Templates name the edit class without going through CEdit; make sure it
  // exists even after a platform reset.
  if (!t.items.empty()) afx::edit::RegisterEditClass();
  for (const auto& item : t.items) {
    // A copy, because MapDialogRect converts the template's dialog units to pixels in place.
    RECT r = item.rect;
    ::MapDialogRect(hwnd, &r);
    HWND control = ::CreateWindowEx(0, item.class_name.c_str(), item.text.c_str(), item.style | WS_CHILD, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, hwnd,
                                    reinterpret_cast<void*>(static_cast<std::intptr_t>(item.id)), nullptr, nullptr);
    if (!first_tab && control && (item.style & WS_TABSTOP)) first_tab = control;
  }
  LRESULT init = ::SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_tab), 0);
  *focus_default = init != FALSE;
  // OnInitDialog may have destroyed the window, which counts as a failed creation. Only locals are
  // used after the message, since the dialog object may be gone too.
  return ::IsWindow(hwnd) != FALSE;
}

void CDialog::FocusFirstControl() {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(c, GWL_STYLE));
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
      ::SetFocus(c);
      return;
    }
  }
  // With no control able to take the focus, the dialog takes it itself, unless one of its children
  // already has it.
  if (::GetFocus() == nullptr || !::IsChild(m_hWnd, ::GetFocus())) ::SetFocus(m_hWnd);
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  HWND owner = ModalOwner();
  m_nModalResult = -1;
  end_requested_ = false;
  owner_disabled_ = false;
  modal_owner_ = owner;
  // An owner that is already disabled is left alone and no duty is recorded, so this dialog won't
  // enable a window that something else disabled.
  if (owner && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    owner_disabled_ = true;
  }
  // Set before the window exists, so that EndDialog called from OnInitDialog takes the modal path.
  // The dialog is then never shown, the loop is skipped and the given code is returned.
  modal_running_ = true;
  Modals().Lock()->push_back(this);
  bool focus_default = true;
  // A shared flag that can still be read after the dialog object has been deleted by a handler.
  std::shared_ptr<bool> alive = alive_;
  if (!CreateDialogWindow(owner, &focus_default)) {
    if (!*alive) return -1;
    modal_running_ = false;
    GiveOwnerBack();
    ForgetModal();
    return -1;
  }
  HWND self = m_hWnd;
  if (!end_requested_) {
    ::ShowWindow(self, SW_SHOW);
    if (focus_default) FocusFirstControl();
  }
  int quit_code = 0;
  bool quit = false;
  while (!end_requested_ && ::IsWindow(self)) {
    if (!core::PumpMessage(&quit_code)) {
      quit = true;
      break;
    }
    if (!*alive) {
      // The dialog object was deleted under its own loop: nothing left to end.
      if (quit) ::PostQuitMessage(quit_code);
      return -1;
    }
  }
  modal_running_ = false;
  if (quit) m_nModalResult = -1;
  // The owner is enabled before the dialog is hidden, because a disabled window can't take over
  // the activation. This does nothing if EndDialog has already done it.
  GiveOwnerBack();
  ForgetModal();
  if (::IsWindow(self)) ::ShowWindow(self, SW_HIDE);
  if (owner && ::IsWindowVisible(owner)) {
    HWND active = ::GetActiveWindow();
    if (!active || active == self || !::IsWindowVisible(active)) ::SetActiveWindow(owner);
  }
  // Copied before DestroyWindow, after which no member is touched.
  int result = m_nModalResult;
  if (::IsWindow(self)) ::DestroyWindow(self);
  // Pass the quit outward so every enclosing loop ends too.
  if (quit) ::PostQuitMessage(quit_code);
  return result;
}

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  if (m_hWnd) return FALSE;
  m_nIDTemplate = template_id;
  m_pParentWnd = parent;
  HWND owner = nullptr;
  if (parent && parent->m_hWnd) owner = ::GetAncestor(parent->m_hWnd, GA_ROOT);
  modal_running_ = false;
  bool focus_default = true;
  if (!CreateDialogWindow(owner, &focus_default)) return FALSE;
  ::ShowWindow(m_hWnd, SW_SHOW);
  if (focus_default) FocusFirstControl();
  return TRUE;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (!m_hWnd) return;
  if (modal_running_) {
    // Raised before GiveOwnerBack so that another dialog ending now doesn't hand its duty to this
    // one.
    end_requested_ = true;
    // The owner comes back now (unless another modal dialog is still over
    // it); the loop returns when control reaches it.
    GiveOwnerBack();
    ::ShowWindow(m_hWnd, SW_HIDE);
    core::WakeThread(::GetWindowThreadProcessId(m_hWnd, nullptr));
    return;
  }
  // A modeless dialog only hides; its owner destroys it.
  ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Sent as a command so that closing takes the same route through the message map as a cancel
// button.
void CDialog::OnClose() { ::SendMessage(m_hWnd, WM_COMMAND, IDCANCEL, 0); }

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) ::SetFocus(control->m_hWnd);
}

namespace {

std::vector<HWND> TabStops(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(c, GWL_STYLE));
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) out.push_back(c);
  }
  return out;
}

void MoveFocus(HWND dialog, int step) {
  auto stops = TabStops(dialog);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), ::GetFocus());
  int n = static_cast<int>(stops.size());
  // With three stops, stepping forward from the last gives (2 + 1 + 3) % 3 = 0, the first. When
  // the focus is on none of them, the start value -1 leads forward to the first stop, and 0 leads
  // backward to the last.
  int index = it == stops.end() ? (step > 0 ? -1 : 0) : static_cast<int>(it - stops.begin());
  ::SetFocus(stops[static_cast<std::size_t>((index + step + n) % n)]);
}

}  // namespace

void CDialog::NextDlgCtrl() const { MoveFocus(m_hWnd, 1); }
void CDialog::PrevDlgCtrl() const { MoveFocus(m_hWnd, -1); }
